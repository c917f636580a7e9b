#pragma once
// A host of the upload controls for tests: a settings folder of its own,
// the controls created by ProgID, events counted with the thread they came
// on, messages pumped while it waits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "plat/base/ticks.h"
#include "plat/msg/msg.h"
#include "plat/settings/settings_store.h"
#include "temp_dir.h"
#include "uploadctl/norv_iface.h"

namespace norvtest {

struct Events : uploadctl::InorvEvents {
  int putFile = 0, folder = 0, version = 0, post = 0;
  bool offThread = false;
  std::thread::id host = std::this_thread::get_id();
  void Note() { offThread |= std::this_thread::get_id() != host; }
  void OnPutFileFinished() override { ++putFile, Note(); }
  void OnGetFolderFinished() override { ++folder, Note(); }
  void OnGetVersionFinished() override { ++version, Note(); }
  void OnPostFinished() override { ++post, Note(); }
};

// Pumps until pred holds (true) or 20 s pass (false).
inline bool PumpUntil(const std::function<bool()>& pred) {
  const uint64_t end = plat::GetTickCount64() + 20000;
  while (!pred()) {
    if (plat::GetTickCount64() > end) return false;
    plat::PumpMessages();
    plat::Sleep(1);
  }
  return true;
}

// Settings live in a folder of the test's own.
class IsolatedSettings {
 public:
  IsolatedSettings() { ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1); }
  testsupport::TempDir dir;
};

template <class I>
std::unique_ptr<I> MakeControl(const char* progId, const char* library) {
  plat::com::RegisterServer(progId, library);
  plat::com::CreateStatus st;
  auto c = plat::com::CreateObjectAs<I>(progId, &st);
  EXPECT_NE(c, nullptr) << static_cast<int>(st);
  return c;
}

}  // namespace norvtest
