#include "advedit/wave_import.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "advedit/adv_trace.h"
#include "advedit/resampler.h"
#include "core/audio/vorbis_coder.h"
#include "core/engine/recorder_context.h"
#include "core/format/media_format.h"
#include "core/writer/file_handle.h"
#include "core/writer/stream_buffer.h"
#include "plat/base/byte_order.h"

namespace advedit {
namespace {

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;


struct WaveLayout {
  uint16_t formatTag = 0, channels = 0, bitsPerSample = 0;
  uint32_t sampleRate = 0;
  uint64_t dataStart = 0, dataSize = 0;
};

// Walks the chunks by id: "fmt " and "data" wherever they stand, anything
// else (JUNK, LIST, ...) skipped by its padded size.  The data chunk is
// bounded by the file.
bool ReadLayout(FILE* f, uint64_t fileSize, WaveLayout* out) {
  uint64_t pos = 12;
  bool haveFormat = false;
  for (;;) {
    if (pos + 8 > fileSize || fseeko(f, static_cast<off_t>(pos), SEEK_SET) != 0) return false;
    uint8_t head[8];
    if (std::fread(head, 1, 8, f) != 8) return false;
    const uint32_t size = plat::LoadLe<uint32_t>(head + 4);
    if (std::memcmp(head, "fmt ", 4) == 0) {
      uint8_t fmt[16];
      if (size < 16 || std::fread(fmt, 1, 16, f) != 16) return false;
      out->formatTag = plat::LoadLe<uint16_t>(fmt);
      out->channels = plat::LoadLe<uint16_t>(fmt + 2);
      out->sampleRate = plat::LoadLe<uint32_t>(fmt + 4);
      out->bitsPerSample = plat::LoadLe<uint16_t>(fmt + 14);
      haveFormat = true;
    } else if (strncasecmp(reinterpret_cast<const char*>(head), "data", 4) == 0) {
      if (!haveFormat) return false;
      out->dataStart = pos + 8;
      out->dataSize = std::min<uint64_t>(size, fileSize - out->dataStart);
      return true;
    }
    pos += 8 + static_cast<uint64_t>(size) + (size & 1);
  }
}

bool WriteAll(FILE* f, const void* data, size_t n) { return n == 0 || std::fwrite(data, 1, n, f) == n; }

}  // namespace

std::string IntermediatePath(const std::string& trackPath) {
  const size_t dot = trackPath.rfind('.');
  const size_t slash = trackPath.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return trackPath + ".wa2";
  return trackPath.substr(0, dot) + ".wa2";
}

int32_t ConvertWaveTo32k(const std::string& wavPath, const std::string& wa2Path, const ProgressFn& progress) {
  File in(std::fopen(wavPath.c_str(), "rb"));
  if (!in) return -1;
  if (fseeko(in.get(), 0, SEEK_END) != 0) return -1;
  const off_t end = ftello(in.get());
  if (end < 0) return -1;
  const uint64_t fileSize = static_cast<uint64_t>(end);
  WaveLayout w;
  const bool found = ReadLayout(in.get(), fileSize, &w);
  std::printf("%s format:\r\nFormatTag=%d\r\nChannel=%d\r\nSample Rate=%d\r\nBits per sample=%d\r\n",
              wavPath.c_str(), w.formatTag, w.channels, static_cast<int>(w.sampleRate), w.bitsPerSample);
  if (!found) {
    std::printf("The wave format is incorrect.\r\n");
    return -1;
  }
  if (w.bitsPerSample != 16 || (w.channels != 1 && w.channels != 2) || w.sampleRate == 0 ||
      w.sampleRate > 1000000) {
    std::printf("wave format incorrect.\r\n");
    return -1;
  }
  if (fseeko(in.get(), static_cast<off_t>(w.dataStart), SEEK_SET) != 0) {
    std::printf("The wave format is incorrect.\r\n");
    return -1;
  }
  File out(std::fopen(wa2Path.c_str(), "wb"));
  if (!out) {
    std::printf("Error create file.\r\n");
    return -1;
  }
  auto fail = [&] {
    out.reset();
    std::remove(wa2Path.c_str());
    return -1;
  };

  std::unique_ptr<CResampler> rs;
  if (w.sampleRate != 32000) {
    std::printf("\r\nresample audio ...\r\n");
    ResampleParams p;
    p.sourceRate = static_cast<int32_t>(w.sampleRate);
    p.inputBits = 16;
    p.channels = w.channels;
    rs = p.CreateResampler();
    if (!rs) {
      std::printf("\r\nresample error\r\n");
      return fail();
    }
  }
  std::vector<uint8_t> piece(0x8000);
  uint64_t left = w.dataSize;
  auto drain = [&] {
    const bool ok = WriteAll(out.get(), rs->output.bytes(), rs->output.length);
    rs->output.Consume(rs->output.length);
    return ok;
  };
  while (left > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, piece.size()));
    const size_t got = std::fread(piece.data(), 1, want, in.get());
    if (got == 0) break;
    left -= got;
    if (rs) {
      rs->input.Append(piece.data(), static_cast<uint32_t>(got));
      rs->Run(0);
      if (!drain()) return fail();
    } else if (!WriteAll(out.get(), piece.data(), got)) {
      return fail();
    }
    if (progress && w.dataSize > 0)
      progress(static_cast<int32_t>((w.dataSize - left) * 99 / w.dataSize));
  }
  if (rs) {
    rs->Run(1);
    if (!drain()) return fail();
  }
  if (std::fflush(out.get()) != 0) return fail();
  if (std::fclose(out.release()) != 0) {
    std::remove(wa2Path.c_str());
    return -1;
  }
  if (progress) progress(100);
  return w.channels;
}

int32_t EncodeWaveToTrack(const std::string& pcmPath, const std::string& trackPath, int32_t channels,
                          int32_t kbps, const ProgressFn& progress) {
  File in(std::fopen(pcmPath.c_str(), "rb"));
  if (!in) return 0;
  if (fseeko(in.get(), 0, SEEK_END) != 0) return 0;
  const off_t pcmSize = ftello(in.get());
  if (pcmSize < 0 || fseeko(in.get(), 0, SEEK_SET) != 0) return 0;

  // Written beside the track and renamed over it when complete.
  const std::string temp = trackPath + ".part";
  FileHandle out = FileHandle::Open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
  if (!out.IsOpen()) return 0;
  auto fail = [&] {
    out.Close();
    ::unlink(temp.c_str());
    return 0;
  };

  auto ring = std::make_unique<CSyncBuffer>(syncblocks::kPcmBlock, syncblocks::kAudioTrack);
  if (!ring->InitInstance()) {
    LogMessage("kWav->InitInstance() failed");
    return fail();
  }
  auto encoder = std::make_unique<VorbisCOder>();
  if (!encoder->Init(32000, kbps, 1, ring.get())) {
    LogMessage("EncodeWaveToTrack: no sound encoder");
    return fail();
  }

  int64_t lengthMs = pcmSize / 64;
  if (channels == 2) lengthMs /= 2;
  AudioTrackHeader header{};
  header.version = zq::kAudioTrackVersion;
  uint64_t writePos = zq::kAudioTrackHeaderSize;
  if (!out.WriteAt(&header, sizeof header, 0)) return fail();

  uint32_t timeMs = 0;
  auto encodeAndMove = [&] {
    encoder->Encode(*ring, timeMs, nullptr);
    CStreamBuffer* q = encoder->stream();
    for (;;) {
      uint8_t* item = nullptr;
      const size_t n = q ? q->Peek(&item, zq::kRecordHeadSize) : 0;
      if (n == 0) return true;
      const bool ok = out.WriteAt(item, n, writePos);
      q->Consume(item, n);
      if (!ok) {
        LogMessage("EncodeWaveToTrack: write failed");
        return false;
      }
      writePos += n;
    }
  };

  const size_t readSize = channels == 2 ? 0xC8000 : 0x64000;
  std::vector<uint8_t> buf(readSize);
  std::vector<int16_t> mono(readSize / 2);
  size_t carry = 0;  // bytes of an incomplete stereo frame kept for the next read
  for (;;) {
    const size_t got = std::fread(buf.data() + carry, 1, readSize - carry, in.get());
    if (got == 0) break;
    const size_t have = carry + got;
    const uint8_t* pcm = buf.data();
    size_t bytes = have & ~size_t{1};
    if (channels == 2) {
      const size_t frames = have / 4;
      for (size_t i = 0; i < frames; ++i) {
        int16_t l, r;
        std::memcpy(&l, buf.data() + 4 * i, 2);
        std::memcpy(&r, buf.data() + 4 * i + 2, 2);
        mono[i] = static_cast<int16_t>((static_cast<int32_t>(l) + r) >> 1);
      }
      pcm = reinterpret_cast<const uint8_t*>(mono.data());
      bytes = frames * 2;
      carry = have - frames * 4;
    } else {
      carry = have - bytes;
    }
    if (!ring->Write(pcm, static_cast<uint32_t>(bytes))) return fail();
    if (carry) std::memmove(buf.data(), buf.data() + have - carry, carry);
    if (!encodeAndMove()) return fail();
    if (progress && lengthMs > 0) progress(static_cast<int32_t>(std::min<int64_t>(int64_t{timeMs} * 99 / lengthMs, 99)));
  }
  if (!encodeAndMove()) return fail();
  if (timeMs == 0) return fail();

  if (!out.WriteAt(zq::kEofDelimiter, zq::kEofDelimiterSize, writePos)) return fail();
  header.durationMs = timeMs;
  header.endOfData = static_cast<uint32_t>(writePos + zq::kEofDelimiterSize);
  if (!out.WriteAt(&header, sizeof header, 0) || !out.Sync() || !out.Close()) return fail();
  if (std::rename(temp.c_str(), trackPath.c_str()) != 0) {
    ::unlink(temp.c_str());
    return 0;
  }
  if (progress) progress(100);
  return static_cast<int32_t>(timeMs);
}

int32_t ImportWaveFile(const std::string& wavPath, const std::string& trackPath, int32_t kbps,
                       const ProgressFn& convertProgress, const ProgressFn& encodeProgress) {
  const std::string wa2 = IntermediatePath(trackPath);
  const int32_t channels = ConvertWaveTo32k(wavPath, wa2, convertProgress);
  if (channels <= 0) return 0;
  const int32_t duration = EncodeWaveToTrack(wa2, trackPath, channels, kbps, encodeProgress);
  std::remove(wa2.c_str());
  return duration;
}

}  // namespace advedit
