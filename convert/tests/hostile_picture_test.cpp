// A small recording whose header and index claim a 65535 x 65535 picture:
// every export refuses it with its failure value instead of sizing buffers
// from the claim.  One whose cursor pictures claim that size is exported
// without its cursor.  Each export runs in a child whose address space is capped
// at 1 GB, and whose failed allocations end it, so that an attempt to
// allocate for the claim shows even where the export would catch it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

#include "child_process.h"
#include "convert/optimize_exports.h"
#include "convert/swf_exports.h"
#include "convert/wmv_exports.h"
#include "core/format/media_format.h"
#include "core/format/record_reader.h"
#include "export_job.h"
#include "recording_fixture.h"
#include "resident_memory.h"
#include "temp_dir.h"

namespace {

using namespace convtest;
namespace fs = std::filesystem;

constexpr int kAllocationFailed = 3;

// A small healthy recording written to path; its bytes.
bool WriteSmallRecording(const std::string& path, std::string& bytes) {
  RecordingShape shape;
  shape.width = 64;
  shape.height = 48;
  shape.durationMs = 1000;
  shape.camera = false;
  shape.keyEveryMs = 500;
  if (!WriteRecording(path, shape)) return false;
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  bytes = ss.str();
  return true;
}

// The recording as written, then its picture sizes patched to 65535.
bool WriteHugeClaim(const std::string& path) {
  std::string bytes;
  if (!WriteSmallRecording(path, bytes)) return false;
  if (bytes.size() < zq::kHeaderSize) return false;
  ZQ_Header h;
  std::memcpy(&h, bytes.data(), sizeof h);
  h.width = h.height = 65535;
  for (int i = 0; i < h.indexCount && i < zq::kHeaderIndexEntries; ++i) h.index[i].width = h.index[i].height = 65535;
  std::memcpy(bytes.data(), &h, sizeof h);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return true;
}

// The recording as written, then the size of every cursor picture patched
// to 65535 x 65535 (a few kilobytes of pixels standing for 12 GB).
bool WriteHugeCursor(const std::string& path) {
  std::string bytes;
  if (!WriteSmallRecording(path, bytes)) return false;
  zq::RecordReader r(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), zq::kHeaderSize);
  int patched = 0;
  for (zq::RecordInfo info; r.Next(info);) {
    if (info.tag != CURSOR_PIC || info.length < zq::kRecordHeadSize + sizeof(CursorPicInfo)) continue;
    const uint16_t huge = 65535;
    std::memcpy(&bytes[info.offset + zq::kRecordHeadSize + 6], &huge, 2);
    std::memcpy(&bytes[info.offset + zq::kRecordHeadSize + 8], &huge, 2);
    ++patched;
  }
  if (patched == 0) return false;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return true;
}

TEST_CHILD(huge_claim_export) {
  if (args.size() != 4) return 2;
  const std::string& which = args[0];
  const std::string& media = args[1];
  const std::string& dir = args[2];
  const int32_t expected = std::atoi(args[3].c_str());
  if (!testsupport::LimitAddressSpace(1ull << 30)) return 2;
  std::set_new_handler([] {
    std::fputs("an allocation failed\n", stdout);
    std::fflush(stdout);
    ::_exit(kAllocationFailed);
  });
  int32_t end = 0;
  if (which == "mp4") {
    const int32_t w = 64, h = 48, profile = 2;
    if (zq2mp4(media.c_str(), dir.c_str(), dir.c_str(), "", &w, &h, &profile, 1, 0) != 1) return 0;
    end = PollUntilEnd(getZq2mp4Status).back();
  } else if (which == "wmv") {
    if (Zq2WMV(media.c_str(), dir.c_str(), (dir + "/movie.wmv").c_str(), 1) != 1) return 0;
    end = PollUntilEnd(Zq2WMVTime).back();
  } else if (which == "swf") {
    if (Zq2Swf(media.c_str(), (dir + "/movie.swf").c_str(), (dir + "/none.bmp").c_str()) != 1) return 0;
    end = PollUntilEnd(Zq2SwfFrameTime).back();
  } else {
    return 2;
  }
  std::printf("end=%d\n", end);
  return end == expected ? 0 : 1;
}

TEST(HostilePicture, EveryExportRefusesAPictureTheFileCannotHold) {
  testsupport::TempDir dir;
  const std::string media = dir.File("huge.zq");
  ASSERT_TRUE(WriteHugeClaim(media));
  EXPECT_LT(fs::file_size(media), 64u * 1024);  // a few kilobytes claiming 12 GB of picture
  fs::create_directories(dir.File("icons"));
  ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -f lavfi -i color=c=0x00FF00:s=8x8 -frames:v 1 '" +
                         dir.File("icons/cursor.gif") + "'")
                            .c_str()),
            0);
  for (const char* which : {"mp4", "wmv", "swf"}) {
    std::string out;
    const int code = testsupport::RunChild("huge_claim_export",
                                           {which, media, dir.path(), std::to_string(convert::kJobFailed)}, &out);
    EXPECT_EQ(code, 0) << which << ": " << out;
  }
}

TEST(HostilePicture, ACursorPictureTheRecordCannotHoldIsLeftOut) {
  testsupport::TempDir dir;
  const std::string media = dir.File("cursor.zq");
  ASSERT_TRUE(WriteHugeCursor(media));
  EXPECT_LT(fs::file_size(media), 256u * 1024);
  fs::create_directories(dir.File("icons"));
  ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -f lavfi -i color=c=0x00FF00:s=8x8 -frames:v 1 '" +
                         dir.File("icons/cursor.gif") + "'")
                            .c_str()),
            0);
  for (const char* which : {"mp4", "wmv"}) {
    std::string out;
    const int code = testsupport::RunChild("huge_claim_export",
                                           {which, media, dir.path(), std::to_string(convert::kJobEnded)}, &out);
    EXPECT_EQ(code, 0) << which << ": " << out;
  }
}

}  // namespace
