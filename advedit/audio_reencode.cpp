#include "advedit/audio_reencode.h"

#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "advedit/adv_save.h"
#include "advedit/adv_trace.h"
#include "advedit/audio_decoder.h"
#include "advedit/record_stream.h"
#include "core/audio/vorbis_coder.h"
#include "core/format/header_index.h"
#include "core/writer/stream_buffer.h"

namespace advedit {
namespace {

constexpr uint32_t kRingBlocks = 100;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

bool ReEncode(FILE* in, FILE* out, int16_t kbps, std::atomic<int32_t>& state) {
  zq::HeaderAndIndex hi;
  if (!zq::LoadHeaderAndIndex(in, hi)) return false;
  ZQ_Header& h = hi.header;
  AudioDecoder decoder;
  if (!decoder.Init(h.codec.channels, h.codec.sampleRate, int32_t{h.codec.audioKbps} * 1000))
    return false;
  CSyncBuffer ring(zqaudio::kBlockBytes, kRingBlocks);
  VorbisCOder encoder;
  if (!ring.InitInstance() || !encoder.Init(zqaudio::kSampleRate, kbps, 1, &ring)) return false;
  std::vector<uint8_t> zero(zq::kHeaderSize, 0);
  if (!zq::WriteExact(out, zero.data(), zero.size())) return false;
  uint64_t outPos = zq::kHeaderSize;
  auto write = [&](const void* p, size_t n) {
    if (!zq::WriteExact(out, p, n)) return false;
    outPos += n;
    return true;
  };
  RecordStream src(in, zq::kHeaderSize);
  std::vector<uint8_t> body;
  int16_t pcm[zqaudio::kBlockSamples];
  uint32_t running = 0;
  size_t e = 0;
  for (;;) {
    zq::RecordInfo r;
    const RecordStream::Next next = src.ReadHead(r);
    if (next == RecordStream::Next::Bad) {
      LogMessage("ReEncode: damaged record at %llu", static_cast<unsigned long long>(r.offset));
      return false;
    }
    if (next == RecordStream::Next::End) break;
    if (!src.ReadBody(r, body)) return false;
    if (r.tag == AUDIO) {
      if (body.size() < 4 ||
          decoder.Decode(body.data() + 4, static_cast<int32_t>(body.size() - 4), pcm) < 0 ||
          !ring.Write(pcm, zqaudio::kBlockBytes) || encoder.Encode(ring, running, nullptr) != 1)
        return false;
      uint8_t* rec = nullptr;
      size_t n;
      while ((n = encoder.stream()->Peek(&rec, 1)) > 0) {
        const bool gap = n == zq::kRecordHeadSize + sizeof zqaudio::kGapPacket &&
                         std::memcmp(rec + 9, zqaudio::kGapPacket, sizeof zqaudio::kGapPacket) == 0;
        const bool ok = !gap && write(rec, n);
        encoder.stream()->Consume(rec, n);
        if (!ok) return false;
      }
      state.store(static_cast<int32_t>(running));
      continue;
    }
    if (r.tag == FRAME && e < hi.entries.size() && body.size() >= 4 + sizeof(ScreenBlock)) {
      ScreenBlock sb;
      std::memcpy(&sb, body.data() + 4, sizeof sb);
      if (zq::BlockMatchesIndexEntry(sb, static_cast<uint32_t>(r.timeMs), hi.entries[e]))
        hi.entries[e++].offset = static_cast<uint32_t>(outPos);
    }
    RecordHead head{r.tag, r.length, static_cast<uint32_t>(r.timeMs)};
    if (!write(&head, sizeof head) || !write(body.data() + 4, body.size() - 4)) return false;
  }
  if (!write(zq::kEofDelimiter, zq::kEofDelimiterSize)) return false;
  h.endOfData = outPos;
  const zq::IndexTail tail = zq::OverflowBytes(hi.entries);
  if (tail.size && !write(tail.data, tail.size)) return false;
  h.codec.audioKbps = static_cast<uint16_t>(kbps);
  // What follows the delimiter in the source is not carried over.
  h.extendCount = 0;
  h.extendSize = 0;
  hi.SyncHeaderIndex();
  return std::fflush(out) == 0 && zq::SeekTo(out, 0) && zq::WriteExact(out, &h, sizeof h) &&
         std::fflush(out) == 0 && fsync(fileno(out)) == 0;
}

}  // namespace

bool RunAudioReEncode(const std::string& source, const std::string& destination, int16_t kbps,
                      std::atomic<int32_t>& state) {
  zq::StdFile in(source.c_str(), "rb");
  if (!in) return false;
  const std::string tmp = MakeTempFile(FolderOf(destination), ".zqreenc.");
  if (tmp.empty()) return false;
  bool ok;
  {
    std::vector<char> buffer(1 << 20);  // outlives the file
    zq::StdFile out(tmp.c_str(), "wb");
    if (out) std::setvbuf(out.get(), buffer.data(), _IOFBF, buffer.size());
    ok = out && ReEncode(in.get(), out.get(), kbps, state) && out.Close();
  }
  if (ok) ok = std::rename(tmp.c_str(), destination.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

}  // namespace advedit
