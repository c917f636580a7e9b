#include "plat/ui/form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <thread>

#include "plat/ui/app.h"
#include "plat/ui/controls.h"
#include "plat/ui/dialogs.h"
#include "plat/ui/timer_control.h"

namespace {

// Runs the Qt loop until done() or the time is up.
template <class F>
bool RunUntil(F done, int maxMs) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < maxMs) {
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return done();
}

class MsgForm : public ui::Form {
 public:
  MsgForm() : Form("frmProbe") {}
  std::vector<uintptr_t> seen;
  bool offThread = false;
  std::thread::id ui = std::this_thread::get_id();

 protected:
  intptr_t WindowProc(uint32_t msg, uintptr_t wp, intptr_t lp) override {
    if (msg == plat::WM_USER + 5) {
      if (std::this_thread::get_id() != ui) offThread = true;
      seen.push_back(wp);
      return 0;
    }
    return Form::WindowProc(msg, wp, lp);
  }
};

TEST(Form, WorkerPostsRunOnTheUiThreadInOrderThroughTheQtLoop) {
  MsgForm f;
  plat::WindowId w = f.hWnd();
  ASSERT_NE(w, 0u);
  std::thread worker([w] {
    for (uintptr_t i = 0; i < 500; ++i) plat::PostMessage(w, plat::WM_USER + 5, i, 0);
  });
  EXPECT_TRUE(RunUntil([&] { return f.seen.size() == 500; }, 5000));
  worker.join();
  for (size_t i = 0; i < f.seen.size(); ++i) ASSERT_EQ(f.seen[i], i);
  EXPECT_FALSE(f.offThread);
}

TEST(Form, TimerFiresAtItsInterval) {
  ui::Form f("frmTimer");
  ui::Timer tmr(&f, "tmrTick", 100, false);
  std::vector<qint64> at;
  QElapsedTimer clock;
  tmr.OnTimer = [&] {
    at.push_back(clock.elapsed());
    if (at.size() == 4) tmr.SetEnabled(false);
  };
  clock.start();
  tmr.SetEnabled(true);
  RunUntil([&] { return false; }, 650);
  ASSERT_EQ(at.size(), 4u);  // stopped after the fourth
  EXPECT_GE(at[0], 95);
  EXPECT_GE(at[3], 395);
  EXPECT_LT(at[3], 600);
  EXPECT_EQ(f.Control("tmrTick"), &tmr);
  EXPECT_EQ(ui::TypeName(&tmr), "Timer");
}

class Keeper : public ui::Form {
 public:
  Keeper() : Form("frmKeeper") {}
  bool refuse = true;
  int loads = 0;
  std::vector<ui::UnloadMode> asked;

 protected:
  void Form_Load() override { ++loads; }
  void Form_QueryUnload(bool& cancel, ui::UnloadMode mode) override {
    asked.push_back(mode);
    cancel = refuse;
  }
};

TEST(Form, UnloadWithCancelKeepsTheForm) {
  Keeper f;
  f.Show();
  EXPECT_EQ(f.loads, 1);
  ASSERT_EQ(ui::Forms().size(), 1u);
  EXPECT_FALSE(f.Unload());
  EXPECT_TRUE(f.IsLoaded());
  EXPECT_TRUE(f.isVisible());
  EXPECT_FALSE(f.close());  // the title bar's close asks the same handler
  EXPECT_TRUE(f.isVisible());
  ASSERT_EQ(f.asked.size(), 2u);
  EXPECT_EQ(f.asked[1], ui::UnloadMode::FormControlMenu);
  f.refuse = false;
  EXPECT_TRUE(f.Unload());
  EXPECT_FALSE(f.IsLoaded());
  EXPECT_FALSE(f.isVisible());
  EXPECT_TRUE(ui::Forms().empty());
  f.Show();  // loads again
  EXPECT_EQ(f.loads, 2);
  EXPECT_TRUE(f.Unload());
}

TEST(Form, ModalShowReturnsWhenTheScriptedUserAnswers) {
  ui::Form f("frmAsk");
  ui::CommandButton ok(&f, "cmdOK");
  bool pressed = false;
  ok.OnClick = [&] {
    pressed = true;
    f.Unload();
  };
  std::vector<std::string> seen;
  ui::SetDialogScript([&](const ui::DialogRequest& r) {
    if (r.kind == ui::DialogKind::ModalForm) {
      seen.push_back(r.form->Name());
      static_cast<QPushButton*>(r.form->Control("cmdOK"))->click();
    }
    return ui::DialogAnswer{};
  });
  f.Show(true);
  ui::SetDialogScript(nullptr);
  EXPECT_TRUE(pressed);
  EXPECT_FALSE(f.IsLoaded());
  EXPECT_EQ(seen, std::vector<std::string>{"frmAsk"});
}

TEST(Form, CaptionIsTheWindowTextOfItsId) {
  ui::Form f("frmBar");
  plat::WindowId w = f.hWnd();
  f.SetCaption("BrivantaWin");
  EXPECT_EQ(plat::FindWindow("", "BrivantaWin"), w);
  EXPECT_EQ(plat::SendMessage(w, plat::WM_USER + 99, 0, 0), 0);
}

TEST(Form, TwipsAreFifteenPerPixelAt96Dpi) {
  ui::EnsureApplication();
  EXPECT_EQ(ui::TwipsPerPixelX(), 15);
  ui::Form f("frmSize");
  f.MoveTw(1500, 3000, 5895, 735);
  EXPECT_EQ(f.width(), 393);
  EXPECT_EQ(f.height(), 49);
  EXPECT_EQ(f.WidthTw(), 5895);
}

TEST(Form, HandlerMayDeleteTheFormDuringItsModalShow) {
  auto* f = new ui::Form("frmGone");
  auto* ok = new ui::CommandButton(f, "cmdOK");
  bool destroyed = false;
  QObject::connect(f, &QObject::destroyed, [&] { destroyed = true; });
  ok->OnClick = [f] { delete f; };
  ui::SetDialogScript([](const ui::DialogRequest& r) {
    if (r.kind == ui::DialogKind::ModalForm) static_cast<QPushButton*>(r.form->Control("cmdOK"))->click();
    return ui::DialogAnswer{};
  });
  f->Show(true);  // returns without touching the freed form
  ui::SetDialogScript(nullptr);
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(ui::Forms().empty());
}

// A form as the designer left it: a timer off, a list of two sizes, an
// empty name and an unticked box; its load handler adds to all of them.
class Designed : public ui::Form {
 public:
  Designed()
      : Form("frmDesigned"),
        tmrPoll(this, "tmrPoll", 20, false),
        cmbSize(this, "cmbSize"),
        txtName(this, "txtName"),
        chkAll(this, "chkAll"),
        lStatus(this, "lStatus"),
        cmdGo(this, "cmdGo") {
    cmbSize.AddItem("640x480", 1);
    cmbSize.AddItem("800x600", 2);
    lStatus.SetCaption("Idle");
    tmrPoll.OnTimer = [this] { ++ticks; };
    txtName.OnChange = [this] { ++changes; };
    chkAll.OnClick = [this] { ++clicks; };
  }
  ui::Timer tmrPoll;
  ui::ComboBox cmbSize;
  ui::TextBox txtName;
  ui::CheckBox chkAll;
  ui::Label lStatus;
  ui::CommandButton cmdGo;
  int ticks = 0, changes = 0, clicks = 0;
  std::vector<std::string> seenOnLoad;

 protected:
  void Form_Load() override {
    seenOnLoad.push_back(std::to_string(cmbSize.ListCount()) + "|" + txtName.Text() + "|" +
                         std::to_string(chkAll.Value()) + "|" + lStatus.Caption() + "|" +
                         (cmdGo.isEnabled() ? "on" : "off") + "|" + (tmrPoll.Enabled() ? "run" : "off"));
    cmbSize.AddItem("1024x768", 3);
    tmrPoll.SetEnabled(true);
  }
};

TEST(Form, UnloadStopsTimersAndTheNextLoadStartsFromTheDesign) {
  ui::EnsureApplication();
  Designed f;
  f.Show();
  EXPECT_TRUE(RunUntil([&] { return f.ticks >= 2; }, 2000));
  // The user's and the code's changes of this session.
  f.txtName.SetText("typed");
  f.chkAll.SetValue(1);
  f.cmbSize.SetListIndex(2);
  f.lStatus.SetCaption("Busy");
  f.cmdGo.setEnabled(false);
  ASSERT_TRUE(f.Unload());
  const int ticksAtUnload = f.ticks;
  RunUntil([] { return false; }, 150);
  EXPECT_EQ(f.ticks, ticksAtUnload);  // an unloaded form's timer is still
  const int changes = f.changes, clicks = f.clicks;
  f.Show();
  ASSERT_EQ(f.seenOnLoad.size(), 2u);
  EXPECT_EQ(f.seenOnLoad[0], "2||0|Idle|on|off");
  EXPECT_EQ(f.seenOnLoad[1], f.seenOnLoad[0]);
  EXPECT_EQ(f.cmbSize.ListCount(), 3);  // the load handler's item once, not twice
  // Going back to the design runs no handlers.
  EXPECT_EQ(f.changes, changes);
  EXPECT_EQ(f.clicks, clicks);
  EXPECT_TRUE(RunUntil([&] { return f.ticks > ticksAtUnload; }, 2000));
  EXPECT_TRUE(f.Unload());
}

TEST(Form, UnloadEndsTheWindowAndItsTimers) {
  ui::EnsureApplication();
  MsgForm f;
  f.Show();
  plat::WindowId w = f.hWnd();
  ASSERT_NE(plat::SetTimer(w, 1, 10), 0u);
  ASSERT_TRUE(f.Unload());
  EXPECT_FALSE(plat::IsWindow(w));
  EXPECT_FALSE(plat::PostMessage(w, plat::WM_USER + 5, 1, 0));
  f.Show();
  EXPECT_NE(f.hWnd(), w);  // a fresh window for the new session
  EXPECT_TRUE(f.Unload());
}

}  // namespace
