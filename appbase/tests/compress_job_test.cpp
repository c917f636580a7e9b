#include "appbase/compress_job.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>

#include "appbase/bindings/convert_library.h"
#include "appbase/bindings/core_library.h"
#include "plat/base/file_io.h"

namespace fs = std::filesystem;
using appbase::CompressStep;
using appbase::JobEnd;

namespace {

// The export and core libraries as the job sees them: each pass writes its
// target at once (so a failure must clean up after it) and answers a script
// of positions; the last answer repeats.
struct Script {
  int32_t optimizeStart = 1, xvidStart = 1;
  std::deque<int32_t> optimizePositions{1000, -1}, xvidPositions{500, -1};
  bool xvidWrites = true;
  int32_t verify = 1, extend = 0;
  int stops = 0;
  std::function<bool()> cancelled;
};
Script* gScript = nullptr;

int32_t Next(std::deque<int32_t>& q) {
  const int32_t p = q.front();
  if (q.size() > 1) q.pop_front();
  return p;
}

void Write(const char* path, const std::string& bytes) { plat::WriteFileAtomic(path, bytes); }

bindings::ConvertLibrary FakeConvert() {
  bindings::ConvertLibrary t;
  t.GetOptimizeLevel = [](const char*) { return 0; };
  t.Optimize = [](const char*, const char* target) {
    Write(target, "optimized");
    return gScript->optimizeStart;
  };
  t.OptimizedFrameTime = [] { return Next(gScript->optimizePositions); };
  t.StopOptimize = [] { return ++gScript->stops, 1; };
  t.XvidStart = [](const char*, const char* target) {
    if (gScript->xvidWrites) Write(target, "repacked");
    return gScript->xvidStart;
  };
  t.XvidTime = [] { return Next(gScript->xvidPositions); };
  t.XvidStop = [] { return ++gScript->stops, 1; };
  return t;
}

bindings::CoreLibrary FakeCore() {
  bindings::CoreLibrary t;
  t.verifyWholeZqFile = [](const char*) { return gScript->verify; };
  t.SetExtendDataInProject = [](const char*, const char*, const char*, const char*, const char*) {
    return gScript->extend;
  };
  return t;
}

class CompressJob : public testing::Test {
 protected:
  void SetUp() override {
    gScript = &script;
    convert = FakeConvert();
    core = FakeCore();
    bindings::OverrideConvertLib(&convert);
    bindings::OverrideCoreLib(&core);
    dir = fs::temp_directory_path() / ("compress-job-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "project");
    media = (dir / "lesson.qvm").string();
    ASSERT_TRUE(plat::WriteFileAtomic(media, "the recording"));
  }
  void TearDown() override {
    bindings::OverrideConvertLib(nullptr);
    bindings::OverrideCoreLib(nullptr);
    gScript = nullptr;
    fs::remove_all(dir);
  }
  appbase::CompressRequest Request() {
    appbase::CompressRequest r;
    r.media = media;
    r.projectFolder = (dir / "project").string();
    r.intervalMs = 1;
    r.cancelled = [this] { return script.cancelled && script.cancelled(); };
    return r;
  }
  std::string Media() {
    std::string s;
    plat::ReadWholeFile(media, s);
    return s;
  }
  bool Leftovers() { return fs::exists(media + ".o") || fs::exists(media + ".o.o"); }

  Script script;
  bindings::ConvertLibrary convert;
  bindings::CoreLibrary core;
  fs::path dir;
  std::string media;
};

TEST_F(CompressJob, VerifiedRepackedCopyTakesTheRecordingsPlace) {
  const appbase::CompressOutcome out = appbase::RunCompressJob(Request());
  EXPECT_EQ(out.end, JobEnd::Done);
  EXPECT_FALSE(out.alreadyCompressed);
  EXPECT_EQ(Media(), "repacked");
  EXPECT_FALSE(Leftovers());
}

TEST_F(CompressJob, WithoutRepackingTheReCompressedCopyTakesItsPlace) {
  appbase::CompressRequest r = Request();
  r.repack = false;
  script.xvidStart = 0;
  EXPECT_EQ(appbase::RunCompressJob(r).end, JobEnd::Done);
  EXPECT_EQ(Media(), "optimized");
  EXPECT_FALSE(Leftovers());
}

TEST_F(CompressJob, ACompressedRecordingIsLeftAsItIs) {
  convert.GetOptimizeLevel = [](const char*) { return 9; };
  appbase::CompressRequest r = Request();
  r.skipCompressed = true;
  const appbase::CompressOutcome out = appbase::RunCompressJob(r);
  EXPECT_EQ(out.end, JobEnd::Done);
  EXPECT_TRUE(out.alreadyCompressed);
  EXPECT_EQ(Media(), "the recording");
  EXPECT_FALSE(Leftovers());
}

struct Fault {
  const char* name;
  std::function<void(Script&, bindings::ConvertLibrary&, bindings::CoreLibrary&)> arrange;
  JobEnd end;
  CompressStep step;
  int32_t code;
};

// Whichever step fails, the recording is what it was and nothing is left.
TEST_F(CompressJob, AFailureAtAnyStepKeepsTheRecordingAndLeavesNoCopy) {
  using C = bindings::ConvertLibrary;
  using K = bindings::CoreLibrary;
  const Fault faults[] = {
      {"export library missing", [](Script&, C& c, K&) { c.XvidTime = nullptr; }, JobEnd::Failed, CompressStep::Check,
       appbase::kCompressLibraryMissing},
      {"core library missing", [](Script&, C&, K& k) { k.verifyWholeZqFile = nullptr; }, JobEnd::Failed,
       CompressStep::Check, appbase::kCompressLibraryMissing},
      {"re-compression does not start", [](Script& s, C&, K&) { s.optimizeStart = 0; }, JobEnd::Failed,
       CompressStep::Optimize, appbase::kJobNotStarted},
      {"re-compression cannot open",
       [](Script& s, C&, K&) {
         s.optimizePositions = {1000, -2};
       },
       JobEnd::Failed, CompressStep::Optimize, -2},
      {"re-compression out of memory", [](Script& s, C&, K&) { s.optimizePositions = {-3}; }, JobEnd::Failed,
       CompressStep::Optimize, -3},
      {"re-compression hangs", [](Script& s, C&, K&) { s.optimizePositions = {1000}; }, JobEnd::Failed,
       CompressStep::Optimize, appbase::kJobStalled},
      {"re-compression cancelled", [](Script& s, C&, K&) { s.cancelled = [] { return true; }; }, JobEnd::Stopped,
       CompressStep::Optimize, 1000},
      {"repacking does not start", [](Script& s, C&, K&) { s.xvidStart = 0; }, JobEnd::Failed, CompressStep::Repack,
       appbase::kJobNotStarted},
      {"repacking fails",
       [](Script& s, C&, K&) {
         s.xvidPositions = {500, -2};
       },
       JobEnd::Failed, CompressStep::Repack, -2},
      {"repacking hangs", [](Script& s, C&, K&) { s.xvidPositions = {500}; }, JobEnd::Failed, CompressStep::Repack,
       appbase::kJobStalled},
      {"repacking cancelled",
       [](Script& s, C&, K&) {
         s.cancelled = [&s] { return s.optimizePositions.size() == 1 && s.xvidPositions.size() == 1; };
       },
       JobEnd::Stopped, CompressStep::Repack, 500},
      {"repacking leaves no copy", [](Script& s, C&, K&) { s.xvidWrites = false; }, JobEnd::Failed,
       CompressStep::Verify, 0},
      {"copy refused", [](Script& s, C&, K&) { s.verify = 0; }, JobEnd::Failed, CompressStep::Verify, 0},
      {"project not stored", [](Script& s, C&, K&) { s.extend = 1; }, JobEnd::Failed, CompressStep::Embed, 0},
  };
  for (const Fault& f : faults) {
    SetUp();
    f.arrange(script, convert, core);
    appbase::CompressRequest r = Request();
    r.stallLimitMs = 30;
    const appbase::CompressOutcome out = appbase::RunCompressJob(r);
    EXPECT_EQ(out.end, f.end) << f.name;
    EXPECT_EQ(out.step, f.step) << f.name;
    EXPECT_EQ(out.code, f.code) << f.name;
    EXPECT_EQ(out.missingLibrary != nullptr, f.step == CompressStep::Check) << f.name;
    EXPECT_EQ(script.stops, f.end == JobEnd::Stopped || f.code == appbase::kJobStalled ? 1 : 0) << f.name;
    EXPECT_EQ(Media(), "the recording") << f.name;
    EXPECT_FALSE(Leftovers()) << f.name;
    TearDown();
    script = Script{};
  }
}

TEST_F(CompressJob, AFailedMoveKeepsTheRecordingAndLeavesNoCopy) {
  // A folder in the recording's place: nothing can be moved over it.
  fs::remove(media);
  fs::create_directories(fs::path(media) / "in use");
  const appbase::CompressOutcome out = appbase::RunCompressJob(Request());
  EXPECT_EQ(out.end, JobEnd::Failed);
  EXPECT_EQ(out.step, CompressStep::Replace);
  EXPECT_TRUE(fs::exists(fs::path(media) / "in use"));
  EXPECT_FALSE(Leftovers());
}

TEST_F(CompressJob, TheReplacedRecordingKeepsItsMode) {
  fs::permissions(media, fs::perms(0640));
  ASSERT_EQ(appbase::RunCompressJob(Request()).end, JobEnd::Done);
  EXPECT_EQ(fs::status(media).permissions() & fs::perms::mask, fs::perms(0640));
}

TEST_F(CompressJob, ProgressNamesThePassItsPositionBelongsTo) {
  std::vector<std::pair<CompressStep, int32_t>> seen;
  std::vector<CompressStep> steps;
  appbase::CompressRequest r = Request();
  r.progress = [&](CompressStep s, int32_t p) { seen.emplace_back(s, p); };
  r.stepStarted = [&](CompressStep s) { steps.push_back(s); };
  ASSERT_EQ(appbase::RunCompressJob(r).end, JobEnd::Done);
  EXPECT_EQ(seen, (std::vector<std::pair<CompressStep, int32_t>>{{CompressStep::Optimize, 1000},
                                                                 {CompressStep::Repack, 500}}));
  EXPECT_EQ(steps, (std::vector<CompressStep>{CompressStep::Optimize, CompressStep::Repack, CompressStep::Verify,
                                              CompressStep::Embed, CompressStep::Replace}));
}

}  // namespace
