// The slide show's events: its beginning and end seen by looking at the
// active presentation's show, its slides told by the show's listener.
#include <com/sun/star/animations/XAnimationNode.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/presentation/XPresentation2.hpp>
#include <com/sun/star/presentation/XPresentationSupplier.hpp>
#include <com/sun/star/presentation/XSlideShowController.hpp>
#include <com/sun/star/presentation/XSlideShowListener.hpp>
#include <cppuhelper/implbase1.hxx>

#include "plat/office/uno_internal.h"

namespace office {

using namespace css;

namespace {

// The first slide is told when the watch finds the show, which may be just
// before or just after the show's own first transition: a transition to
// the slide told last is that one again.
class SlideListener : public cppu::WeakImplHelper1<presentation::XSlideShowListener> {
 public:
  SlideListener(std::shared_ptr<EventSink> sink, Reference<presentation::XSlideShowController> controller,
                sal_Int32 first)
      : sink_(std::move(sink)), controller_(std::move(controller)), last_(first) {}
  void SAL_CALL slideTransitionStarted() override {
    sal_Int32 now = -1;
    try {
      now = controller_->getCurrentSlideIndex();
    } catch (const uno::Exception&) {
    }
    {
      std::lock_guard lock(mutex_);
      if (now >= 0 && now == last_ && !firstSeen_) {
        firstSeen_ = true;
        return;
      }
      firstSeen_ = true;
      last_ = now;
    }
    sink_->NextSlide();
  }
  void SAL_CALL paused() override {}
  void SAL_CALL resumed() override {}
  void SAL_CALL slideTransitionEnded() override {}
  void SAL_CALL slideAnimationsEnded() override {}
  void SAL_CALL slideEnded(sal_Bool) override {}
  void SAL_CALL hyperLinkClicked(const rtl::OUString&) override {}
  void SAL_CALL beginEvent(const Reference<animations::XAnimationNode>&) override {}
  void SAL_CALL endEvent(const Reference<animations::XAnimationNode>&) override {}
  void SAL_CALL repeat(const Reference<animations::XAnimationNode>&, sal_Int32) override {}
  void SAL_CALL disposing(const lang::EventObject&) override {}

 private:
  std::shared_ptr<EventSink> sink_;
  const Reference<presentation::XSlideShowController> controller_;
  std::mutex mutex_;  // guards last_ and firstSeen_ (the show's threads call)
  sal_Int32 last_;
  bool firstSeen_ = false;
};

// The running show's controller among the open presentations; empty when
// none runs or its view is not up yet.
Reference<presentation::XSlideShowController> RunningShow(const Reference<frame::XDesktop2>& desktop,
                                                          Reference<uno::XInterface>& model) {
  Reference<container::XEnumeration> all = desktop->getComponents()->createEnumeration();
  while (all->hasMoreElements()) {
    Reference<uno::XInterface> c(all->nextElement(), uno::UNO_QUERY);
    if (!IsPresentation(c)) continue;
    Reference<presentation::XPresentationSupplier> supplier(c, uno::UNO_QUERY);
    Reference<presentation::XPresentation2> show(supplier->getPresentation(), uno::UNO_QUERY);
    if (!show.is() || !show->isRunning()) continue;
    Reference<presentation::XSlideShowController> controller = show->getController();
    if (!controller.is()) continue;
    model = c;
    return controller;
  }
  return nullptr;
}

}  // namespace

void UnoOffice::WatchSlideShows() {
  Impl& d = *impl_;
  Reference<uno::XInterface> model;
  Reference<presentation::XSlideShowController> controller;
  // A show being watched is asked one question only: every call waits for
  // Impress's main thread, which the show needs for its own input.
  if (d.showController.is()) {
    try {
      Reference<presentation::XSlideShowController> watched(d.showController, uno::UNO_QUERY);
      if (watched.is() && watched->isRunning()) return;
    } catch (const uno::Exception&) {
      // Its view is gone: the show is over.
    }
  }
  try {
    controller = RunningShow(d.desktop, model);
  } catch (const uno::Exception&) {
    // A show's document closing meanwhile: looked at again next time.
    return;
  }
  if (controller.is() && Reference<uno::XInterface>(controller, uno::UNO_QUERY) == d.showController) return;
  if (d.showController.is()) {
    // The watched show is over (or another one replaced it).
    try {
      Reference<presentation::XSlideShowController> old(d.showController, uno::UNO_QUERY);
      if (old.is())
        old->removeSlideShowListener(Reference<presentation::XSlideShowListener>(d.showListener, uno::UNO_QUERY));
    } catch (const uno::Exception&) {
      // Its view is gone with the show.
    }
    d.showController.clear();
    d.showListener.clear();
    d.showModel.clear();
    d.sink->ShowEnded();
  }
  if (!controller.is()) return;
  try {
    Reference<presentation::XSlideShowListener> listener(
        new SlideListener(d.sink, controller, controller->getCurrentSlideIndex()));
    controller->addSlideShowListener(listener);
    d.showController.set(controller, uno::UNO_QUERY);
    d.showListener = listener;
    d.showModel = model;
  } catch (const uno::Exception&) {
    return;
  }
  // The first slide was up before the listener: it is told here.
  d.sink->ShowBegan();
  d.sink->NextSlide();
}

}  // namespace office
