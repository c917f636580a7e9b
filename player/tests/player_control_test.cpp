// The player control hosted in a test form by ProgID: its events in order
// on the UI thread, its properties, the control bar's drawn parts, the
// chapters, the speed and volume controls and the downloads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "plat/audio/audio.h"
#include "plat/base/ticks.h"
#include "plat/com/com.h"
#include "plat/msg/msg.h"
#include "plat/ui/app.h"
#include "player/chapters.h"
#include "player/media_panel.h"
#include "player/ocx_player_impl.h"
#include "player/panel_controls.h"
#include "in_process_player.h"
#include "real_recording.h"
#include "temp_dir.h"
#include "loopback_server.h"
#include "plat/ui/dialogs.h"
#include "player/password_dialog.h"
#include "web_server.h"

namespace {

using namespace zqplayer;

bool SoundServer() {
  std::string monitor;
  return plat::audio::DefaultSinkMonitor(monitor);
}
#define REQUIRE_SOUND() \
  if (!SoundServer()) GTEST_SKIP() << "no PulseAudio server"

bool PumpUntil(const std::function<bool()>& done, uint32_t ms) {
  const uint64_t until = plat::GetTickCount64() + ms;
  while (!done()) {
    if (plat::GetTickCount64() > until) return false;
    QApplication::processEvents();
    plat::PumpMessages();
    plat::Sleep(5);
  }
  QApplication::processEvents();
  return true;
}

struct Sink : _IocxPlayerEvents {
  std::vector<std::string> events;
  std::vector<int32_t> positions;
  std::vector<std::string> downloads;
  IocxPlayer* player = nullptr;
  bool offThread = false;
  std::thread::id ui = std::this_thread::get_id();
  void Note(const std::string& e) {
    if (std::this_thread::get_id() != ui) offThread = true;
    events.push_back(e);
    if (player) positions.push_back(player->GetPos());
  }
  void OnMenuClick(int32_t i) override { Note("menu " + std::to_string(i)); }
  void OnDownloadFinish(const std::string& d) override {
    Note("download");
    downloads.push_back(d);
  }
  void OnSeekFinish() override { Note("seek"); }
  void OnLoadingFinish() override { Note("loading"); }
  void OnDataFinish() override { Note("data"); }
  void OnCreateFinish() override { Note("create"); }
  void OnPlayStateChange(int32_t s) override { Note("state " + std::to_string(s)); }
  void OnLeaveFullScreen() override { Note("leave"); }
  size_t Index(const std::string& e) const {
    for (size_t i = 0; i < events.size(); ++i)
      if (events[i] == e) return i;
    return SIZE_MAX;
  }
};

// A form with the control on it, and a recording in a folder of its own.
class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    ASSERT_EQ(playertest::RegisterInProcess(), 1);
    ui::EnsureApplication();
    form = std::make_unique<QWidget>();
    form->resize(480, 360);
    player = plat::com::CreateObjectAs<IocxPlayer>(kPlayerProgId);
    ASSERT_TRUE(player);
    control = dynamic_cast<CocxPlayer*>(player.get());
    sink.player = player.get();
    player->Advise(&sink);
  }
  void TearDown() override {
    if (player) player->Unadvise(&sink);
    player.reset();
    form.reset();
  }
  std::string MakeMedia(int32_t durationMs = 2048, const std::string& name = "media.zq") {
    playertest::RecordingShape shape;
    shape.durationMs = durationMs;
    shape.keepPictures = false;
    playertest::Recording rec;
    EXPECT_TRUE(playertest::BuildRecording(shape, rec));
    return dir.Write(name, rec.bytes);
  }
  void Create() {
    ASSERT_TRUE(player->CreateControl(form.get(), 400, 300));
    form->show();
  }

  testsupport::TempDir dir;
  std::unique_ptr<QWidget> form;
  std::unique_ptr<IocxPlayer> player;
  CocxPlayer* control = nullptr;
  Sink sink;
};

TEST_F(ControlTest, PlaysFromSrcAndFiresOpenPlayPositionEndInOrderOnTheUiThread) {
  REQUIRE_SOUND();
  player->put_SRC(MakeMedia());
  Create();  // AutoStart -2: opens and plays
  ASSERT_TRUE(PumpUntil([&] { return sink.Index("state 3") != SIZE_MAX; }, 15000));
  const size_t create = sink.Index("create"), seek = sink.Index("seek"), play = sink.Index("state 1"),
               end = sink.Index("state 3");
  ASSERT_NE(create, SIZE_MAX);
  ASSERT_NE(seek, SIZE_MAX);
  ASSERT_NE(play, SIZE_MAX);
  EXPECT_LT(seek, play);
  EXPECT_LT(play, end);
  EXPECT_FALSE(sink.offThread);
  // The position moved forward while playing and ends at the duration.
  EXPECT_TRUE(PumpUntil([&] { return player->GetPos() == 2048; }, 3000)) << player->GetPos();
  EXPECT_EQ(player->GetDuration(), 2048);
  EXPECT_EQ(player->get_PlayState(), PS_END_OF_STREAM);
  EXPECT_EQ(control->panel()->barState(), 1);
  EXPECT_TRUE(PumpUntil([&] { return control->panel()->timeLabel()->text() == "0:00:02 / 0:00:02"; }, 1000))
      << control->panel()->timeLabel()->text();
  EXPECT_EQ(player->get_isReady(), 1);
}

TEST_F(ControlTest, AutoStartZeroOpensWithoutPlayingAndMinusOneOpensNothing) {
  player->put_SRC(MakeMedia());
  player->put_AutoStart(0);
  Create();
  PumpUntil([&] { return sink.Index("create") != SIZE_MAX; }, 3000);
  EXPECT_GE(control->engine().state(), kStateOpen);
  EXPECT_EQ(player->get_PlayState(), PS_STOP);
  EXPECT_EQ(player->GetDuration(), 2048);

  ControlTest::TearDown();
  SetUp();
  player->put_SRC(dir.File("media.zq"));
  player->put_AutoStart(-1);
  Create();
  EXPECT_EQ(control->engine().state(), kStateClosed);
  EXPECT_EQ(player->GetDuration(), 100);
}

TEST_F(ControlTest, PropertiesReadBackWhatWasSet) {
  struct Case {
    const char* name;
    std::function<int32_t(int32_t)> put;
    std::function<int32_t()> get;
    int32_t value, expect;
  } cases[] = {
      {"ShowCursor", [&](int32_t v) { return player->put_ShowCursor(v); }, [&] { return player->get_ShowCursor(); }, 0, 0},
      {"AutoStart", [&](int32_t v) { return player->put_AutoStart(v); }, [&] { return player->get_AutoStart(); }, 7, 7},
      {"ShowMenu", [&](int32_t v) { return player->put_ShowMenu(v); }, [&] { return player->get_ShowMenu(); }, 1, 1},
      {"uiMode", [&](int32_t v) { return player->put_uiMode(v); }, [&] { return player->get_uiMode(); }, 5, 5},
      {"ByteRange", [&](int32_t v) { return player->put_ByteRange(v); }, [&] { return player->get_ByteRange(); }, 5, 1},
      {"ByteRange0", [&](int32_t v) { return player->put_ByteRange(v); }, [&] { return player->get_ByteRange(); }, 0, 0},
      {"Speed", [&](int32_t v) { return player->put_Speed(v); }, [&] { return player->get_Speed(); }, 15, 15},
      {"RealCursor", [&](int32_t v) { return player->put_RealCursor(v); }, [&] { return player->get_RealCursor(); }, 0, 0},
      {"Noise", [&](int32_t v) { return player->put_Noise(static_cast<int16_t>(v)); }, [&] { return int32_t{player->get_Noise()}; }, -3, -3},
      {"Volume0", [&](int32_t v) { return player->put_Volume(static_cast<uint16_t>(v)); }, [&] { return int32_t{player->get_Volume()}; }, 0, 0},
      {"Volume1", [&](int32_t v) { return player->put_Volume(static_cast<uint16_t>(v)); }, [&] { return int32_t{player->get_Volume()}; }, 9, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.put(c.value), S_OK) << c.name;
    EXPECT_EQ(c.get(), c.expect) << c.name;
  }
  EXPECT_TRUE(control->engine().muted() == false);
  // Source names are write-only; SRC resets ShowMenu only with a name.
  player->put_ShowMenu(1);
  player->put_SRC("");
  EXPECT_EQ(player->get_ShowMenu(), 1);
  player->put_SRC("x.zq");
  EXPECT_EQ(player->get_ShowMenu(), 0);
  EXPECT_EQ(player->get_SRC(), "");
  EXPECT_EQ(control->engine().fileName(), "x.zq");
  EXPECT_EQ(player->GetDuration(), 100);
  EXPECT_EQ(player->SetZqpFile("/nowhere"), E_FAIL);  // no bar before the window
  EXPECT_EQ(player->LoadCursorFile(dir.File("missing.png")), E_INVALIDARG);
  EXPECT_EQ(player->LoadCursorFile(dir.Write("empty.png", "")), E_INVALIDARG);
  EXPECT_EQ(player->get_isReady(), 0);  // no window yet

  PropertyBag bag;
  player->Save(bag);
  EXPECT_EQ(bag["ShowCursor"], "0");
  EXPECT_EQ(bag["SRC"], "");
  auto other = plat::com::CreateObjectAs<IocxPlayer>(kPlayerProgIdVersion);
  ASSERT_TRUE(other);
  bag["SRC"] = "page.zq";
  other->Load(bag);
  EXPECT_EQ(other->get_ShowCursor(), 0);
  EXPECT_EQ(other->get_AutoStart(), 7);
  EXPECT_EQ(other->get_RealCursor(), 0);
  EXPECT_EQ(dynamic_cast<CocxPlayer*>(other.get())->engine().fileName(), "page.zq");
}

TEST_F(ControlTest, RegistersTheZqFileType) {
  std::ifstream f(dir.File("data") + "/mime/packages/brivanta-zq.xml");
  std::string xml((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_NE(xml.find("type=\"application/x-brivanta-zq\""), std::string::npos);
  EXPECT_NE(xml.find("<glob pattern=\"*.zq\"/>"), std::string::npos);
}

TEST(Chapters, MenuTextsPositionsAndEntities) {
  const std::vector<ChapterItem> items = ParseChapters(
      "<project><chapters>"
      "<item><title>Intro</title><pos>0</pos></item>"
      "<item><title>...Part A</title><pos>1000</pos></item>"
      "<item><title>...Part B &amp; C</title><pos>12abc</pos></item>"
      "<item><title>Lost</title><pos>-1</pos></item>"
      "<item><pos>5</pos></item>"
      "<item><title/><pos>60000</pos></item>"
      "<item><title>Summary &lt;end&gt;</title><pos>90000</pos></item>"
      "</chapters></project>");
  const std::vector<std::pair<std::string, int32_t>> expect = {
      {"1. Intro", 0}, {"    1.1 Part A", 1000}, {"    1.2 Part B & C", 12}, {"2. ", 60000}, {"3. Summary <end>", 90000}};
  ASSERT_EQ(items.size(), expect.size());
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].text, expect[i].first);
    EXPECT_EQ(items[i].pos, expect[i].second);
  }
  EXPECT_EQ(ChapterAt(items, 59999), 2);  // positions are not sorted: the last at or before wins
  EXPECT_EQ(ChapterAt(items, 60000), 3);
  EXPECT_EQ(ChapterAt({}, 5), -1);
  EXPECT_TRUE(ParseChapters("<not xml").empty());
}

TEST(Chapters, FileBesideTheMediaOrTheControlsOwn) {
  testsupport::TempDir dir;
  const std::string own = dir.Write("mine.xml", "<item/>");
  EXPECT_EQ(ChapterFileFor("http://h/a/b/media.zq", false, ""), "http://h/a/b/project.xml");
  EXPECT_EQ(ChapterFileFor("http://h/a/b/media.zq", true, dir.File("none.xml")), "http://h/a/b/project.zqp");
  EXPECT_EQ(ChapterFileFor("C:\\x\\m.zq", true, ""), "C:\\x\\project.zqp");
  EXPECT_EQ(ChapterFileFor("m.zq", true, ""), "project.zqp");
  EXPECT_EQ(ChapterFileFor("/x/m.zq", true, own), own);
  // Read whole, past the old 64 KiB cut.
  std::string big = "<p>" + std::string(70000, ' ') + "<item><title>Late</title><pos>7</pos></item></p>";
  const auto text = ReadChapterFile(dir.Write("big.xml", big));
  ASSERT_TRUE(text);
  ASSERT_EQ(ParseChapters(*text).size(), 1u);
  EXPECT_FALSE(ReadChapterFile(dir.File("missing.xml")));
}

TEST(DrawnControls, SpeedKnobAndItsClickAreInverse) {
  ui::EnsureApplication();
  for (int32_t s = 5; s <= 20; ++s) {
    const double p = CMediaVerticalSlider::PositionForSpeed(s);
    EXPECT_NEAR(CMediaVerticalSlider::SpeedAt(p), s / 10.0, 1e-9) << s;
  }
  EXPECT_EQ(CMediaVerticalSlider::PositionForSpeed(20), 0.0);
  EXPECT_EQ(CMediaVerticalSlider::PositionForSpeed(5), 1.0);
  EXPECT_EQ(CMediaVerticalSlider::PositionForSpeed(40), 0.0);
  EXPECT_EQ(ClockText(3720000), "1:02:00");
}

void Click(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
  const QPointF g = w->mapToGlobal(QPointF(p));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), g, b, b, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), g, b, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

TEST_F(ControlTest, BarDrawsItsPartsAndChaptersSeek) {
  REQUIRE_SOUND();
  const std::string media = MakeMedia(4096);
  dir.Write("project.zqp",
            "<project><item><title>One</title><pos>0</pos></item>"
            "<item><title>Two</title><pos>2048</pos></item></project>");
  player->put_SRC(media);
  player->put_AutoStart(0);
  Create();
  CMediaPanel* bar = control->panel();
  ASSERT_TRUE(bar->hasChapters());
  ASSERT_EQ(bar->chapters().size(), 2u);
  EXPECT_EQ(bar->counter()->text(), "1/2");
  EXPECT_EQ(bar->slider()->x(), 79);
  EXPECT_EQ(bar->slider()->width(), 400 - 79 - 222);
  EXPECT_EQ(bar->button(BT_VOLUME)->x(), 400 - 222);
  EXPECT_EQ(bar->timeLabel()->x(), 400 - 120);

  // The knob's key pixels at the start, the middle and the end.
  const int32_t sw = bar->slider()->width();
  struct KnobCase {
    int32_t t;
    int32_t x;
    QRgb colour;
  } knobs[] = {{0, 0, art::kKnobEnd}, {2048, (sw - 14) / 2, art::kKnob}, {4096, sw - 14, art::kKnobEnd}};
  for (const KnobCase& k : knobs) {
    bar->slider()->SetPosition(k.t, 4096);
    const QImage img = bar->slider()->grab().toImage();
    EXPECT_EQ(bar->slider()->KnobX(), k.x) << k.t;
    EXPECT_EQ(img.pixel(k.x + 7, 10), k.colour) << k.t;
    EXPECT_EQ(img.pixel(k.x + 15 < sw - 4 ? k.x + 15 : k.x - 2, 10), art::kTrack) << k.t;
  }

  // A chapter from the menu seeks there and plays.
  bar->ChapterMenu(10);
  QMenu* menu = bar->chapterMenu();
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[1]->text().toStdString(), "2. Two");
  menu->actions()[1]->trigger();
  EXPECT_GE(player->GetPos(), 2048);
  EXPECT_TRUE(PumpUntil([&] { return player->get_PlayState() == PS_PLAY; }, 3000));
  ASSERT_TRUE(PumpUntil([&] { return bar->counter()->text() == "2/2" && bar->button(BT_PREV)->state() == 1; }, 3000));
  EXPECT_EQ(bar->PrevChapterTime(), 0);
  EXPECT_EQ(bar->NextChapterTime(), -1);
  EXPECT_EQ(bar->button(BT_PREV)->state(), 1);
  EXPECT_EQ(bar->button(BT_NEXT)->state(), 0);
  // A disabled button never highlights; an enabled one does.
  bar->button(BT_NEXT)->HighlightByCursor(bar->button(BT_NEXT));
  EXPECT_EQ(bar->button(BT_NEXT)->state(), 0);
  bar->button(BT_PREV)->HighlightByCursor(bar->button(BT_PREV));
  EXPECT_EQ(bar->button(BT_PREV)->state(), 2);
  EXPECT_EQ(bar->button(BT_PREV)->grab().toImage().pixel(2, 2), art::kButton[2]);
  // The left zone of the picture goes to the previous chapter.
  Click(control, QPoint(20, 100));
  EXPECT_LT(player->GetPos(), 2048);
  // Pause from the bar, then Play resumes where it stands.
  Click(bar->button(BT_PAUSE), QPoint(5, 5));
  ASSERT_TRUE(PumpUntil([&] { return bar->barState() == 3; }, 3000));
  const int32_t held = player->GetPos();
  Click(bar->button(BT_PLAY), QPoint(5, 5));
  EXPECT_TRUE(PumpUntil([&] { return player->get_PlayState() == PS_PLAY; }, 3000));
  EXPECT_GE(player->GetPos(), held);
  player->Stop();
}

TEST_F(ControlTest, ChapterTitlesKeepTheirAmpersands) {
  dir.Write("project.zqp",
            "<project><item><title>Q &amp; A</title><pos>0</pos></item>"
            "<item><title>Tips &amp;&amp; tricks</title><pos>1024</pos></item></project>");
  player->put_SRC(MakeMedia());
  player->put_AutoStart(0);
  Create();
  CMediaPanel* bar = control->panel();
  ASSERT_TRUE(bar->hasChapters());
  bar->ChapterMenu(10);
  QMenu* menu = bar->chapterMenu();
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->actions().size(), 2);
  // What the menu shows: its text without the mnemonic signs.
  EXPECT_EQ(menu->actions()[0]->iconText().toStdString(), "1. Q & A");
  EXPECT_EQ(menu->actions()[1]->iconText().toStdString(), "2. Tips && tricks");
  menu->close();
}

TEST_F(ControlTest, WrongPasswordTextIsDarkOnLight) {
  playertest::RecordingShape shape;
  shape.password = "right";
  shape.keepPictures = false;
  playertest::Recording rec;
  ASSERT_TRUE(playertest::BuildRecording(shape, rec));
  player->put_SRC(dir.Write("locked.zq", rec.bytes));
  player->put_AutoStart(0);
  ui::SetDialogScript([](const ui::DialogRequest& r) {
    auto* dlg = dynamic_cast<CPasswordDlg*>(r.form);
    if (r.kind == ui::DialogKind::ModalForm && dlg) {
      dlg->edit()->SetText("wrong");
      dlg->ok()->click();
    }
    return ui::DialogAnswer{};
  });
  Create();
  ui::SetDialogScript(nullptr);
  ASSERT_EQ(control->engine().state(), kStateWrongPassword);
  const QImage img = control->grab().toImage();
  // The text's line across the middle: dark strokes beside light ground.
  int dark = 0, light = 0;
  for (int y = img.height() / 2 - 12; y < img.height() / 2 + 12; ++y)
    for (int x = 0; x < img.width(); ++x) {
      const int v = qGray(img.pixel(x, y));
      dark += v < 80;
      light += v > 200;
    }
  EXPECT_GT(dark, 100);
  EXPECT_GT(light, 100);
}

TEST_F(ControlTest, LiveStreamShowsItsTime) {
  REQUIRE_SOUND();
  playertest::RecordingShape shape;
  shape.durationMs = 4096;
  shape.keepPictures = false;
  playertest::Recording rec;
  ASSERT_TRUE(playertest::BuildRecording(shape, rec));
  const playertest::LiveStream live = playertest::AsLiveStream(rec);
  const std::string &header = live.header, &records = live.records;
  testsupport::LoopbackServer server;
  ASSERT_TRUE(server.Start([&](const testsupport::SeenRequest&, testsupport::ServerConnection& c) {
    if (!c.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + header)) return;
    // A second of records at a time, in real time.
    for (size_t at = 0; at < records.size() && !c.stopping(); at += records.size() / 4) {
      if (!c.Send(std::string_view(records).substr(at, records.size() / 4))) return;
      plat::Sleep(1000);
    }
  }));
  player->put_SRC(server.Url("/Brivanta.Live/lesson/media.zq"));
  Create();  // AutoStart -2: plays
  ASSERT_TRUE(PumpUntil([&] { return sink.Index("loading") != SIZE_MAX; }, 10000));
  // An open-ended stream: its time runs against the open-ended duration.
  const std::string end = " / " + ClockText(INT32_MAX);
  ASSERT_TRUE(PumpUntil(
      [&] {
        const std::string t = control->panel()->timeLabel()->text();
        return t.size() > end.size() && t.compare(t.size() - end.size(), end.size(), end) == 0 &&
               t.rfind("0:00:00 ", 0) != 0;
      },
      8000))
      << control->panel()->timeLabel()->text() << " at " << player->GetPos();
  player->Stop();
}

TEST_F(ControlTest, SpeedAndVolumeControls) {
  Create();
  CMediaVerticalSlider* rate = control->rateSlider();
  CMediaVerticalSlider* volume = control->volumeSlider();
  ASSERT_TRUE(rate && volume);
  EXPECT_EQ(rate->KnobY(), static_cast<int32_t>(60 * (1 - 5 / 15.0)));
  Click(rate, QPoint(10, 0));
  EXPECT_EQ(player->get_Speed(), 20);
  EXPECT_EQ(rate->KnobY(), 0);
  EXPECT_EQ(rate->grab().toImage().pixel(13, 5), art::kVKnob[1]);
  Click(rate, QPoint(10, 69));
  EXPECT_EQ(player->get_Speed(), 5);
  // Speed commands and the rate button's text.
  control->OnCommand(ID_SPEED_NORMAL);
  EXPECT_EQ(player->get_Speed(), 10);
  control->OnCommand(ID_SPEED_FASTER);
  EXPECT_EQ(player->get_Speed(), 20);
  control->OnCommand(ID_SPEED_NORMAL);
  control->OnCommand(ID_SPEED_SLOWER_FINE);
  EXPECT_EQ(player->get_Speed(), 8);
  control->OnCommand(ID_SPEED_FASTER_FINE);
  control->OnCommand(ID_SPEED_FASTER_FINE);
  EXPECT_EQ(control->panel()->button(BT_RATE)->text(), "1.2x");
  // A click where the knob is leaves the speed as it was.
  const int32_t y = rate->KnobY();
  Click(rate, QPoint(10, y));
  EXPECT_EQ(player->get_Speed(), 12);

  // The volume is the control's own stream's; creating it changed nothing.
  EXPECT_EQ(control->engine().streamVolume(), 65535u);
  EXPECT_EQ(volume->KnobY(), 0);
  Click(volume, QPoint(10, 30));  // the middle of the knob's travel
  EXPECT_NEAR(static_cast<double>(control->engine().streamVolume()), 65535 / 2.0, 1000);
  EXPECT_EQ(player->get_Volume(), 1);
  player->put_Volume(0);
  EXPECT_TRUE(control->engine().muted());

  // Commands not of the window go to the host.
  plat::PostMessage(control->hwnd(), plat::WM_COMMAND, 777, 0);
  ASSERT_TRUE(PumpUntil([&] { return sink.Index("menu 777") != SIZE_MAX; }, 2000));
}

TEST_F(ControlTest, DownloadsKeyedByUrlAndTheCursorPicture) {
  testsupport::TempDir site;
  ASSERT_EQ(::mkdir(site.File("a").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(site.File("b").c_str(), 0700), 0);
  site.Write("a/slides.bin", "first");
  site.Write("b/slides.bin", "second one");
  QImage pic(5, 7, QImage::Format_ARGB32);
  pic.fill(qRgb(10, 20, 30));
  ASSERT_TRUE(pic.save(QString::fromStdString(site.File("cur.png"))));
  testsupport::WebServer web;
  if (!web.Start(site.path())) GTEST_SKIP() << "no lighttpd";
  Create();

  player->DownloadFile(web.Url("/a/slides.bin"));
  player->DownloadFile(web.Url("/b/slides.bin?x=../../etc"));
  ASSERT_TRUE(PumpUntil([&] { return sink.downloads.size() == 2; }, 10000));
  ASSERT_NE(sink.downloads[0], sink.downloads[1]);
  std::map<std::string, std::string> got;
  for (const std::string& d : sink.downloads) {
    EXPECT_EQ(d.rfind(control->engine().cacheFolder() + "/", 0), 0u) << d;
    std::ifstream f(d);
    got[d] = std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(got.count(sink.downloads[0]) + got.count(sink.downloads[1]), 2u);
  std::set<std::string> bodies{got[sink.downloads[0]], got[sink.downloads[1]]};
  EXPECT_EQ(bodies, (std::set<std::string>{"first", "second one"}));
  EXPECT_EQ(player->get_DownloadProgress(), 100);
  // Cached: the event fires during the call.
  sink.downloads.clear();
  player->DownloadFile(web.Url("/a/slides.bin"));
  ASSERT_EQ(sink.downloads.size(), 1u);
  EXPECT_EQ(got[sink.downloads[0]], "first");
  // A failed transfer fires nothing and leaves nothing cached.
  player->DownloadFile(web.Url("/a/missing.bin"));
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(sink.downloads.size(), 1u);
  EXPECT_NE(DownloadName("http://h/x/").find("download"), std::string::npos);
  EXPECT_EQ(DownloadName("http://h/..").find('/'), std::string::npos);

  // The substitute cursor from a URL; a broken one changes nothing.
  player->put_Cursor(web.Url("/a/slides.bin"));
  player->put_Cursor(web.Url("/cur.png"));
  ASSERT_TRUE(PumpUntil([&] { return control->substituteCursor().width() == 5; }, 10000));
  EXPECT_EQ(control->substituteCursor().height(), 7);
  EXPECT_EQ(player->get_isReady(), 1);
  EXPECT_EQ(player->LoadCursorFile(site.File("a/slides.bin")), E_INVALIDARG);
  EXPECT_EQ(control->substituteCursor().width(), 5);
}

}  // namespace
