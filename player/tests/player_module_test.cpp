// The two player libraries as hosts load them: entry points bound by name,
// the control created by ProgID and seen through its interfaces only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "plat/base/dynlib.h"
#include "plat/com/com.h"
#include "plat/ui/app.h"
#include "player/bv_player.h"
#include "player/ocx_player.h"
#include "temp_dir.h"

namespace {

using namespace zqplayer;
using CreateFn = plat::com::ComObject* (*)(const char*);
using RegisterFn = int32_t (*)();

struct Case {
  const char* name;
  const char* library;
  bool playsSeries;  // the bvplayer build's extra interface
};

class PlayerModule : public ::testing::TestWithParam<Case> {};

TEST_P(PlayerModule, RegistersItselfAndServesBothProgIdsThroughTheInterfaces) {
  testsupport::TempDir dir;
  setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
  ui::EnsureApplication();
  plat::DynLib lib;
  ASSERT_EQ(lib.Load(GetParam().library), plat::BindStatus::Ok) << lib.LastError();
  RegisterFn reg = nullptr, unreg = nullptr;
  CreateFn create = nullptr;
  ASSERT_EQ(lib.Bind("DllRegisterServer", reg), plat::BindStatus::Ok);
  ASSERT_EQ(lib.Bind("DllUnregisterServer", unreg), plat::BindStatus::Ok);
  ASSERT_EQ(lib.Bind("BrvCreateObject", create), plat::BindStatus::Ok);
  EXPECT_EQ(create("Player.other"), nullptr);

  ASSERT_EQ(reg(), 1);
  for (const char* id : {kPlayerProgId, kPlayerProgIdVersion}) {
    plat::com::CreateStatus st;
    auto player = plat::com::CreateObjectAs<IocxPlayer>(id, &st);
    ASSERT_NE(player, nullptr) << id << " " << static_cast<int>(st);
    EXPECT_EQ(player->get_AutoStart(), -2) << id;
    EXPECT_EQ(dynamic_cast<IbvPlayList*>(player.get()) != nullptr, GetParam().playsSeries) << id;
  }

  EXPECT_EQ(unreg(), 1);
  plat::com::CreateStatus st;
  EXPECT_EQ(plat::com::CreateObject(kPlayerProgId, &st), nullptr);
  EXPECT_EQ(st, plat::com::CreateStatus::NotRegistered);
  EXPECT_EQ(plat::com::CreateObject(kPlayerProgIdVersion, &st), nullptr);
  EXPECT_EQ(st, plat::com::CreateStatus::NotRegistered);
}

INSTANTIATE_TEST_SUITE_P(Builds, PlayerModule,
                         ::testing::Values(Case{"zqplayer6", ZQPLAYER6_LIBRARY, false},
                                           Case{"bvplayer", BVPLAYER_LIBRARY, true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
