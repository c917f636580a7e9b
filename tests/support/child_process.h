#pragma once
// Two-process tests: a test program runs a copy of itself in "child mode".
// A child routine is registered by name with TEST_CHILD; the parent starts it
// with RunChild / StartChild and reads what it printed on stdout.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

using ChildMain = std::function<int(const std::vector<std::string>& args)>;

// Registers a routine; returns true so it can initialise a static.
bool RegisterChild(const std::string& name, ChildMain fn);

// Runs a registered routine if argv asks for one ("--child NAME args...").
// Returns -1 when argv is not a child invocation.
int DispatchChild(int argc, char** argv);

class Child {
 public:
  Child() = default;
  ~Child();
  Child(Child&& o) noexcept;
  Child& operator=(Child&& o) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Start(const std::string& name, const std::vector<std::string>& args = {});
  // Waits for the end, collects stdout; returns the exit code (-1 on failure).
  int Wait(std::string* out = nullptr);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int outFd_ = -1;
};

// Starts the routine, waits for it and returns its exit code; stdout in *out.
int RunChild(const std::string& name, const std::vector<std::string>& args = {}, std::string* out = nullptr);

}  // namespace testsupport

#define TEST_CHILD(name)                                                                  \
  static int name##_child_main(const std::vector<std::string>& args);                   \
  static const bool name##_child_registered = ::testsupport::RegisterChild(#name, name##_child_main); \
  static int name##_child_main([[maybe_unused]] const std::vector<std::string>& args)
