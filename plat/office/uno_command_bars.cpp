// The add-in's toolbar and menu in every Impress window: put in through each
// frame's layout manager, their clicks caught by a dispatch interceptor on
// the frame (the items' command URLs are ours, so nobody else answers them).
#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XIndexContainer.hpp>
#include <com/sun/star/frame/DispatchDescriptor.hpp>
#include <com/sun/star/frame/FeatureStateEvent.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatch.hpp>
#include <com/sun/star/frame/XDispatchProviderInterception.hpp>
#include <com/sun/star/frame/XFrames.hpp>
#include <com/sun/star/frame/XLayoutManager.hpp>
#include <com/sun/star/frame/XStatusListener.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/lang/XSingleComponentFactory.hpp>
#include <com/sun/star/ui/DockingArea.hpp>
#include <com/sun/star/ui/ImageType.hpp>
#include <com/sun/star/ui/ItemStyle.hpp>
#include <com/sun/star/ui/ItemType.hpp>
#include <com/sun/star/ui/XImageManager.hpp>
#include <com/sun/star/ui/XUIConfigurationManager.hpp>
#include <com/sun/star/ui/XUIElement.hpp>
#include <com/sun/star/ui/XUIElementSettings.hpp>
#include <com/sun/star/ui/theModuleUIConfigurationManagerSupplier.hpp>
#include <com/sun/star/util/URL.hpp>
#include <cppuhelper/implbase2.hxx>
#include <osl/file.hxx>

#include <algorithm>
#include <set>

#include "plat/office/uno_internal.h"

namespace office {

using namespace css;
using rtl::OUString;

namespace {

constexpr const char* kToolbar = "private:resource/toolbar/custom_quorvel";
constexpr const char* kMenuBar = "private:resource/menubar/menubar";
constexpr const char* kModule = "com.sun.star.presentation.PresentationDocument";

OUString CommandUrl(const std::string& id) { return FromUtf8(kCommandProtocol + id); }

bool IsOurs(const OUString& url) { return url.startsWith(OUString::createFromAscii(kCommandProtocol)); }

class Interceptor : public cppu::WeakImplHelper2<frame::XDispatchProviderInterceptor, frame::XDispatch> {
 public:
  Interceptor(std::shared_ptr<EventSink> sink, std::shared_ptr<const std::set<OUString>> disabled)
      : sink_(std::move(sink)), disabled_(std::move(disabled)) {}

  // XDispatchProvider
  Reference<frame::XDispatch> SAL_CALL queryDispatch(const util::URL& url, const OUString& target,
                                                     sal_Int32 flags) override {
    if (IsOurs(url.Complete)) return this;
    Reference<frame::XDispatchProvider> slave;
    {
      std::lock_guard lock(mutex_);
      slave = slave_;
    }
    return slave.is() ? slave->queryDispatch(url, target, flags) : nullptr;
  }
  uno::Sequence<Reference<frame::XDispatch>> SAL_CALL
  queryDispatches(const uno::Sequence<frame::DispatchDescriptor>& requests) override {
    uno::Sequence<Reference<frame::XDispatch>> result(requests.getLength());
    auto* out = result.getArray();
    for (sal_Int32 i = 0; i < requests.getLength(); ++i)
      out[i] = queryDispatch(requests[i].FeatureURL, requests[i].FrameName, requests[i].SearchFlags);
    return result;
  }
  // XDispatchProviderInterceptor
  Reference<frame::XDispatchProvider> SAL_CALL getSlaveDispatchProvider() override {
    std::lock_guard lock(mutex_);
    return slave_;
  }
  void SAL_CALL setSlaveDispatchProvider(const Reference<frame::XDispatchProvider>& p) override {
    std::lock_guard lock(mutex_);
    slave_ = p;
  }
  Reference<frame::XDispatchProvider> SAL_CALL getMasterDispatchProvider() override {
    std::lock_guard lock(mutex_);
    return master_;
  }
  void SAL_CALL setMasterDispatchProvider(const Reference<frame::XDispatchProvider>& p) override {
    std::lock_guard lock(mutex_);
    master_ = p;
  }
  // XDispatch: the click, handed to the add-in's UI thread.
  void SAL_CALL dispatch(const util::URL& url, const uno::Sequence<beans::PropertyValue>&) override {
    if (IsOurs(url.Complete) && !disabled_->count(url.Complete))
      sink_->Command(ToUtf8(url.Complete.copy(OUString::createFromAscii(kCommandProtocol).getLength())));
  }
  // The commands make their own checks; only those not offered are greyed.
  void SAL_CALL addStatusListener(const Reference<frame::XStatusListener>& l, const util::URL& url) override {
    if (!l.is()) return;
    frame::FeatureStateEvent state;
    state.Source = static_cast<frame::XDispatch*>(this);
    state.FeatureURL = url;
    state.IsEnabled = !disabled_->count(url.Complete);
    state.Requery = false;
    l->statusChanged(state);
  }
  void SAL_CALL removeStatusListener(const Reference<frame::XStatusListener>&, const util::URL&) override {}

 private:
  std::shared_ptr<EventSink> sink_;
  const std::shared_ptr<const std::set<OUString>> disabled_;
  std::mutex mutex_;  // guards slave_ and master_ (set by Impress, read on its threads)
  Reference<frame::XDispatchProvider> slave_, master_;
};

beans::PropertyValue Prop(const char* name, uno::Any value) {
  beans::PropertyValue p;
  p.Name = OUString::createFromAscii(name);
  p.Value = std::move(value);
  return p;
}

uno::Sequence<beans::PropertyValue> Separator() {
  return Seq<beans::PropertyValue>({Prop("Type", uno::Any(sal_Int16(ui::ItemType::SEPARATOR_LINE)))});
}

uno::Sequence<beans::PropertyValue> Button(const CommandBarItem& item, bool toolbar) {
  uno::Sequence<beans::PropertyValue> p = Seq<beans::PropertyValue>({
      Prop("CommandURL", uno::Any(CommandUrl(item.command))),
      Prop("Label", uno::Any(FromUtf8(item.caption))),
      Prop("Type", uno::Any(sal_Int16(ui::ItemType::DEFAULT))),
  });
  if (toolbar) {
    const sal_Int16 style = item.picture.empty() ? ui::ItemStyle::TEXT : ui::ItemStyle::ICON;
    p = Seq<beans::PropertyValue>(
        {p[0], p[1], p[2], Prop("Style", uno::Any(style)), Prop("Tooltip", uno::Any(FromUtf8(item.caption)))});
  }
  return p;
}

// A sub-menu container made by the menu bar's own container.
Reference<container::XIndexContainer> NewContainer(const Reference<uno::XInterface>& parent,
                                                   const Reference<uno::XComponentContext>& ctx) {
  Reference<lang::XSingleComponentFactory> factory(parent, uno::UNO_QUERY_THROW);
  return Reference<container::XIndexContainer>(factory->createInstanceWithContext(ctx), uno::UNO_QUERY_THROW);
}

void FillMenu(const Reference<container::XIndexContainer>& menu, const std::vector<CommandBarItem>& items,
              const Reference<uno::XInterface>& root, const Reference<uno::XComponentContext>& ctx) {
  for (const CommandBarItem& item : items) {
    if (item.beginGroup && menu->getCount() > 0) menu->insertByIndex(menu->getCount(), uno::Any(Separator()));
    uno::Sequence<beans::PropertyValue> entry = Button(item, false);
    if (!item.children.empty()) {
      Reference<container::XIndexContainer> sub = NewContainer(root, ctx);
      FillMenu(sub, item.children, root, ctx);
      entry = Seq<beans::PropertyValue>({entry[0], entry[1], entry[2], Prop("ItemDescriptorContainer", uno::Any(sub))});
    }
    menu->insertByIndex(menu->getCount(), uno::Any(entry));
  }
}

OUString ItemCommand(const uno::Any& entry) {
  uno::Sequence<beans::PropertyValue> props;
  if (!(entry >>= props)) return {};
  for (const auto& p : props)
    if (p.Name == "CommandURL") {
      OUString url;
      p.Value >>= url;
      return url;
    }
  return {};
}

Reference<frame::XLayoutManager> LayoutManager(const Reference<frame::XFrame>& frame) {
  Reference<beans::XPropertySet> props(frame, uno::UNO_QUERY_THROW);
  Reference<frame::XLayoutManager> lm;
  props->getPropertyValue("LayoutManager") >>= lm;
  if (!lm.is()) throw Error("the window has no layout manager");
  return lm;
}

// Takes our pop-up out of the menu bar; true when it held one.
bool RemoveMenu(const Reference<container::XIndexContainer>& bar, const OUString& menuCommand) {
  bool removed = false;
  for (sal_Int32 i = bar->getCount() - 1; i >= 0; --i)
    if (ItemCommand(bar->getByIndex(i)) == menuCommand) {
      bar->removeByIndex(i);
      removed = true;
    }
  return removed;
}

std::vector<const CommandBarItem*> WithPictures(const CommandBars& bars) {
  std::vector<const CommandBarItem*> out;
  for (const CommandBarItem& item : bars.toolbar)
    if (!item.picture.empty()) out.push_back(&item);
  return out;
}

}  // namespace

void UnoOffice::Impl::InstallPictures() {
  const auto items = WithPictures(bars);
  if (items.empty()) return;
  // The module's image manager, in memory only (never stored): the
  // pictures go with the Impress that showed them.
  Reference<ui::XUIConfigurationManager> config =
      ui::theModuleUIConfigurationManagerSupplier::get(remote)->getUIConfigurationManager(
          OUString::createFromAscii(kModule));
  Reference<ui::XImageManager> images(config->getImageManager(), uno::UNO_QUERY_THROW);
  Reference<graphic::XGraphicProvider> provider = graphic::GraphicProvider::create(remote);
  uno::Sequence<OUString> urls(static_cast<sal_Int32>(items.size()));
  uno::Sequence<Reference<graphic::XGraphic>> graphics(static_cast<sal_Int32>(items.size()));
  sal_Int32 n = 0;
  for (const CommandBarItem* item : items) {
    OUString fileUrl;
    if (osl::FileBase::getFileURLFromSystemPath(FromUtf8(item->picture), fileUrl) != osl::FileBase::E_None) continue;
    Reference<graphic::XGraphic> g =
        provider->queryGraphic(Seq<beans::PropertyValue>({Prop("URL", uno::Any(fileUrl))}));
    if (!g.is()) continue;
    urls.getArray()[n] = CommandUrl(item->command);
    graphics.getArray()[n] = g;
    ++n;
  }
  urls.realloc(n);
  graphics.realloc(n);
  for (sal_Int16 type : {sal_Int16(ui::ImageType::SIZE_DEFAULT), sal_Int16(ui::ImageType::SIZE_LARGE)}) {
    for (sal_Int32 i = 0; i < n; ++i) {
      const auto one = Seq<OUString>({urls[i]});
      const auto picture = Seq<Reference<graphic::XGraphic>>({graphics[i]});
      if (images->hasImage(type, urls[i]))
        images->replaceImages(type, one, picture);
      else
        images->insertImages(type, one, picture);
    }
  }
  pictureCommands.assign(urls.begin(), urls.end());
}

void UnoOffice::Impl::RemovePictures() {
  if (pictureCommands.empty()) return;
  Reference<ui::XUIConfigurationManager> config =
      ui::theModuleUIConfigurationManagerSupplier::get(remote)->getUIConfigurationManager(
          OUString::createFromAscii(kModule));
  Reference<ui::XImageManager> images(config->getImageManager(), uno::UNO_QUERY_THROW);
  const uno::Sequence<OUString> urls(pictureCommands.data(), static_cast<sal_Int32>(pictureCommands.size()));
  for (sal_Int16 type : {sal_Int16(ui::ImageType::SIZE_DEFAULT), sal_Int16(ui::ImageType::SIZE_LARGE)})
    for (const OUString& url : urls)
      if (images->hasImage(type, url)) images->removeImages(type, Seq<OUString>({url}));
  pictureCommands.clear();
}

void UnoOffice::Impl::InstallInFrame(const Reference<frame::XFrame>& frame) {
  Reference<frame::XLayoutManager> lm = LayoutManager(frame);

  // The toolbar: one of ours per window, made afresh.
  const OUString toolbar = OUString::createFromAscii(kToolbar);
  lm->destroyElement(toolbar);
  lm->createElement(toolbar);
  Reference<ui::XUIElementSettings> tb(lm->getElement(toolbar), uno::UNO_QUERY_THROW);
  Reference<container::XIndexContainer> items(tb->getSettings(true), uno::UNO_QUERY_THROW);
  while (items->getCount() > 0) items->removeByIndex(0);
  for (const CommandBarItem& item : this->bars.toolbar) {
    if (item.beginGroup && items->getCount() > 0) items->insertByIndex(items->getCount(), uno::Any(Separator()));
    items->insertByIndex(items->getCount(), uno::Any(Button(item, true)));
  }
  Reference<beans::XPropertySet> itemProps(items, uno::UNO_QUERY);
  if (itemProps.is()) itemProps->setPropertyValue("UIName", uno::Any(FromUtf8(this->bars.toolbarTitle)));
  tb->setSettings(items.get());
  lm->showElement(toolbar);
  // At the start of the second toolbar row, clear of the recorder bar that
  // stands at the top of the screen's middle while it runs.
  lm->dockWindow(toolbar, ui::DockingArea_DOCKINGAREA_TOP, awt::Point(0, 1));

  // The menu: before Help when there is one, else at the end.
  Reference<ui::XUIElementSettings> mb(lm->getElement(OUString::createFromAscii(kMenuBar)), uno::UNO_QUERY_THROW);
  Reference<container::XIndexContainer> bar(mb->getSettings(true), uno::UNO_QUERY_THROW);
  const OUString menuCommand = CommandUrl(this->bars.menu.command);
  RemoveMenu(bar, menuCommand);
  sal_Int32 at = bar->getCount();
  for (sal_Int32 i = 0; i < bar->getCount(); ++i)
    if (ItemCommand(bar->getByIndex(i)) == ".uno:HelpMenu") at = i;
  Reference<container::XIndexContainer> popup = NewContainer(bar.get(), remote);
  FillMenu(popup, this->bars.menu.children, bar.get(), remote);
  uno::Sequence<beans::PropertyValue> entry = Seq<beans::PropertyValue>({
      Prop("CommandURL", uno::Any(menuCommand)),
      Prop("Label", uno::Any(FromUtf8(this->bars.menu.caption))),
      Prop("Type", uno::Any(sal_Int16(ui::ItemType::DEFAULT))),
      Prop("ItemDescriptorContainer", uno::Any(popup)),
  });
  bar->insertByIndex(at, uno::Any(entry));
  mb->setSettings(bar.get());
}

void UnoOffice::Impl::RemoveFromFrame(FrameBars& f) {
  Reference<frame::XDispatchProviderInterception> interception(f.frame, uno::UNO_QUERY);
  if (interception.is() && f.interceptor.is()) interception->releaseDispatchProviderInterceptor(f.interceptor);
  Reference<frame::XLayoutManager> lm = LayoutManager(f.frame);
  lm->destroyElement(OUString::createFromAscii(kToolbar));
  Reference<ui::XUIElementSettings> mb(lm->getElement(OUString::createFromAscii(kMenuBar)), uno::UNO_QUERY);
  if (!mb.is()) return;
  Reference<container::XIndexContainer> bar(mb->getSettings(true), uno::UNO_QUERY_THROW);
  if (RemoveMenu(bar, CommandUrl(bars.menu.command))) mb->setSettings(bar.get());
}

void UnoOffice::Impl::LookForNewWindows() {
  if (!haveBars || !desktop.is()) return;
  try {
    // Windows that closed drop out of the list.
    std::erase_if(framesWithBars, [](const FrameBars& f) {
      try {
        return !f.frame->getContainerWindow().is() || !f.frame->getController().is();
      } catch (const uno::Exception&) {
        return true;
      }
    });
    Reference<frame::XFrames> frames = desktop->getFrames();
    const sal_Int32 count = frames->getCount();
    for (sal_Int32 i = 0; i < count; ++i) {
      Reference<frame::XFrame> frame(frames->getByIndex(i), uno::UNO_QUERY);
      if (!frame.is() || !frame->getController().is() || !IsPresentation(frame->getController()->getModel())) continue;
      auto known = std::find_if(framesWithBars.begin(), framesWithBars.end(),
                                [&](const FrameBars& f) { return f.frame == frame; });
      const Reference<uno::XInterface> view(frame->getController(), uno::UNO_QUERY);
      // A window that shows a new document gets the bars again (its
      // interceptor stays); one whose user hid our toolbar keeps it hidden.
      if (known != framesWithBars.end()) {
        if (known->controller == view) continue;
        known->controller = view;
        InstallInFrame(frame);
        continue;
      }
      Reference<frame::XDispatchProviderInterceptor> interceptor(new Interceptor(sink, disabled));
      Reference<frame::XDispatchProviderInterception>(frame, uno::UNO_QUERY_THROW)
          ->registerDispatchProviderInterceptor(interceptor);
      framesWithBars.push_back({frame, interceptor, view});
      InstallInFrame(frame);
    }
  } catch (const uno::Exception&) {
    // A window that closes meanwhile is simply left; the next look retries.
  }
}

void UnoOffice::InstallCommandBars(const CommandBars& bars) {
  try {
    if (impl_->haveBars) RemoveCommandBars();
    impl_->bars = bars;
    impl_->haveBars = true;
    auto disabled = std::make_shared<std::set<OUString>>();
    std::function<void(const std::vector<CommandBarItem>&)> collect = [&](const std::vector<CommandBarItem>& items) {
      for (const CommandBarItem& item : items) {
        if (!item.enabled) disabled->insert(CommandUrl(item.command));
        collect(item.children);
      }
    };
    collect(bars.toolbar);
    collect(bars.menu.children);
    impl_->disabled = disabled;
    try {
      impl_->InstallPictures();
    } catch (const uno::Exception&) {
      // Without pictures the toolbar shows its captions.
      for (CommandBarItem& item : impl_->bars.toolbar) item.picture.clear();
    }
    impl_->LookForNewWindows();
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

void UnoOffice::ShowToolbar(bool visible) {
  const OUString toolbar = OUString::createFromAscii(kToolbar);
  std::string failed;
  for (FrameBars& f : impl_->framesWithBars) {
    try {
      Reference<frame::XLayoutManager> lm = LayoutManager(f.frame);
      if (visible)
        lm->showElement(toolbar);
      else
        lm->hideElement(toolbar);
    } catch (const uno::Exception& e) {
      failed = ToUtf8(e.Message);
    }
  }
  if (!failed.empty()) throw Error(failed);
}

void UnoOffice::RemoveCommandBars() {
  if (!impl_->haveBars) return;
  impl_->haveBars = false;
  std::string failed;
  for (FrameBars& f : impl_->framesWithBars) {
    try {
      impl_->RemoveFromFrame(f);
    } catch (const uno::Exception& e) {
      failed = ToUtf8(e.Message);
    }
  }
  impl_->framesWithBars.clear();
  try {
    impl_->RemovePictures();
  } catch (const uno::Exception& e) {
    failed = ToUtf8(e.Message);
  }
  if (!failed.empty()) throw Error(failed);
}

}  // namespace office
