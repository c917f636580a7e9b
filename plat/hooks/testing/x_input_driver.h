#pragma once
// Test helpers for hook tests: XTest input, a window manager on a test
// display, and a test window that records what it receives.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hooktest {

// Presses and releases keys and buttons and moves the pointer through XTest.
class XInputDriver {
 public:
  explicit XInputDriver(const std::string& display);
  ~XInputDriver();
  XInputDriver(const XInputDriver&) = delete;
  XInputDriver& operator=(const XInputDriver&) = delete;
  bool ok() const { return conn_ != nullptr; }

  void Key(uint32_t keysym, bool down);
  void Tap(uint32_t keysym);
  void Button(int button, bool down);
  void Click(int button);
  void MoveTo(int x, int y);
  void Sync();

 private:
  uint8_t KeycodeOf(uint32_t keysym);
  void* conn_ = nullptr;
  uint32_t root_ = 0;
};

// "openbox" on the display; stopped on destruction.
class WindowManager {
 public:
  explicit WindowManager(const std::string& display);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  bool ok() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// A top-level window with a class and a title that records the keys and
// buttons it receives.
class TestWindow {
 public:
  struct Input {
    enum Kind { KeyDown, KeyUp, ButtonDown, ButtonUp } kind;
    uint32_t keysym = 0;  // keys
    int button = 0;       // buttons
  };

  TestWindow(const std::string& display, int x, int y, int w, int h, const std::string& title,
             const std::string& wmClass);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  bool ok() const { return window_ != 0; }
  uint32_t id() const { return window_; }

  // Gives the window the keyboard focus and waits until it has it.
  bool Focus();
  // Marks the window as in full-screen state, as a window manager does.
  void MarkFullScreen();
  // The window's top-left corner on the screen (a window manager may have
  // placed it elsewhere than asked).
  void Origin(int* x, int* y);
  // Reads what arrived so far.
  const std::vector<Input>& Received();
  // Waits up to ms for an input of the kind and key or button.
  bool WaitFor(Input::Kind kind, uint32_t keysymOrButton, int ms);
  int Count(Input::Kind kind, uint32_t keysymOrButton);
  void Clear() { received_.clear(); }

 private:
  void* conn_ = nullptr;
  uint32_t window_ = 0;
  std::vector<Input> received_;
  std::vector<uint32_t> syms_;
  int perCode_ = 0;
  uint8_t min_ = 0;
};

}  // namespace hooktest
