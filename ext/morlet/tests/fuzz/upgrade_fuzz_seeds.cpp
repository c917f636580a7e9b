// Writes the upgrade fuzzer's seeds: one recording in the layouts of
// editions 7 (through the library's own downgrade), 6 and 5.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/format/header_index.h"
#include "ext/morlet/morlet.h"
#include "ext/morlet/morlet_layouts.h"
#include "tests/support/media/media_builder.h"

using namespace morlet;

namespace {

template <typename T>
std::string Bytes(const T& v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// The records without cursor pictures (the editions before 7 kept none),
// with 7-byte heads for edition 5; the key frames' offsets from the first.
std::string Reheaded(const std::string& q8, const ZQ_Header& h, const std::vector<zqIndex>& index, bool shortHeads,
                     std::vector<uint32_t>& keyOffsets) {
  std::string records;
  size_t at = zq::kHeaderSize, k = 0;
  while (at < h.endOfData - zq::kEofDelimiterSize) {
    RecordHead head;
    std::memcpy(&head, q8.data() + at, sizeof head);
    const std::string payload = q8.substr(at + sizeof head, head.length - sizeof head);
    if (k < index.size() && index[k].offset == at) {
      keyOffsets.push_back(static_cast<uint32_t>(records.size()));
      ++k;
    }
    if (head.tag != CURSOR_PIC)
      records += shortHeads
                     ? Bytes(Q5RecordHead{head.tag, static_cast<uint16_t>(payload.size()), head.timeMs}) + payload
                     : Bytes(head) + payload;
    at += head.length;
  }
  records.append(reinterpret_cast<const char*>(zq::kEofDelimiter), zq::kEofDelimiterSize);
  return records;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  zqtest::RecordingLayout shape;
  shape.keyFrames = 3;
  const zqtest::MediaBuilder built = zqtest::Recording(shape);
  const std::string current = dir + "/current.qvm.tmp";
  if (!built.WriteTo(current)) return 1;
  const std::string q8 = zqtest::ReadFileBytes(current);
  ZQ_Header h8;
  std::memcpy(&h8, q8.data(), sizeof h8);

  bool ok = Q8DowngradeQ7(current.c_str(), (dir + "/edition7.zq").c_str()) == 1;
  while (ok && GetConvertTime() >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ok = ok && GetConvertTime() == kEnded;
  std::remove(current.c_str());

  std::vector<uint32_t> keys6;
  const std::string r6 = Reheaded(q8, h8, built.index(), false, keys6);
  Q6Header h6{};
  std::memcpy(h6.magic, kQ6Magic, 4);
  h6.edition = 6;
  h6.bitsPerPixel = h8.bitsPerPixel;
  h6.width = h8.width;
  h6.height = h8.height;
  h6.durationMs = h8.durationMs;
  h6.endOfData = static_cast<uint32_t>(sizeof h6 + r6.size());
  h6.indexCount = static_cast<int32_t>(keys6.size());
  std::string file6 = Bytes(h6) + r6;
  for (size_t i = 0; i < keys6.size(); ++i)
    file6 += Bytes(Q6IndexEntry{built.index()[i].timeMs, static_cast<uint32_t>(sizeof h6 + keys6[i])});
  ok = ok && zqtest::WriteFileBytes(dir + "/edition6.zq", file6);

  std::vector<uint32_t> keys5;
  const std::string r5 = Reheaded(q8, h8, built.index(), true, keys5);
  const Q5Header h5{{'Q', 'V', '5', 'M'}, 5, h8.width, h8.height, h8.bitsPerPixel, h8.durationMs};
  ok = ok && zqtest::WriteFileBytes(dir + "/edition5.zq", Bytes(h5) + r5);
  return ok ? 0 : 1;
}
