// Mutated recordings through open and decode: whatever the bytes, the engine
// returns, and its pictures stay inside their buffers.
#include <gtest/gtest.h>

#include <random>

#include "open_and_decode.h"
#include "real_recording.h"
#include "temp_dir.h"

TEST(PlayerMutation, DamagedFilesOpenAndDecodeWithoutHarm) {
  playertest::RecordingShape shape;
  shape.durationMs = 512;
  shape.keyEveryMs = 256;
  playertest::Recording rec;
  ASSERT_TRUE(playertest::BuildRecording(shape, rec));
  testsupport::TempDir dir;
  const std::string path = dir.File("m.zq");
  auto engine = playerfuzz::MakeEngine();
  std::mt19937 rng(2024);
  int opened = 0;
  for (int round = 0; round < 60; ++round) {
    std::string bytes = rec.bytes;
    const int changes = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < changes; ++i) {
      // Mostly the header and the first records, where lengths and sizes live.
      const size_t at = rng() % 2 ? rng() % 128 : zq::kHeaderSize + rng() % (bytes.size() - zq::kHeaderSize);
      bytes[at] = static_cast<char>(rng() % 3 == 0 ? 0xFF : rng());
    }
    if (round % 10 == 9) bytes.resize(rng() % bytes.size());
    opened += playerfuzz::OpenAndDecode(*engine, path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  EXPECT_GT(opened, 10);  // the mutations reached the decoder, not only the header checks
}
