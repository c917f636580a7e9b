// The bridge to Impress: the local UNO context, the connection on the
// pipe, and the listeners that tell of the bridge's end and of documents
// opening and closing.
#include <osl/process.h>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/document/XDocumentEventBroadcaster.hpp>
#include <com/sun/star/document/XDocumentEventListener.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/theGlobalEventBroadcaster.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <osl/file.hxx>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "plat/office/uno_internal.h"

namespace office {

using namespace css;
using rtl::OUString;

std::string ToUtf8(const OUString& s) {
  const rtl::OString o = rtl::OUStringToOString(s, RTL_TEXTENCODING_UTF8);
  return std::string(o.getStr(), static_cast<size_t>(o.getLength()));
}
OUString FromUtf8(const std::string& s) {
  return OUString(s.data(), static_cast<sal_Int32>(s.size()), RTL_TEXTENCODING_UTF8);
}
void Rethrow(const uno::Exception& e) {
  throw Error(e.Message.isEmpty() ? "the presentation program failed" : ToUtf8(e.Message));
}

void EventSink::Post(std::function<void()> f) {
  std::lock_guard lock(mutex_);
  if (!stopped_ && post_) post_(std::move(f));
}
void EventSink::Command(const std::string& id) {
  if (events_.CommandClick) Post([h = events_.CommandClick, id] { h(id); });
}
void EventSink::PresentationClosed(const std::string& fullName) {
  if (events_.PresentationClose) Post([h = events_.PresentationClose, fullName] { h(fullName); });
}
void EventSink::Disconnected() {
  if (events_.Disconnected) Post(events_.Disconnected);
}
void EventSink::ShowBegan() {
  if (events_.SlideShowBegin) Post(events_.SlideShowBegin);
}
void EventSink::NextSlide() {
  if (events_.SlideShowNextSlide) Post(events_.SlideShowNextSlide);
}
void EventSink::ShowEnded() {
  if (events_.SlideShowEnd) Post(events_.SlideShowEnd);
}
void EventSink::WindowsChanged(std::function<void()> look) { Post(std::move(look)); }

namespace {

constexpr const char* kUreBootstrap = "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc";

// The local context, made once per process (the UNO runtime keeps it).
Reference<uno::XComponentContext> LocalContext(std::string* error) {
  static std::mutex mutex;
  static Reference<uno::XComponentContext> context;
  std::lock_guard lock(mutex);
  if (context.is()) return context;
  // Our own program is no LibreOffice program: tell the runtime where its
  // types and services are.
  ::setenv("URE_BOOTSTRAP", kUreBootstrap, 0);
  try {
    context = cppu::defaultBootstrap_InitialComponentContext();
  } catch (const uno::Exception& e) {
    if (error) *error = "UNO runtime: " + ToUtf8(e.Message);
  }
  return context;
}

class BridgeListener : public cppu::WeakImplHelper1<lang::XEventListener> {
 public:
  explicit BridgeListener(std::shared_ptr<EventSink> sink) : sink_(std::move(sink)) {}
  void SAL_CALL disposing(const lang::EventObject&) override { sink_->Disconnected(); }

 private:
  std::shared_ptr<EventSink> sink_;
};

class DocumentListener : public cppu::WeakImplHelper1<document::XDocumentEventListener> {
 public:
  DocumentListener(std::shared_ptr<EventSink> sink, std::weak_ptr<UnoOffice::Impl*> impl)
      : sink_(std::move(sink)), impl_(std::move(impl)) {}
  void SAL_CALL documentEventOccured(const document::DocumentEvent& e) override {
    const OUString& name = e.EventName;
    if (name == "OnViewCreated" || name == "OnLoad" || name == "OnNew" || name == "OnLoadFinished") {
      sink_->WindowsChanged([impl = impl_] {
        if (auto self = impl.lock()) (*self)->LookForNewWindows();
      });
    } else if (name == "OnUnload" && IsPresentation(e.Source)) {
      Reference<frame::XModel> model(e.Source, uno::UNO_QUERY);
      std::string path;
      if (model.is()) {
        OUString sys;
        if (osl::FileBase::getSystemPathFromFileURL(model->getURL(), sys) == osl::FileBase::E_None) path = ToUtf8(sys);
      }
      sink_->PresentationClosed(path);
    }
  }
  void SAL_CALL disposing(const lang::EventObject&) override {}

 private:
  std::shared_ptr<EventSink> sink_;
  std::weak_ptr<UnoOffice::Impl*> impl_;
};

}  // namespace

std::vector<std::string> ImpressCommandLine(const std::string& pipeName, const std::vector<std::string>& files) {
  std::vector<std::string> argv{"soffice", "--norestore", "--nologo", "--impress",
                                "--accept=pipe,name=" + pipeName + ";urp;"};
  // Absolute paths begin with "/": a file called like an option stays a file.
  for (const std::string& f : files) {
    std::error_code ec;
    const auto abs = std::filesystem::absolute(f, ec);
    argv.push_back(ec ? f : abs.string());
  }
  return argv;
}

std::unique_ptr<UnoOffice> UnoOffice::Connect(const std::string& pipeName, Events events, Poster post,
                                              std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->local = LocalContext(error);
  if (!impl->local.is()) return nullptr;
  try {
    Reference<connection::XConnector> connector = connection::Connector::create(impl->local);
    Reference<connection::XConnection> conn = connector->connect(FromUtf8("pipe,name=" + pipeName));
    Reference<bridge::XBridgeFactory2> factory = bridge::BridgeFactory::create(impl->local);
    impl->bridge = factory->createBridge(OUString(), "urp", conn, nullptr);
    impl->remote.set(impl->bridge->getInstance("StarOffice.ComponentContext"), uno::UNO_QUERY_THROW);
    impl->desktop = frame::Desktop::create(impl->remote);
    impl->sink = std::make_shared<EventSink>(std::move(events), std::move(post));

    Reference<lang::XEventListener> bl(new BridgeListener(impl->sink));
    Reference<lang::XComponent>(impl->bridge, uno::UNO_QUERY_THROW)->addEventListener(bl);
    impl->bridgeListener = bl;
    Reference<document::XDocumentEventListener> dl(new DocumentListener(impl->sink, impl->self));
    Reference<document::XDocumentEventBroadcaster> broadcaster(frame::theGlobalEventBroadcaster::get(impl->remote),
                                                               uno::UNO_QUERY_THROW);
    broadcaster->addDocumentEventListener(dl);
    impl->documentListener = dl;
  } catch (const uno::Exception& e) {
    if (error) *error = ToUtf8(e.Message);
    if (impl->sink) impl->sink->Stop();
    return nullptr;
  }
  return std::unique_ptr<UnoOffice>(new UnoOffice(std::move(impl)));
}

std::unique_ptr<UnoOffice> UnoOffice::ConnectWithin(const std::string& pipeName, Events events, Poster post,
                                                    unsigned timeoutMs, const std::function<bool()>& stop,
                                                    std::string* error) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (auto office = Connect(pipeName, events, post, error)) return office;
    if (std::chrono::steady_clock::now() >= until || (stop && stop())) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
}

UnoOffice::UnoOffice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

UnoOffice::~UnoOffice() { Disconnect(); }

bool UnoOffice::Connected() const { return impl_->bridge.is(); }

void UnoOffice::Disconnect() {
  if (!impl_->bridge.is()) return;
  impl_->sink->Stop();
  try {
    RemoveCommandBars();
  } catch (const Error&) {
    // The host may be gone already: nothing is left to remove then.
  }
  try {
    Reference<document::XDocumentEventBroadcaster> broadcaster(frame::theGlobalEventBroadcaster::get(impl_->remote),
                                                               uno::UNO_QUERY);
    if (broadcaster.is() && impl_->documentListener.is())
      broadcaster->removeDocumentEventListener(
          Reference<document::XDocumentEventListener>(impl_->documentListener, uno::UNO_QUERY));
    Reference<lang::XComponent> bridge(impl_->bridge, uno::UNO_QUERY);
    impl_->desktop.clear();
    impl_->remote.clear();
    if (bridge.is()) bridge->dispose();
  } catch (const uno::Exception&) {
  }
  impl_->bridge.clear();
}

bool UnoOffice::OpenDocuments(const std::vector<std::string>& files, std::string* error) {
  try {
    Reference<frame::XComponentLoader> loader(impl_->desktop, uno::UNO_QUERY_THROW);
    for (const std::string& f : files) {
      OUString url;
      OUString sys = FromUtf8(f);
      OUString abs;
      OUString cwdUrl;
      osl_getProcessWorkingDir(&cwdUrl.pData);
      OUString fileUrl;
      if (osl::FileBase::getFileURLFromSystemPath(sys, fileUrl) != osl::FileBase::E_None ||
          osl::FileBase::getAbsoluteFileURL(cwdUrl, fileUrl, url) != osl::FileBase::E_None) {
        if (error) *error = "not a file path: " + f;
        return false;
      }
      loader->loadComponentFromURL(url, "_blank", 0, uno::Sequence<beans::PropertyValue>());
    }
  } catch (const uno::Exception& e) {
    if (error) *error = ToUtf8(e.Message);
    return false;
  }
  return true;
}

}  // namespace office
