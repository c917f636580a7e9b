#include "plat/com/com.h"

#include <deque>
#include <map>
#include <mutex>

#include "plat/base/dynlib.h"
#include "plat/msg/msg.h"

namespace plat::com {
namespace {

struct Entry {
  Factory factory;
  std::string library;
  std::shared_ptr<DynLib> lib;  // kept loaded while objects may live
};

struct Registry {
  std::mutex mu;
  std::map<std::string, Entry> classes;
};

Registry& Reg() {
  static Registry* r = new Registry;  // objects may outlive static destruction
  return *r;
}

using CreateFn = ComObject* (*)(const char*);

constexpr uint32_t kRunClosure = WM_APP + 0x3C01;

}  // namespace

ComObject::~ComObject() = default;

bool RegisterClass(const std::string& progId, Factory factory) {
  if (progId.empty() || !factory) return false;
  std::lock_guard<std::mutex> lk(Reg().mu);
  Reg().classes[progId] = Entry{std::move(factory), {}, nullptr};
  return true;
}

bool RegisterServer(const std::string& progId, const std::string& libraryName) {
  if (progId.empty() || libraryName.empty()) return false;
  std::lock_guard<std::mutex> lk(Reg().mu);
  Reg().classes[progId] = Entry{nullptr, libraryName, nullptr};
  return true;
}

void UnregisterClass(const std::string& progId) {
  std::lock_guard<std::mutex> lk(Reg().mu);
  Reg().classes.erase(progId);
}

std::unique_ptr<ComObject> CreateObject(const std::string& progId, CreateStatus* status) {
  auto set = [&](CreateStatus s) {
    if (status) *status = s;
  };
  Factory factory;
  std::shared_ptr<DynLib> lib;
  {
    std::lock_guard<std::mutex> lk(Reg().mu);
    auto it = Reg().classes.find(progId);
    if (it == Reg().classes.end()) {
      set(CreateStatus::NotRegistered);
      return nullptr;
    }
    factory = it->second.factory;
    if (!factory) {
      if (!it->second.lib) {
        auto l = std::make_shared<DynLib>();
        if (l->Load(it->second.library) != BindStatus::Ok) {
          set(CreateStatus::LibraryMissing);
          return nullptr;
        }
        it->second.lib = l;
      }
      lib = it->second.lib;
    }
  }
  std::unique_ptr<ComObject> obj;
  if (factory) {
    obj = factory();
  } else {
    CreateFn create = nullptr;
    if (lib->Bind("BrvCreateObject", create) != BindStatus::Ok) {
      set(CreateStatus::EntryMissing);
      return nullptr;
    }
    obj.reset(create(progId.c_str()));
  }
  set(obj ? CreateStatus::Ok : CreateStatus::Refused);
  return obj;
}

struct EventWindow::Shared {
  std::mutex mu;
  std::deque<std::function<void()>> closures;
  WindowId hwnd = 0;
};

EventWindow::EventWindow() : shared_(std::make_shared<Shared>()) {
  std::weak_ptr<Shared> weak = shared_;
  shared_->hwnd = CreateWindow("BrivantaControlEvents", "", [this, weak](WindowId h, uint32_t msg, uintptr_t wp, intptr_t lp) -> intptr_t {
    auto s = weak.lock();
    if (!s) return 0;
    if (msg == kRunClosure) {
      std::function<void()> fn;
      {
        std::lock_guard<std::mutex> lk(s->mu);
        if (s->closures.empty()) return 0;
        fn = std::move(s->closures.front());
        s->closures.pop_front();
      }
      if (fn) fn();
      return 0;
    }
    if (msg >= WM_USER && msg != kRunClosure) {
      if (OnEvent) OnEvent(msg, wp, lp);
      return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
  });
}

EventWindow::~EventWindow() {
  WindowId h;
  {
    std::lock_guard<std::mutex> lk(shared_->mu);
    h = shared_->hwnd;
    shared_->hwnd = 0;
    shared_->closures.clear();
  }
  DestroyWindow(h);
}

uint32_t EventWindow::hWnd() const { return shared_->hwnd; }

bool EventWindow::Post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lk(shared_->mu);
  if (shared_->hwnd == 0) return false;
  // Queued and posted under one lock, so closures run in posting order.
  if (!PostMessage(shared_->hwnd, kRunClosure, 0, 0)) return false;
  shared_->closures.push_back(std::move(fn));
  return true;
}

bool EventWindow::PostEvent(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (msg < WM_USER || msg == kRunClosure) return false;
  return PostMessage(hWnd(), msg, wParam, lParam);
}

}  // namespace plat::com
