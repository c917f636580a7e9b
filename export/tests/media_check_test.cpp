// What the export dialogs tell of a recording that fails the whole-file
// check, from the file itself.
#include "export/media_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>

#include "appbase/globals.h"
#include "core/format/media_format.h"
#include "fakes.h"
#include "plat/base/file_io.h"
#include "plat/ui/app.h"

namespace fs = std::filesystem;

namespace {

std::string HeaderBytes(uint64_t endOfData, int32_t indexCount, uint16_t version = zq::kVersion) {
  ZQ_Header h{};
  h.version = version;
  h.endOfData = endOfData;
  h.indexCount = indexCount;
  return std::string(reinterpret_cast<const char*>(&h), sizeof h);
}

std::string Sized(std::string header, uint16_t width, uint16_t height) {
  std::memcpy(&header[offsetof(ZQ_Header, width)], &width, 2);
  std::memcpy(&header[offsetof(ZQ_Header, height)], &height, 2);
  return header;
}

class MediaCheck : public testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureApplication();
    fakes::Install();
    path = (fs::temp_directory_path() / ("media-check-" + std::to_string(::getpid()) + ".qvm")).string();
    modGlobal::MediaFile = path;
  }
  void TearDown() override {
    fakes::Uninstall();
    fs::remove(path);
  }
  std::string path;
};

TEST_F(MediaCheck, EachDamageIsNamedFromTheFile) {
  const std::string records(6000, 'r');
  struct Case {
    const char* what;
    std::string bytes;
    int32_t verifies;
    zqexport::MediaDamage damage;
    const char* named;  // in the box's text
  } cases[] = {
      {"passes the check", HeaderBytes(4096 + 6000, 1) + records, 1, zqexport::MediaDamage::None, ""},
      {"not a recording", "GIF89a and so on", 0, zqexport::MediaDamage::Unreadable, "no readable header"},
      {"cut inside the header's fields", HeaderBytes(4096 + 6000, 1).substr(0, 40), 0,
       zqexport::MediaDamage::Unreadable, "no readable header"},
      {"cut inside the header's index", HeaderBytes(4096 + 6000, 1).substr(0, 2000), 0,
       zqexport::MediaDamage::IndexCut, "index"},
      {"another version", HeaderBytes(4096 + 6000, 1, 0x0700) + records, 0, zqexport::MediaDamage::Unreadable,
       "no readable header"},
      {"cut at half", HeaderBytes(4096 + 12000, 1) + records, 0, zqexport::MediaDamage::CutShort, "cut short"},
      // 210 entries: 10 of them behind the records, 200 bytes; 120 are there.
      {"cut inside the index", HeaderBytes(4096 + 6000, 210) + records + std::string(120, 'i'), 0,
       zqexport::MediaDamage::IndexCut, "index"},
      {"a picture of 8192 x 8192 in 10 KB", Sized(HeaderBytes(4096 + 6000, 0), 8192, 8192) + records, 1,
       zqexport::MediaDamage::PictureTooLarge, "claims a picture larger"},
      {"flipped bytes", HeaderBytes(4096 + 6000, 210) + records + std::string(200, 'i'), 0,
       zqexport::MediaDamage::RecordsBroken, "bytes were changed"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(plat::WriteFileAtomic(path, c.bytes));
    fakes::Lib().verifyMedia = c.verifies;
    EXPECT_EQ(zqexport::CheckMediaFile(path), c.damage) << c.what;
    const std::string text = zqexport::MediaDamageText(c.damage, path);
    if (c.damage == zqexport::MediaDamage::None) {
      EXPECT_EQ(text, "") << c.what;
      continue;
    }
    EXPECT_NE(text.find("\"" + path + "\""), std::string::npos) << c.what << ": " << text;
    EXPECT_NE(text.find(c.named), std::string::npos) << c.what << ": " << text;
    EXPECT_NE(text.find("Nothing was exported."), std::string::npos) << c.what << ": " << text;
  }
}

TEST_F(MediaCheck, AMissingFileIsNotARecording) {
  modGlobal::MediaFile = path + ".gone";
  fakes::Lib().verifyMedia = 0;
  EXPECT_EQ(zqexport::CheckMediaFile(modGlobal::MediaFile), zqexport::MediaDamage::Unreadable);
}

}  // namespace
