// Writes the play-list fuzzer's seeds: lists the audio editor builds (a cut,
// a frozen picture, narration over silence), in the fuzzer's input layout.
#include <cstdio>
#include <string>
#include <vector>

#include "audioeditor/play_list_records.h"

namespace {

bool Write(const std::string& path, const std::vector<std::string>& sources,
           const std::vector<audioeditor::FrameSegRecord>& frames,
           const std::vector<audioeditor::AudioSegRecord>& audio) {
  const std::string joined = audioeditor::JoinSources(sources);
  const std::vector<uint8_t> f = audioeditor::PackFrameRecords(frames), a = audioeditor::PackAudioRecords(audio);
  std::string out;
  out += static_cast<char>(joined.size() & 0xFF);
  out += static_cast<char>(joined.size() >> 8);
  out += joined;
  out += static_cast<char>(f.size() & 0xFF);
  out += static_cast<char>(f.size() >> 8);
  out.append(f.begin(), f.end());
  out.append(a.begin(), a.end());
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  const std::vector<std::string> one = {"/p/media.zq"}, two = {"/p/media.zq", "/p/narration.zqa"};
  bool ok =
      Write(dir + "/plain", one, {{0, 5000, 0, 5000, 1}, {5000, 5001, 5000, 5000, 0}}, {{0, 5000, 0, 0, 5000, 100}});
  ok &= Write(
      dir + "/cut_and_hold", one,
      {{0, 2000, 0, 2000, 1}, {2000, 2001, 2000, 2000, 0}, {2001, 4000, 6000, 6000, 0}, {4000, 7000, 8000, 11000, 1}},
      {{0, 2000, 0, 0, 2000, 100}, {2000, 4000, -1, 0, 0, 100}, {4000, 7000, 0, 8000, 11000, 80}});
  ok &= Write(dir + "/narration", two, {{0, 9000, 0, 9000, 1}, {9000, 9001, 9000, 9000, 0}},
              {{0, 3000, 1, 0, 3000, 120}, {3000, 9000, 0, 3000, 9000, 50}});
  return ok ? 0 : 1;
}
