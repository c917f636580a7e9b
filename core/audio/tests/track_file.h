#pragma once
// Reads an audio-track file back and checks it against the file format.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "core/format/media_format.h"
#include "ext/zqAudio/zqAudio.h"
#include "ext/zqAudio/zqaudio_binding.h"
#include "plat/base/dynlib.h"
#include "plat/base/file_io.h"

namespace audiotest {


struct TrackFile {
  AudioTrackHeader header{};
  std::vector<uint32_t> times;
  size_t decodedBlocks = 0;
};

// Every record must be AUDIO, 64 ms after the previous one from 0, and
// decode with libzqAudio.so to one block on a fresh decoder.
inline void VerifyTrack(const std::string& path, TrackFile& out) {
  std::string bytes;
  ASSERT_TRUE(plat::ReadWholeFile(path, bytes));
  ASSERT_GE(bytes.size(), zq::kAudioTrackHeaderSize + zq::kEofDelimiterSize);
  std::memcpy(&out.header, bytes.data(), sizeof out.header);
  EXPECT_EQ(out.header.version, 1);
  EXPECT_EQ(out.header.pictureWidth, 0);
  EXPECT_EQ(out.header.pictureHeight, 0);
  EXPECT_EQ(+out.header.reserved, 0u);
  EXPECT_EQ(+out.header.endOfData, bytes.size());
  zqaudio::ZqAudioBinding codec;
  ASSERT_TRUE(codec.Load());
  auto [init, decode, destroy] = std::tuple(codec.initDec, codec.decode, codec.destroyDec);
  size_t pos = zq::kAudioTrackHeaderSize;
  while (pos + zq::kEofDelimiterSize <= bytes.size()) {
    if (std::memcmp(bytes.data() + pos, zq::kEofDelimiter, zq::kEofDelimiterSize) == 0) break;
    RecordHead h;
    ASSERT_LE(pos + sizeof h, bytes.size());
    std::memcpy(&h, bytes.data() + pos, sizeof h);
    ASSERT_EQ(h.tag, AUDIO) << "at " << pos;
    ASSERT_GT(+h.length, zq::kRecordHeadSize);
    ASSERT_LE(pos + h.length, bytes.size());
    EXPECT_EQ(+h.timeMs, 64u * out.times.size());
    out.times.push_back(+h.timeMs);
    void* dec = nullptr;
    ASSERT_EQ(init(1, 32000, 16, 32000, &dec), 0);
    std::vector<int16_t> pcm(8192);
    if (decode(reinterpret_cast<const uint8_t*>(bytes.data()) + pos + 9, static_cast<int32_t>(h.length - 9),
               pcm.data(), dec) == zqaudio::kBlockBytes)
      ++out.decodedBlocks;
    destroy(dec);
    pos += h.length;
  }
  EXPECT_EQ(pos + zq::kEofDelimiterSize, bytes.size()) << "delimiter not at the end";
  EXPECT_EQ(+out.header.durationMs, 64u * out.times.size());
  EXPECT_EQ(out.decodedBlocks, out.times.size());
}

}  // namespace audiotest
