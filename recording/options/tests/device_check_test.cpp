// The device check's retry with the audio device alone, and the probe that
// the recording volume really follows, over libraries that misbehave.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "appbase/bindings/core_library.h"
#include "appbase/config.h"
#include "qt_app.h"
#include "recording/options/frmConfig.h"

namespace {

struct FakeCheck {
  static inline std::vector<int> results;
  static inline std::vector<std::string> calls;
  static int32_t Check(uint32_t, int32_t, int32_t, char* names) {
    calls.push_back("check");
    std::memcpy(names, "Mic;Line", 9);
    int r = results.empty() ? -1 : results.front();
    if (!results.empty()) results.erase(results.begin());
    return r;
  }
  static int32_t Reset() {
    calls.push_back("reset");
    return 1;
  }
  static int32_t SetAudio(const char* name) {
    calls.push_back(std::string("audio ") + name);
    return 1;
  }
};

struct CoreOverride {
  bindings::CoreLibrary api;
  CoreOverride() {
    api.CheckAVDevice = FakeCheck::Check;
    api.zqResetAVDevice = FakeCheck::Reset;
    api.zqSetAudioDevice = FakeCheck::SetAudio;
    FakeCheck::calls.clear();
    bindings::OverrideCoreLib(&api);
  }
  ~CoreOverride() { bindings::OverrideCoreLib(nullptr); }
};

TEST(CheckAndResetAVDevice, RetriesOnceWithTheAudioDeviceAlone) {
  struct Case {
    std::vector<int> results;
    int mode;
    std::vector<std::string> calls;
  } cases[] = {
      {{3}, 3, {"check"}},
      {{0}, 0, {"check"}},  // only -1 is retried
      {{-1, 1}, 1, {"check", "reset", "audio Mic A", "check"}},
      {{-1, -1}, -1, {"check", "reset", "audio Mic A", "check"}},
  };
  for (const Case& c : cases) {
    CoreOverride core;
    FakeCheck::results = c.results;
    std::string names(1024, ' ');
    EXPECT_EQ(modConfig::CheckAndResetAVDevice(7, 160, 120, names, "Mic A"), c.mode);
    EXPECT_EQ(FakeCheck::calls, c.calls);
    EXPECT_EQ(names, "Mic;Line");
  }
}

TEST(CheckAndResetAVDevice, MissingLibraryGivesMinusOne) {
  bindings::CoreLibrary empty;
  bindings::OverrideCoreLib(&empty);
  std::string names(1024, ' ');
  EXPECT_EQ(modConfig::CheckAndResetAVDevice(0, 160, 120, names, "x"), -1);
  bindings::OverrideCoreLib(nullptr);
}

struct FakeMixer {
  static inline int volume = 0;
  static inline int offset = 0;  // what the mixer reports beside what was set
  static inline std::vector<int> sets;
  static int32_t Get() { return volume + offset; }
  static int32_t Set(int32_t v) {
    sets.push_back(v);
    volume = v;
    return 1;
  }
};

TEST(TestVolumeControl, ProbesOneStepAndRestores) {
  bindings::CoreLibrary api;
  api.GetVolumeScale = FakeMixer::Get;
  api.SetVolumeScale = FakeMixer::Set;
  bindings::OverrideCoreLib(&api);
  TestApp();
  recorder::frmConfig form(appbase::ProjectSession::Program());
  struct Case {
    int level, offset;
    bool follows;
    std::vector<int> sets;
    int after;
  } cases[] = {
      {4, 0, true, {5, 4}, 4},
      {10, 0, true, {9, 10}, 10},  // the top is probed one step down
      {4, 1, false, {5}, 5},       // a mixer that reports another value: left at the probe
  };
  for (const Case& c : cases) {
    FakeMixer::volume = c.level;
    FakeMixer::offset = c.offset;
    FakeMixer::sets.clear();
    bool result = !c.follows;
    form.TestVolumeControl(c.level, result);
    EXPECT_EQ(result, c.follows) << c.level;
    EXPECT_EQ(FakeMixer::sets, c.sets) << c.level;
    EXPECT_EQ(FakeMixer::volume, c.after) << c.level;
  }
  bindings::OverrideCoreLib(nullptr);
}

}  // namespace
