#pragma once
// What the UNO backend's files share: the bridge's objects and the event
// sink that listeners on the bridge's threads hand their news to.
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XDispatchProviderInterceptor.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

#include <initializer_list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "plat/office/uno_office.h"

namespace office {

namespace css = com::sun::star;
using css::uno::Reference;

std::string ToUtf8(const rtl::OUString& s);
// This SDK's sequences take no brace lists.
template <typename T>
css::uno::Sequence<T> Seq(std::initializer_list<T> items) {
  css::uno::Sequence<T> s(static_cast<sal_Int32>(items.size()));
  T* out = s.getArray();
  for (const T& item : items) *out++ = item;
  return s;
}
rtl::OUString FromUtf8(const std::string& s);
// The UNO exception's message as office::Error.
[[noreturn]] void Rethrow(const css::uno::Exception& e);

// The command URLs of the add-in's items: this protocol and the item's id.
inline constexpr const char* kCommandProtocol = "vnd.brivanta.quorvel:";

// Shared by the listeners (bridge threads) and the UI thread; the events
// stop when the connection ends.
class EventSink {
 public:
  EventSink(Events events, Poster post) : events_(std::move(events)), post_(std::move(post)) {}
  void Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  void Command(const std::string& id);
  void PresentationClosed(const std::string& fullName);
  void Disconnected();
  void ShowBegan();
  void NextSlide();
  void ShowEnded();
  // A window may have opened: the UI thread looks for new ones.
  void WindowsChanged(std::function<void()> look);

 private:
  void Post(std::function<void()> f);
  std::mutex mutex_;  // guards stopped_ and the poster's use
  bool stopped_ = false;
  const Events events_;
  const Poster post_;
};

struct FrameBars {
  Reference<css::frame::XFrame> frame;
  Reference<css::frame::XDispatchProviderInterceptor> interceptor;
  Reference<css::uno::XInterface> controller;  // the view the bars were put into
};

struct UnoOffice::Impl {
  Reference<css::uno::XComponentContext> local;
  Reference<css::uno::XComponentContext> remote;
  Reference<css::bridge::XBridge> bridge;
  Reference<css::frame::XDesktop2> desktop;
  std::shared_ptr<EventSink> sink;
  Reference<css::uno::XInterface> bridgeListener, documentListener;
  // Work posted to the UI thread finds the impl through this; it is gone
  // once the impl is.
  std::shared_ptr<Impl*> self = std::make_shared<Impl*>(this);

  // UI thread only.
  bool haveBars = false;
  CommandBars bars;
  std::vector<FrameBars> framesWithBars;
  std::vector<rtl::OUString> pictureCommands;
  // The slide show being watched (UI thread only).
  Reference<css::uno::XInterface> showModel, showController, showListener;
  std::shared_ptr<const std::set<rtl::OUString>> disabled = std::make_shared<std::set<rtl::OUString>>();

  Reference<css::frame::XModel> ActiveModel();
  void InstallInFrame(const Reference<css::frame::XFrame>& frame);
  void RemoveFromFrame(FrameBars& f);
  void InstallPictures();
  void RemovePictures();
  // Installs into every presentation window that has no bars yet.
  void LookForNewWindows();
};

bool IsPresentation(const Reference<css::uno::XInterface>& model);

}  // namespace office
