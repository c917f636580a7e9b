// The object model against a real Impress on the test's display: a
// presentation the test writes, its slides' titles, the selection, the show
// with its events, and the bridge's end.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

#include "plat/office/addin_pipe.h"
#include "plat/office/uno_office.h"
#include "plat/proc/process.h"
#include "temp_dir.h"

namespace {

// A zip archive of stored entries: all an ODF package needs.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string out, central;
  auto u16 = [](std::string& s, uint16_t v) { s.append({char(v & 0xFF), char(v >> 8)}); };
  auto u32 = [](std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
  };
  for (const auto& [name, data] : files) {
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), data.size());
    const uint32_t offset = out.size();
    u32(out, 0x04034b50), u16(out, 10), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0);
    u32(out, crc), u32(out, data.size()), u32(out, data.size()), u16(out, name.size()), u16(out, 0);
    out += name + data;
    u32(central, 0x02014b50), u16(central, 20), u16(central, 10), u16(central, 0), u16(central, 0);
    u16(central, 0), u16(central, 0), u32(central, crc), u32(central, data.size()), u32(central, data.size());
    u16(central, name.size()), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0);
    u32(central, 0), u32(central, offset);
    central += name;
  }
  const uint32_t at = out.size();
  out += central;
  u32(out, 0x06054b50), u16(out, 0), u16(out, 0), u16(out, files.size()), u16(out, files.size());
  u32(out, central.size()), u32(out, at), u16(out, 0);
  return out;
}

// One slide per title, in the title placeholder (a "title" frame with a
// presentation style; without one Impress reads a plain text box).  The
// last slide also has a plain text box at its top whose first run is set
// large by hand and its second small: a title that is no placeholder.
std::string Presentation(const std::vector<std::string>& titles) {
  std::string pages;
  for (size_t i = 0; i < titles.size(); ++i)
    pages += "<draw:page draw:name=\"page" + std::to_string(i + 1) +
             "\"><draw:frame presentation:class=\"title\" presentation:style-name=\"pr1\" draw:layer=\"layout\" "
             "svg:x=\"2cm\" svg:y=\"1cm\" svg:width=\"20cm\" "
             "svg:height=\"3cm\"><draw:text-box><text:p>" +
             titles[i] + "</text:p></draw:text-box></draw:frame>" +
             (i + 1 == titles.size()
                  ? "<draw:frame draw:layer=\"layout\" svg:x=\"2cm\" svg:y=\"0.5cm\" svg:width=\"20cm\" "
                    "svg:height=\"2cm\"><draw:text-box><text:p><text:span text:style-name=\"T1\">Overview</text:span>"
                    "<text:span text:style-name=\"T2\"> (draft)</text:span></text:p></draw:text-box></draw:frame>"
                  : "") +
             "</draw:page>";
  const std::string content =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
      "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
      "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
      "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
      "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\">"
      "<office:automatic-styles>"
      "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties fo:font-size=\"32pt\"/>"
      "</style:style><style:style style:name=\"T2\" style:family=\"text\">"
      "<style:text-properties fo:font-size=\"10pt\"/></style:style></office:automatic-styles>"
      "<office:body><office:presentation>" +
      pages + "</office:presentation></office:body></office:document-content>";
  const std::string manifest =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
      "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
      "<manifest:file-entry manifest:full-path=\"/\" "
      "manifest:media-type=\"application/vnd.oasis.opendocument.presentation\"/>"
      "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
      "</manifest:manifest>";
  return StoredZip({{"mimetype", "application/vnd.oasis.opendocument.presentation"},
                    {"META-INF/manifest.xml", manifest},
                    {"content.xml", content}});
}

// The events as the UI thread would get them: queued, run when pumped.
class Queue {
 public:
  office::Poster Poster() {
    return [this](std::function<void()> f) {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(f));
    };
  }
  void Pump() {
    for (;;) {
      std::function<void()> f;
      {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return;
        f = std::move(items_.front());
        items_.pop_front();
      }
      f();
    }
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> items_;
};

template <typename F>
bool Within(int ms, Queue& q, F done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    q.Pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  q.Pump();
  return done();
}

TEST(UnoOffice, DrivesImpressThroughTheBridge) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test display";
  testsupport::TempDir home;
  // Impress's profile of a fresh account, and a pipe of the test's own.
  ::setenv("HOME", home.path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", home.File(".config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
  const std::string file = home.Write("talk.odp", Presentation({"Intro", "Method", "Results"}));
  const std::string pipe = office::NewAddinPipeName();

  plat::Process impress;
  ASSERT_TRUE(impress.Start(office::ImpressCommandLine(pipe, {file}), {true, ""})) << impress.Error();
  Queue q;
  int begun = 0, slides = 0, ended = 0, gone = 0;
  office::Events ev;
  ev.SlideShowBegin = [&] { ++begun; };
  ev.SlideShowNextSlide = [&] { ++slides; };
  ev.SlideShowEnd = [&] { ++ended; };
  ev.Disconnected = [&] { ++gone; };
  std::string error;
  auto office = office::UnoOffice::ConnectWithin(
      pipe, ev, q.Poster(), 120000, [&] { return !impress.IsRunning(); }, &error);
  ASSERT_TRUE(office) << error;
  ASSERT_TRUE(Within(120000, q, [&] { return office->PresentationWindowReady(); }));

  EXPECT_GT(office::MajorVersion(office->Version()), 0);
  EXPECT_EQ(office->PresentationCount(), 1);
  EXPECT_EQ(office->FullName(), file);
  EXPECT_TRUE(office->Saved());
  ASSERT_EQ(office->SlideCount(), 3);
  EXPECT_EQ(office->SlideTitle(1), "Intro");
  EXPECT_EQ(office->SlideTitle(3), "Results");
  EXPECT_THROW(office->SlideTitle(4), office::Error);
  EXPECT_EQ(office->SelectedSlides(), std::vector<int>{1});
  EXPECT_GT(office->SlideWidth(), office->SlideHeight());
  // The title's text frame, where the slide has it, in points.
  const std::vector<office::SlideText> texts = office->SlideTexts(1);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Intro");
  EXPECT_NEAR(texts[0].top, 28.35, 1.0);  // 1 cm
  EXPECT_GT(texts[0].fontSize, 20);
  // A plain text box: the size is its first run's, set by hand.
  const std::vector<office::SlideText> last = office->SlideTexts(3);
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[1].text, "Overview (draft)");
  EXPECT_NEAR(last[1].fontSize, 32, 0.5);

  // The show from slide 2: begun, its first slide told, each move told.
  EXPECT_THROW(office->CurrentShowPosition(), office::Error);
  office->RunSlideShow(2);
  ASSERT_TRUE(Within(30000, q, [&] {
    office->WatchSlideShows();
    return begun == 1 && slides == 1;
  }));
  EXPECT_TRUE(office->SlideShowRunning());
  EXPECT_EQ(office->CurrentShowPosition(), 2);
  EXPECT_EQ(office->CurrentShowSlide(), 2);
  office->GotoSlide(3);
  ASSERT_TRUE(Within(30000, q, [&] { return slides == 2; }));
  EXPECT_EQ(office->CurrentShowPosition(), 3);
  EXPECT_EQ(office->CurrentShowSlide(), 3);
  office->SetPenPointer(true);
  EXPECT_TRUE(office->PenPointer());
  office->SetPenColor(0x00FF00);
  EXPECT_EQ(office->PenColor(), 0x00FF00u);
  EXPECT_THROW(office->GotoSlide(9), office::Error);
  office->ExitSlideShow();
  ASSERT_TRUE(Within(30000, q, [&] {
    office->WatchSlideShows();
    return ended == 1;
  }));
  EXPECT_EQ(begun, 1);

  // Impress's end is the bridge's end.
  office->TerminateHost();
  EXPECT_TRUE(Within(60000, q, [&] { return gone == 1; }));
  EXPECT_TRUE(impress.Wait(30000));
}

}  // namespace
