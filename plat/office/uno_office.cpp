// The application, the active presentation, its slides and its show, read
// and driven through the Impress document's UNO interfaces.
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/XDocumentProperties.hpp>
#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XDrawView.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapeDescriptor.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrames.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/presentation/XPresentation2.hpp>
#include <com/sun/star/presentation/XPresentationSupplier.hpp>
#include <com/sun/star/presentation/XSlideShowController.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <osl/file.hxx>

#include "plat/office/show_window_x11.h"
#include "plat/office/uno_internal.h"

namespace office {

using namespace css;
using rtl::OUString;

bool IsPresentation(const Reference<uno::XInterface>& model) {
  Reference<lang::XServiceInfo> info(model, uno::UNO_QUERY);
  return info.is() && info->supportsService("com.sun.star.presentation.PresentationDocument");
}

Reference<frame::XModel> UnoOffice::Impl::ActiveModel() {
  if (!desktop.is()) throw Error("not connected to the presentation program");
  Reference<frame::XModel> model(desktop->getCurrentComponent(), uno::UNO_QUERY);
  if (model.is() && IsPresentation(model)) return model;
  // The add-in's own windows take the focus from Impress: then the
  // presentation of the frame that was active last stands for it.
  Reference<frame::XFrame> frame = desktop->getActiveFrame();
  if (frame.is() && frame->getController().is()) {
    model = frame->getController()->getModel();
    if (model.is() && IsPresentation(model)) return model;
  }
  // Before the window manager has activated Impress's first window no frame
  // is active: a presentation that is the only one open stands for it.
  Reference<container::XIndexAccess> frames(desktop->getFrames(), uno::UNO_QUERY);
  Reference<frame::XModel> only;
  for (sal_Int32 i = 0; frames.is() && i < frames->getCount(); ++i) {
    Reference<frame::XFrame> f(frames->getByIndex(i), uno::UNO_QUERY);
    if (!f.is() || !f->getController().is()) continue;
    Reference<frame::XModel> m = f->getController()->getModel();
    if (!m.is() || !IsPresentation(m)) continue;
    if (only.is() && only != m) throw Error("no presentation is active");
    only = m;
  }
  if (only.is()) return only;
  throw Error("no presentation is open");
}

namespace {

Reference<drawing::XDrawPage> Page(const Reference<frame::XModel>& model, int index) {
  Reference<drawing::XDrawPagesSupplier> supplier(model, uno::UNO_QUERY_THROW);
  Reference<container::XIndexAccess> pages(supplier->getDrawPages(), uno::UNO_QUERY_THROW);
  if (index < 1 || index > pages->getCount()) throw Error("no slide " + std::to_string(index));
  return Reference<drawing::XDrawPage>(pages->getByIndex(index - 1), uno::UNO_QUERY_THROW);
}

int PageNumber(const Reference<uno::XInterface>& page) {
  Reference<beans::XPropertySet> props(page, uno::UNO_QUERY_THROW);
  sal_Int16 number = 0;
  props->getPropertyValue("Number") >>= number;
  return number;
}

Reference<presentation::XPresentation2> Show(const Reference<frame::XModel>& model) {
  Reference<presentation::XPresentationSupplier> supplier(model, uno::UNO_QUERY_THROW);
  return Reference<presentation::XPresentation2>(supplier->getPresentation(), uno::UNO_QUERY_THROW);
}

Reference<presentation::XSlideShowController> Controller(const Reference<frame::XModel>& model) {
  auto show = Show(model);
  if (!show->isRunning()) throw Error("no slide show is running");
  Reference<presentation::XSlideShowController> controller = show->getController();
  if (!controller.is()) throw Error("the slide show has no view yet");
  return controller;
}

}  // namespace

std::string UnoOffice::Version() {
  try {
    Reference<lang::XMultiServiceFactory> provider = configuration::theDefaultProvider::get(impl_->remote);
    beans::NamedValue path("nodepath", uno::Any(OUString("/org.openoffice.Setup/Product")));
    Reference<container::XNameAccess> product(
        provider->createInstanceWithArguments("com.sun.star.configuration.ConfigurationAccess",
                                              Seq<uno::Any>({uno::Any(path)})),
        uno::UNO_QUERY_THROW);
    OUString version;
    product->getByName("ooSetupVersion") >>= version;
    return ToUtf8(version);
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

bool UnoOffice::PresentationWindowReady() {
  try {
    Reference<container::XIndexAccess> frames(impl_->desktop->getFrames(), uno::UNO_QUERY_THROW);
    for (sal_Int32 i = 0; i < frames->getCount(); ++i) {
      Reference<frame::XFrame> f(frames->getByIndex(i), uno::UNO_QUERY);
      if (f.is() && f->getController().is() && IsPresentation(f->getController()->getModel())) return true;
    }
    return false;
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

int UnoOffice::WindowCount() {
  try {
    return impl_->desktop->getFrames()->getCount();
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

void UnoOffice::TerminateHost() {
  try {
    impl_->desktop->terminate();
  } catch (const uno::Exception&) {
    // Impress ending takes the bridge with it: the reply may never come.
  }
}

int UnoOffice::PresentationCount() {
  try {
    int count = 0;
    Reference<container::XEnumeration> all = impl_->desktop->getComponents()->createEnumeration();
    while (all->hasMoreElements()) {
      Reference<uno::XInterface> c(all->nextElement(), uno::UNO_QUERY);
      if (IsPresentation(c)) ++count;
    }
    return count;
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

std::string UnoOffice::FullName() {
  try {
    const OUString url = impl_->ActiveModel()->getURL();
    OUString path;
    if (url.isEmpty() || osl::FileBase::getSystemPathFromFileURL(url, path) != osl::FileBase::E_None) return "";
    return ToUtf8(path);
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

bool UnoOffice::Saved() {
  try {
    Reference<util::XModifiable> m(impl_->ActiveModel(), uno::UNO_QUERY_THROW);
    return !m->isModified();
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

void UnoOffice::SetSaved(bool saved) {
  try {
    Reference<util::XModifiable> m(impl_->ActiveModel(), uno::UNO_QUERY_THROW);
    m->setModified(!saved);
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

namespace {
// 1/100 mm to points.
double Points(sal_Int32 hundredthMm) { return hundredthMm / 2540.0 * 72.0; }
}  // namespace

double UnoOffice::SlideWidth() {
  try {
    Reference<beans::XPropertySet> p(Page(impl_->ActiveModel(), 1), uno::UNO_QUERY_THROW);
    sal_Int32 w = 0;
    p->getPropertyValue("Width") >>= w;
    return Points(w);
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

double UnoOffice::SlideHeight() {
  try {
    Reference<beans::XPropertySet> p(Page(impl_->ActiveModel(), 1), uno::UNO_QUERY_THROW);
    sal_Int32 h = 0;
    p->getPropertyValue("Height") >>= h;
    return Points(h);
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

std::string UnoOffice::DocumentProperty(const std::string& name) {
  try {
    Reference<document::XDocumentPropertiesSupplier> s(impl_->ActiveModel(), uno::UNO_QUERY_THROW);
    Reference<document::XDocumentProperties> p = s->getDocumentProperties();
    if (name == "Title") return ToUtf8(p->getTitle());
    if (name == "Author") return ToUtf8(p->getAuthor());
    if (name == "Subject") return ToUtf8(p->getSubject());
    if (name == "Comments") return ToUtf8(p->getDescription());
    if (name == "Keywords") {
      std::string all;
      for (const OUString& k : p->getKeywords()) all += (all.empty() ? "" : ", ") + ToUtf8(k);
      return all;
    }
    throw Error("no document property " + name);
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

void UnoOffice::SetDocumentProperty(const std::string& name, const std::string& value) {
  try {
    Reference<document::XDocumentPropertiesSupplier> s(impl_->ActiveModel(), uno::UNO_QUERY_THROW);
    Reference<document::XDocumentProperties> p = s->getDocumentProperties();
    if (name == "Title")
      p->setTitle(FromUtf8(value));
    else if (name == "Author")
      p->setAuthor(FromUtf8(value));
    else
      throw Error("no document property " + name);
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

int UnoOffice::SlideCount() {
  try {
    Reference<drawing::XDrawPagesSupplier> supplier(impl_->ActiveModel(), uno::UNO_QUERY_THROW);
    return supplier->getDrawPages()->getCount();
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

std::string UnoOffice::SlideTitle(int index) {
  try {
    Reference<container::XIndexAccess> shapes(Page(impl_->ActiveModel(), index), uno::UNO_QUERY_THROW);
    for (sal_Int32 i = 0; i < shapes->getCount(); ++i) {
      Reference<lang::XServiceInfo> d(shapes->getByIndex(i), uno::UNO_QUERY);
      if (!d.is() || !d->supportsService("com.sun.star.presentation.TitleTextShape")) continue;
      Reference<text::XTextRange> text(d, uno::UNO_QUERY);
      return text.is() ? ToUtf8(text->getString()) : "";
    }
    return "";
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

namespace {

// The size of the text's first run with characters: the title-like text
// starts there.  A run's own size overrides its paragraph's, so the
// paragraph's size is only the fallback.
float FirstRunHeight(const Reference<text::XTextRange>& text) {
  float height = 0;
  Reference<container::XEnumerationAccess> paragraphs(text, uno::UNO_QUERY);
  if (!paragraphs.is()) return height;
  Reference<container::XEnumeration> e = paragraphs->createEnumeration();
  if (!e->hasMoreElements()) return height;
  Reference<beans::XPropertySet> paragraph(e->nextElement(), uno::UNO_QUERY);
  if (paragraph.is()) paragraph->getPropertyValue("CharHeight") >>= height;
  Reference<container::XEnumerationAccess> runs(paragraph, uno::UNO_QUERY);
  if (!runs.is()) return height;
  for (Reference<container::XEnumeration> r = runs->createEnumeration(); r->hasMoreElements();) {
    Reference<text::XTextRange> run(r->nextElement(), uno::UNO_QUERY);
    Reference<beans::XPropertySet> props(run, uno::UNO_QUERY);
    if (!run.is() || !props.is() || run->getString().isEmpty()) continue;
    float own = 0;
    if (props->getPropertyValue("CharHeight") >>= own) return own;
    break;
  }
  return height;
}

}  // namespace

std::vector<SlideText> UnoOffice::SlideTexts(int index) {
  try {
    Reference<container::XIndexAccess> shapes(Page(impl_->ActiveModel(), index), uno::UNO_QUERY_THROW);
    std::vector<SlideText> out;
    for (sal_Int32 i = 0; i < shapes->getCount(); ++i) {
      Reference<text::XTextRange> text(shapes->getByIndex(i), uno::UNO_QUERY);
      Reference<drawing::XShape> shape(text, uno::UNO_QUERY);
      if (!text.is() || !shape.is()) continue;
      SlideText t;
      t.text = ToUtf8(text->getString());
      if (t.text.empty()) continue;
      t.top = Points(shape->getPosition().Y);
      t.fontSize = FirstRunHeight(text);
      out.push_back(std::move(t));
    }
    return out;
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

std::vector<int> UnoOffice::SelectedSlides() {
  try {
    Reference<frame::XController> controller = impl_->ActiveModel()->getCurrentController();
    if (!controller.is()) throw Error("the presentation has no window");
    // The slide sorter and the slide pane select slides; the editing view
    // selects shapes, and its slide is the one being edited.
    Reference<view::XSelectionSupplier> sel(controller, uno::UNO_QUERY);
    if (sel.is()) {
      Reference<container::XIndexAccess> chosen(sel->getSelection(), uno::UNO_QUERY);
      if (chosen.is() && chosen->getCount() > 0) {
        std::vector<int> slides;
        for (sal_Int32 i = 0; i < chosen->getCount(); ++i) {
          Reference<drawing::XDrawPage> page(chosen->getByIndex(i), uno::UNO_QUERY);
          if (!page.is()) {
            slides.clear();
            break;
          }
          slides.push_back(PageNumber(page));
        }
        if (!slides.empty()) return slides;
      }
    }
    Reference<drawing::XDrawView> view(controller, uno::UNO_QUERY_THROW);
    Reference<drawing::XDrawPage> current = view->getCurrentPage();
    if (!current.is()) return {};
    return {PageNumber(current)};
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

void UnoOffice::RunSlideShow(int index) {
  try {
    Reference<frame::XModel> model = impl_->ActiveModel();
    auto show = Show(model);
    if (show->isRunning()) return;
    Reference<container::XNamed> page(Page(model, index), uno::UNO_QUERY_THROW);
    beans::PropertyValue first;
    first.Name = "FirstPage";
    first.Value <<= page->getName();
    beans::PropertyValue full;
    full.Name = "IsFullScreen";
    full.Value <<= true;
    show->startWithArguments(Seq<beans::PropertyValue>({first, full}));
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

bool UnoOffice::SlideShowRunning() {
  try {
    return Show(impl_->ActiveModel())->isRunning();
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

int UnoOffice::CurrentShowPosition() {
  try {
    return Controller(impl_->ActiveModel())->getCurrentSlideIndex() + 1;
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

void UnoOffice::GotoSlide(int index) {
  try {
    auto controller = Controller(impl_->ActiveModel());
    if (index < 1 || index > controller->getSlideCount()) throw Error("no slide " + std::to_string(index));
    controller->gotoSlideIndex(index - 1);
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

int UnoOffice::CurrentShowSlide() {
  try {
    Reference<drawing::XDrawPage> page = Controller(impl_->ActiveModel())->getCurrentSlide();
    if (!page.is()) throw Error("the slide show shows no slide");
    return PageNumber(page);
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

void UnoOffice::ExitSlideShow() {
  try {
    Show(impl_->ActiveModel())->end();
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

void UnoOffice::SetPenPointer(bool pen) {
  try {
    Controller(impl_->ActiveModel())->setUsePen(pen);
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

bool UnoOffice::PenPointer() {
  try {
    return Controller(impl_->ActiveModel())->getUsePen();
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

void UnoOffice::SetPenColor(unsigned rgb) {
  try {
    Controller(impl_->ActiveModel())->setPenColor(static_cast<sal_Int32>(rgb & 0xFFFFFF));
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

}  // namespace office

namespace office {

unsigned UnoOffice::PenColor() {
  try {
    return static_cast<unsigned>(Controller(impl_->ActiveModel())->getPenColor()) & 0xFFFFFFu;
  } catch (const uno::Exception& e) {
    Rethrow(e);
  }
}

}  // namespace office

namespace office {

void UnoOffice::ActivateShowWindow() {
  if (!SlideShowRunning()) throw Error("no slide show is running");
  if (!ActivateX11Window(FindShowWindow())) throw Error("the slide show's window cannot be found");
}

}  // namespace office
