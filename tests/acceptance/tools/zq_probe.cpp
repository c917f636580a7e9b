// zq_probe MEDIA [OUTDIR]: what an acceptance test checks in a recorded
// media file, as one JSON object on stdout.  Two independent verdicts: the
// core library's verifyWholeZqFile and the test reader's FirstBrokenRule.
// With OUTDIR, the embedded ExtendData blocks are written there as block1..4
// (project file, cursor, photo, index points), and the webcam track's
// pictures as one MPEG-4 elementary stream, camera.m4v, for ffmpeg to decode.
// zq_probe --embed MEDIA PROJECT CURSOR PHOTO POINTS: puts those four files
// in as the media's ExtendData through the core library (a test's own
// project file, e.g. one with a page row no program of the suite makes).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "core/format/media_exports.h"
#include "core/format/media_format.h"
#include "media_builder.h"

namespace {

template <typename T>
bool ReadAt(const std::string& b, uint64_t off, T& v) {
  if (off > b.size() || b.size() - off < sizeof v) return false;
  std::memcpy(&v, b.data() + off, sizeof v);
  return true;
}

const char* TagName(uint8_t tag) {
  switch (tag) {
    case FRAME: return "FRAME";
    case AUDIO: return "AUDIO";
    case AUDIO_MEND: return "AUDIO_MEND";
    case CMD: return "CMD";
    case VIDEO: return "VIDEO";
    case VIDEX: return "VIDEX";
    case CURSOR: return "CURSOR";
    case CURSOR_PIC: return "CURSOR_PIC";
    default: return "OTHER";
  }
}

std::string JsonText(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::string(argv[1]) == "--embed") {
    const int32_t rc = SetExtendDataInProject(argv[2], argv[3], argv[4], argv[5], argv[6]);
    if (rc != 0) std::fprintf(stderr, "SetExtendDataInProject: %d\n", rc);
    return rc == 0 ? 0 : 1;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: zq_probe MEDIA [OUTDIR]\n");
    return 2;
  }
  const std::string path = argv[1];
  const std::string b = zqtest::ReadFileBytes(path);
  ZQ_Header h{};
  const bool hasHeader = ReadAt(b, 0, h);
  std::map<std::string, long long> counts;
  long long lastTime = -1, firstAudio = -1, lastAudio = -1;
  int extendBlocks = 0;
  if (hasHeader && !zq::IsEmptyProjectHeader(h) && h.endOfData <= b.size() &&
      h.endOfData >= zq::kHeaderSize + zq::kEofDelimiterSize) {
    uint64_t pos = zq::kHeaderSize;
    const uint64_t end = h.endOfData - zq::kEofDelimiterSize;
    RecordHead r;
    std::string camera;
    while (pos < end && ReadAt(b, pos, r) && r.length >= zq::kRecordHeadSize && r.length <= end - pos) {
      ++counts[TagName(r.tag)];
      lastTime = r.timeMs;
      if ((r.tag == VIDEO || r.tag == VIDEX) && r.length > zq::kRecordHeadSize)
        camera += b.substr(pos + zq::kRecordHeadSize, r.length - zq::kRecordHeadSize);
      if (r.tag == AUDIO) {
        if (firstAudio < 0) firstAudio = r.timeMs;
        lastAudio = r.timeMs;
      }
      pos += r.length;
    }
    if (argc > 2 && !camera.empty()) zqtest::WriteFileBytes(std::string(argv[2]) + "/camera.m4v", camera);
  }
  if (hasHeader && h.extendSize > 0) {
    uint64_t p = zq::ExtendDataOffset(h);
    const uint64_t end = p + h.extendSize;
    uint32_t len;
    while (p < end && end <= b.size() && ReadAt(b, p, len) && len <= end - p - 4) {
      ++extendBlocks;
      if (argc > 2) {
        const std::string out = std::string(argv[2]) + "/block" + std::to_string(extendBlocks);
        zqtest::WriteFileBytes(out, b.substr(p + 4, len));
      }
      p += 4 + len;
    }
  }
  std::printf("{\"size\": %llu, \"core_verify\": %d, \"reader_rule\": %s", static_cast<unsigned long long>(b.size()),
              verifyWholeZqFile(path.c_str()), JsonText(zqtest::FirstBrokenRule(b)).c_str());
  if (hasHeader) {
    std::printf(", \"version\": %u, \"width\": %u, \"height\": %u, \"duration_ms\": %u, \"index_count\": %d"
                ", \"extend_count\": %u, \"extend_blocks\": %d",
                h.version, h.width, h.height, h.durationMs, h.indexCount, h.extendCount, extendBlocks);
  }
  std::printf(", \"last_record_ms\": %lld, \"first_audio_ms\": %lld, \"last_audio_ms\": %lld, \"records\": {", lastTime,
              firstAudio, lastAudio);
  const char* sep = "";
  for (const auto& [name, n] : counts) {
    std::printf("%s\"%s\": %lld", sep, name.c_str(), n);
    sep = ", ";
  }
  std::printf("}}\n");
  return 0;
}
