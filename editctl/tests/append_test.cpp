// The append: merged headers, index overflow, empty inputs, failures and
// the finish event.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "child_process.h"
#include "core/format/media_exports.h"
#include "editor_host.h"
#include "media_builder.h"
#include "media_walk.h"
#include "temp_dir.h"

namespace {

using namespace edtest;
namespace fs = std::filesystem;

TEST(Append, IndexEntriesPastTwoHundredFollowTheDelimiter) {
  struct Case {
    int first, second;
  } cases[] = {{120, 60}, {150, 100}};
  Host host;
  for (const Case& k : cases) {
    testsupport::TempDir dir;
    zqtest::RecordingLayout sa, sb;
    sa.keyFrames = k.first;
    sb.keyFrames = k.second;
    sb.cameraCode = zq::kCamera320;
    const std::string a = dir.File("a.zq"), b = dir.File("b.zq"), o = dir.File("o.zq");
    ASSERT_TRUE(zqtest::Recording(sa).WriteTo(a));
    ASSERT_TRUE(zqtest::Recording(sb).WriteTo(b));
    ASSERT_TRUE(host.RunAppend(a, b, o));
    const std::string out = zqtest::ReadFileBytes(o), fa = zqtest::ReadFileBytes(a), fb = zqtest::ReadFileBytes(b);
    EXPECT_EQ(zqtest::FirstBrokenRule(out), "") << k.first;
    EXPECT_EQ(verifyWholeZqFile(o.c_str()), 1);
    const ZQ_Header& h = HeaderOf(out);
    const uint32_t t1 = HeaderOf(fa).durationMs;
    const uint64_t d1 = HeaderOf(fa).endOfData - 4101;
    EXPECT_EQ(h.indexCount, k.first + k.second);
    EXPECT_EQ(out.size() - h.endOfData, static_cast<size_t>(std::max(0, k.first + k.second - 200)) * 20);
    EXPECT_EQ(h.durationMs, t1 + HeaderOf(fb).durationMs);
    EXPECT_EQ(h.attributes & 7, zq::kCamera320);
    const auto entries = Entries(out), second = Entries(fb);
    for (int i = 0; i < k.second; ++i) {
      EXPECT_EQ(entries[k.first + i].timeMs, second[i].timeMs + t1);
      EXPECT_EQ(entries[k.first + i].offset, second[i].offset + d1);
    }
    // The second file's records, re-timed, follow the first's bytes.
    EXPECT_EQ(out.substr(4096, d1), fa.substr(4096, d1));
  }
}

TEST(Append, EmptyProjectsAndEmptySecondFiles) {
  testsupport::TempDir dir;
  const std::string empty = dir.File("empty.zq"), rec = dir.File("rec.zq"), bare = dir.File("bare.zq");
  ASSERT_EQ(GenerateEmptyProject(empty.c_str()), 0);
  ASSERT_TRUE(zqtest::Recording({}).WriteTo(rec));
  zqtest::MediaBuilder delimOnly(64, 48);
  delimOnly.header().durationMs = 500;
  ASSERT_TRUE(delimOnly.WriteTo(bare));
  const std::string recBytes = zqtest::ReadFileBytes(rec);
  Host host;

  // A header-only first file: the output is the second's records.
  ASSERT_TRUE(host.RunAppend(empty, rec, dir.File("o1.zq")));
  const std::string o1 = zqtest::ReadFileBytes(dir.File("o1.zq"));
  EXPECT_EQ(zqtest::FirstBrokenRule(o1), "");
  EXPECT_EQ(verifyWholeZqFile(dir.File("o1.zq").c_str()), 1);
  EXPECT_EQ(HeaderOf(o1).version, zq::kVersion);
  EXPECT_EQ(o1.substr(4096), recBytes.substr(4096, HeaderOf(recBytes).endOfData - 4096));
  EXPECT_EQ(Entries(o1).size(), 3u);

  // A second file with no records: the first's records and the delimiter.
  ASSERT_TRUE(host.RunAppend(rec, bare, dir.File("o2.zq")));
  const std::string o2 = zqtest::ReadFileBytes(dir.File("o2.zq"));
  EXPECT_EQ(zqtest::FirstBrokenRule(o2), "");
  EXPECT_EQ(HeaderOf(o2).durationMs, HeaderOf(recBytes).durationMs + 500);
  EXPECT_EQ(o2.substr(4096), recBytes.substr(4096, HeaderOf(recBytes).endOfData - 4096));
}

// A second file cut short: with no end delimiter, and cut inside its last
// record.  What is there is copied and the append finishes as a whole file.
TEST(Append, SecondFileWithoutItsDelimiterIsCopiedAsFarAsItGoes) {
  testsupport::TempDir dir;
  const std::string a = dir.File("a.zq"), b = dir.File("b.zq");
  ASSERT_TRUE(zqtest::Recording({}).WriteTo(a));
  ASSERT_TRUE(zqtest::Recording({}).WriteTo(b));
  const std::string fa = zqtest::ReadFileBytes(a), fb = zqtest::ReadFileBytes(b);
  const uint64_t e2 = HeaderOf(fb).endOfData, d1 = HeaderOf(fa).endOfData - 4101;
  struct Case {
    const char* what;
    size_t keep;  // bytes of the second file kept
  } cases[] = {
      {"no delimiter", static_cast<size_t>(e2 - 5)},
      {"cut inside the last record", static_cast<size_t>(e2 - 9)},
  };
  Host host;
  for (const Case& k : cases) {
    const std::string cut = dir.Write(std::string("cut-") + std::to_string(k.keep) + ".zq", fb.substr(0, k.keep));
    const std::string o = dir.File(std::string("o-") + std::to_string(k.keep) + ".zq");
    ASSERT_TRUE(host.RunAppend(a, cut, o)) << k.what;
    const std::string out = zqtest::ReadFileBytes(o);
    EXPECT_EQ(zqtest::FirstBrokenRule(out), "") << k.what;
    EXPECT_EQ(verifyWholeZqFile(o.c_str()), 1) << k.what;
    EXPECT_EQ(out.substr(4096, d1), fa.substr(4096, d1)) << k.what;
    // Every whole record of the second file is there.
    const size_t secondRecords = zqtest::ReadFileBytes(o).size() - 4096 - d1 - 5;
    EXPECT_GT(secondRecords, 0u) << k.what;
    EXPECT_LE(secondRecords, k.keep - 4096) << k.what;
  }
}

// A second file of about 26 MB with records of many sizes: they cross the
// append's read blocks anywhere.  bogusAt: a record of an unknown tag after
// that many segments, which ends the records.
std::string LargeRecording(int bogusAt = -1) {
  zqtest::MediaBuilder b(640, 480);
  uint32_t t = 0;
  for (int seg = 0; seg < 40; ++seg) {
    if (seg == bogusAt) {
      RecordHead h{0x5A, 100, t};
      std::string raw(reinterpret_cast<const char*>(&h), sizeof h);
      raw.resize(100, 'x');
      b.RawBytes(raw);
    }
    b.KeyFrame(t, 1, 2, 500000 + 7919 * seg);
    for (int step = 0; step < 12; ++step, t += 64) {
      if (step) b.Frame(t, 0, 0, 99, 99, 13331 * (step % 5) + 17 * seg + 1);
      b.Cursor(t, static_cast<int16_t>(step), 3).Audio(t, 40 + step);
    }
  }
  b.header().durationMs = t;
  return b.Build();
}

TEST(Append, RecordsOfALargeSecondFileComeWholeAndReTimedAcrossItsReadBlocks) {
  testsupport::TempDir dir;
  const std::string a = dir.File("a.zq");
  ASSERT_TRUE(zqtest::Recording({}).WriteTo(a));
  const std::string fa = zqtest::ReadFileBytes(a);
  const uint32_t t1 = HeaderOf(fa).durationMs;
  const std::string whole = LargeRecording();
  const uint64_t end = HeaderOf(whole).endOfData;
  struct Case {
    const char* what;
    std::string second;
  } cases[] = {
      {"whole", whole},
      {"cut inside its last record", whole.substr(0, static_cast<size_t>(end - 200))},
      {"an unknown record after 30 segments", LargeRecording(30)},
  };
  Host host;
  for (const Case& k : cases) {
    ASSERT_GT(k.second.size(), 20u << 20);
    const std::string b = dir.Write("b.zq", k.second), o = dir.File("o.zq");
    fs::remove(o);
    ASSERT_TRUE(host.RunAppend(a, b, o)) << k.what;
    const std::string out = zqtest::ReadFileBytes(o);
    std::vector<std::string> want;
    for (const Rec& r : Records(fa)) want.push_back(r.bytes);
    for (const Rec& r : Records(k.second)) {
      if (r.tag == 0x5A) break;
      want.push_back(WithTime(r.bytes, r.time + t1));
    }
    const std::vector<Rec> got = Records(out);
    ASSERT_EQ(got.size(), want.size()) << k.what;
    for (size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(got[i].bytes == want[i]) << k.what << ": record " << i;
    EXPECT_EQ(static_cast<uint8_t>(out[static_cast<size_t>(HeaderOf(out).endOfData) - 5]), EOF_DELIMITER) << k.what;
  }
}

// Both values in a process that has run no job yet.
const bool kFreshValues = testsupport::RegisterChild("fresh_values", [](const std::vector<std::string>&) {
  Host host;
  std::printf("%d %d", host.AppendValue(), host.SplitValue());
  return 0;
});

TEST(Append, ProgressReadsZeroBeforeAnyJob) {
  testsupport::Child child;
  ASSERT_TRUE(child.Start("fresh_values"));
  std::string out;
  EXPECT_EQ(child.Wait(&out), 0);
  EXPECT_EQ(out, "0 0");
}

TEST(Append, EventsArriveOnlyWhenTheHostLoopRuns) {
  testsupport::TempDir dir;
  const std::string a = dir.File("a.zq"), b = dir.File("b.zq");
  ASSERT_TRUE(zqtest::Recording({}).WriteTo(a));
  ASSERT_TRUE(zqtest::Recording({}).WriteTo(b));
  Host host;
  host.editor->Append(a.c_str(), b.c_str(), dir.File("o.zq").c_str());
  const uint64_t end = plat::GetTickCount64() + 20000;
  while (host.AppendValue() != -1 && plat::GetTickCount64() < end) plat::Sleep(1);
  ASSERT_EQ(host.AppendValue(), -1);
  plat::Sleep(20);
  EXPECT_EQ(host.events.append, 0);
  ASSERT_TRUE(host.PumpUntil([&] { return host.events.append == 1; }));

  // Two controls in one process read the same values.
  Host other;
  EXPECT_EQ(other.AppendValue(), -1);
}

TEST(Append, UnopenableInputsAndWriteFailuresFailWithoutAnEvent) {
  testsupport::TempDir dir;
  const std::string a = dir.File("a.zq"), o = dir.File("o.zq");
  zqtest::RecordingLayout big;
  big.keyFrames = 40;
  ASSERT_TRUE(zqtest::Recording(big).WriteTo(a));
  Host host;
  host.editor->Append(a.c_str(), dir.File("missing.zq").c_str(), o.c_str());
  EXPECT_EQ(host.AppendValue(), -2);
  host.editor->Append(a.c_str(), a.c_str(), dir.File("no/such/folder/o.zq").c_str());
  EXPECT_EQ(host.AppendValue(), -2);

  // Writes beyond 16 KiB fail: the job fails and leaves no file behind.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 16384;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  host.editor->Append(a.c_str(), a.c_str(), o.c_str());
  const bool ended = host.PumpUntil([&] { return host.AppendValue() < 0; });
  setrlimit(RLIMIT_FSIZE, &old);
  ASSERT_TRUE(ended);
  EXPECT_EQ(host.AppendValue(), -2);
  for (int i = 0; i < 20; ++i) {
    plat::PumpMessages();
    plat::Sleep(2);
  }
  EXPECT_EQ(host.events.append, 0);
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(dir.path())) files.push_back(e.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"a.zq"});
}

}  // namespace
