#pragma once
// What the upload dialogs' tests start from: the user's folders in a fresh
// temporary place, message boxes answered by script and kept, the link box
// noted, and a project made from the shipped default project file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "appbase/globals.h"
#include "appbase/msg_box.h"
#include "appbase/project_file.h"
#include "plat/base/file_io.h"
#include "plat/base/ticks.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "plat/ui/form.h"
#include "temp_dir.h"
#include "tests/support/ui_pump.h"

namespace uploadtest {

using testsupport::PumpUntil;

inline std::string ReadAll(const std::string& p) {
  std::string s;
  plat::ReadWholeFile(p, s);
  return s;
}

class DialogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", config.path().c_str(), 1);
    ui::EnsureApplication();
    ui::SetDialogScript([this](const ui::DialogRequest& r) {
      ui::DialogAnswer a;
      if (r.kind == ui::DialogKind::ModalForm) {
        links.push_back(modMsgBox::LinkMsgLink);
        if (onLinkShown) onLinkShown();
        r.form->Unload();
        return a;
      }
      messages.push_back(r.text);
      a.result = answer;
      return a;
    });
  }
  void TearDown() override { ui::SetDialogScript(nullptr); }

  // project.zqp of the project folder, from the shipped default with the
  // given title, loaded as the current project; its text.
  std::string MakeProject(const std::string& title) {
    std::string zqp;
    EXPECT_TRUE(plat::ReadWholeFile(std::string(BRV_SOURCE_DIR) + "/data/default.zqp", zqp));
    const std::string zqpPath = project.Write("project.zqp", zqp);
    modGlobal::ProjectFolder = project.path();
    EXPECT_TRUE(modGlobal::CurrentProject().Load(zqpPath));
    modGlobal::CurrentProject().title = title;
    return zqp;
  }

  std::string Messages() const {
    std::string s;
    for (auto& m : messages) s += "[" + m + "] ";
    return s;
  }

  testsupport::TempDir config, project;
  std::string media;
  std::vector<std::string> messages, links;
  int answer = ui::vbOK;
  // Runs while the link box is up, before it closes.
  std::function<void()> onLinkShown;
};

}  // namespace uploadtest
