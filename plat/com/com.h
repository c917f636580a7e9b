#pragma once
// In-process controls: objects created by ProgID, and the helper through
// which a control's worker threads raise events on the host's thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plat/base/export.h"

namespace plat::com {

// Base of every creatable control; hosts cast to the control's interface.
class BRV_EXPORT ComObject {
 public:
  virtual ~ComObject();  // defined in com.cpp: one vtable and typeinfo, plat_com's
};

using Factory = std::function<std::unique_ptr<ComObject>()>;

// A class compiled into the program (or registered by a loaded library).
BRV_EXPORT bool RegisterClass(const std::string& progId, Factory factory);
// A class served by a shared library that exports
//   extern "C" plat::com::ComObject* BrvCreateObject(const char* progId);
// The library is loaded on the first CreateObject.
BRV_EXPORT bool RegisterServer(const std::string& progId, const std::string& libraryName);
BRV_EXPORT void UnregisterClass(const std::string& progId);

enum class CreateStatus { Ok, NotRegistered, LibraryMissing, EntryMissing, Refused };

// Creates an object; null with the reason when it cannot be made.
BRV_EXPORT std::unique_ptr<ComObject> CreateObject(const std::string& progId, CreateStatus* status = nullptr);

template <class I>
std::unique_ptr<I> CreateObjectAs(const std::string& progId, CreateStatus* status = nullptr) {
  std::unique_ptr<ComObject> o = CreateObject(progId, status);
  if (I* p = dynamic_cast<I*>(o.get())) {
    o.release();
    return std::unique_ptr<I>(p);
  }
  if (o && status) *status = CreateStatus::Refused;
  return nullptr;
}

// The control's own window, made on the host's thread.  Worker threads
// Post closures or events to it; they run on the host's thread, in order.
// Once the window is gone, posts fail and queued closures are dropped.
class BRV_EXPORT EventWindow {
 public:
  EventWindow();
  ~EventWindow();
  EventWindow(const EventWindow&) = delete;
  EventWindow& operator=(const EventWindow&) = delete;

  uint32_t hWnd() const;
  // Any thread.
  bool Post(std::function<void()> fn);
  // Any thread: OnEvent (msg, wParam, lParam) runs on the host's thread.
  bool PostEvent(uint32_t msg, uintptr_t wParam, intptr_t lParam);
  std::function<void(uint32_t msg, uintptr_t wParam, intptr_t lParam)> OnEvent;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace plat::com
