#include "export_pairs.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "convert/export_records.h"
#include "convert/frame_decoder.h"
#include "convert/media_index.h"
#include "convert/mp4_compose.h"
#include "convert/picture_ops.h"
#include "convert/sound_decoder.h"
#include "core/engine/encoder_exports.h"
#include "core/format/record_reader.h"
#include "plat/base/ticks.h"
#include "plat/screen/testing/x_test_display.h"
#include "plat/wmedia/program_run.h"
#include "scripted_screen.h"

extern char** environ;

namespace exportbench {
namespace {

std::string g_display;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Writes a bottom-row-first picture top row first.
bool WriteTopFirst(FILE* f, const uint8_t* pixels, int w, int h) {
  const size_t row = static_cast<size_t>(w) * 3;
  for (int r = h - 1; r >= 0; --r)
    if (std::fwrite(pixels + r * row, 1, row, f) != row) return false;
  return true;
}

}  // namespace

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

bool RecordEngine(const std::string& media, int seconds, int w, int h) {
  screentest::XvfbServer server(w, h, 24);
  if (!server.ok()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return false;
  }
  g_display = server.display();
  const pid_t script = benchscreen::StartScript(g_display, seconds + 10, w, h);
  plat::Sleep(1500);  // the windows are up
  // The engine inside libzqLib.so opens the screen the recorder's way, through DISPLAY.
  setenv("DISPLAY", g_display.c_str(), 1);
  zqSetAudioDevice("Sine microphone");
  const std::string index = media + ".inteIndex.txt";
  EncoderSetFilename(media.c_str(), "", index.c_str());
  SetCaptureFrameRate(30);
  EncoderInitDevice();
  bool ok = EncoderQueryDevice() == 1;
  if (ok) {
    EncoderStart(0);
    plat::Sleep(static_cast<uint32_t>(seconds) * 1000);
    EncoderStop(0);
  }
  EncoderCloseDevice();
  kill(script, SIGTERM);
  waitpid(script, nullptr, 0);
  std::remove(index.c_str());
  return ok;
}

bool HaveRecording(const std::string& media, int seconds) {
  std::error_code ec;
  if (std::filesystem::exists(media, ec)) {
    std::printf("reusing the recording %s\n", media.c_str());
    return true;
  }
  std::printf("recording %d s of the scripted screen through the engine...\n", seconds);
  std::fflush(stdout);
  return RecordEngine(media, seconds);
}

bool MakeIconsFolder(const std::string& folder) {
  return RunProgram({"mkdir", "-p", folder + "/icons"}) &&
         RunProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=0x00FF00:s=12x12",
                     "-frames:v", "1", folder + "/icons/cursor.gif"});
}

// The MP4 export's walk over the records, without its encoder: the same
// composer, the same decoder, the same schedule of pictures.
bool WriteDecoded(const std::string& media, const std::string& iconsFolder, const std::string& pictures,
                  const std::string& wavPath, Decoded& info) {
  using namespace convert;
  zq::StdFile src(media.c_str(), "rb");
  if (!src) return false;
  const int64_t fileSize = zq::FileSize(src.get());
  auto index = LoadExportIndex(src.get());
  if (!index) return false;
  const ZQ_Header& h = index->header();
  const int W = h.width, H = h.height;
  int maxW = 0, maxH = 0;
  if (!CheckedMaxPicture(*index, fileSize, maxW, maxH) || maxW <= 0 || maxH <= 0) return false;
  const size_t pictureBytes = std::max(static_cast<size_t>(maxW) * maxH, static_cast<size_t>(W) * H) * 3 + 16;
  FrameBuffers bufs(maxW, maxH);
  Mp4Composer comp(W, H, pictureBytes, true);
  comp.ChooseFitting(h.width, h.height);
  if (!comp.LoadDefaultCursor(iconsFolder)) return false;
  SoundDecoder sound;
  WavFile wav;
  if (!sound.Load() || !sound.Open(h.codec.channels, h.codec.sampleRate, h.codec.audioKbps * 1000) ||
      !wav.Create(wavPath, h.codec.channels, h.codec.sampleRate))
    return false;
  FILE* out = pictures.empty() ? nullptr : std::fopen(pictures.c_str(), "wb");
  if (!out && !pictures.empty()) return false;
  LoadFrameDecoder();
  PictureFormat format{h.version, 24, h.width, h.height};
  const int last = static_cast<int>(std::ceil(h.durationMs * 0.02)) - 1;
  int written = 0, nextEntry = 0;
  int64_t T = 0;
  bool ok = true;
  auto emitUpTo = [&](int due) {
    while (ok && written < due) {
      if (comp.changed) comp.Compose();
      comp.changed = false;
      if (out) ok = WriteTopFirst(out, comp.encoderPixels(), W, H);
      ++written;
    }
  };
  ExportRecords records(src.get(), fileSize, index->cut);
  zq::RecordReader& r = records.reader();
  std::vector<uint8_t> payload;
  zq::RecordInfo rec;
  while (ok && records.Next(rec)) {
    const int32_t t = rec.timeMs;
    const size_t body = r.payloadSize();
    switch (rec.tag) {
      case AUDIO:
        T = t;
        payload.resize(body);
        if (body <= 64 * 1024 && r.ReadPayload(payload.data(), body)) {
          const int n = sound.Decode(payload.data(), body);
          if (n > 0) ok = wav.Append(sound.pcm(), static_cast<size_t>(n));
        }
        break;
      case FRAME: {
        BlockPicture& blk = bufs.block;
        if (!r.ReadPayload(&blk.block, sizeof blk.block)) continue;
        const size_t n = body - zq::kScreenBlockSize;
        if (n == 0 || n > std::max<size_t>(10u << 20, blk.capacity)) continue;
        payload.resize(n);
        if (!r.ReadRecordBytes(zq::kFrameMinLength, payload.data(), n)) continue;
        blk.timeMs = static_cast<uint32_t>(t);
        if (nextEntry < index->count() &&
            zq::BlockMatchesIndexEntry(blk.block, static_cast<uint32_t>(t), index->entries[nextEntry])) {
          const zqIndex& e = index->entries[nextEntry++];
          format = {format.version, 24, e.width, e.height};
          comp.OnKeyPicture(e);
        }
        T = std::max<int64_t>(T, t);
        if (TheFrameDecoder().ApplyFrameBlock(format, format, bufs.scratch, bufs.current, blk, payload.data(), n,
                                              bufs.yuv))
          comp.FitPicture(bufs.current);
        break;
      }
      case CURSOR: {
        CursorPos c;
        if (!r.ReadPayload(&c, sizeof c) || c.x == 0x4000) continue;
        comp.OnCursorPosition(c.x, c.y);
        T = std::max<int64_t>(T, t);
        break;
      }
      case CURSOR_PIC:
        payload.resize(body);
        if (body > (4u << 20) || !r.ReadPayload(payload.data(), body)) continue;
        comp.OnCursorPicture(payload.data(), body, t, {src.get(), r.position(), records.limit()});
        T = std::max<int64_t>(T, t);
        break;
      default:
        continue;
    }
    emitUpTo(static_cast<int>(std::min<int64_t>(std::max<int64_t>(T, 0) / 50, last)));
  }
  emitUpTo(last);
  FreeFrameDecoder();
  if (out) ok = std::fclose(out) == 0 && ok;
  ok = wav.Finish() && ok;
  info = {W, H, h.codec.channels, h.codec.sampleRate, h.codec.audioKbps, h.durationMs, written};
  return ok;
}

int64_t VideoStreamBytes(const std::string& file) {
  std::string sizes;
  if (!plat::wmedia::ReadProgramOutput(
          {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=size", "-of", "csv=p=0", file},
          sizes, 64u << 20, 60000))
    return -1;
  int64_t total = 0;
  for (size_t at = 0; at < sizes.size();) {
    const size_t end = std::min(sizes.find('\n', at), sizes.size());
    total += std::atoll(sizes.substr(at, end - at).c_str());
    at = end + 1;
  }
  return total > 0 ? total : -1;
}

std::string KeyPictureTimes(const std::string& file) {
  std::string rows;
  if (!plat::wmedia::ReadProgramOutput({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                        "packet=pts_time,flags", "-of", "csv=p=0", file},
                                       rows, 64u << 20, 60000))
    return {};
  std::string times;
  for (size_t at = 0; at < rows.size();) {
    const size_t end = std::min(rows.find('\n', at), rows.size());
    const std::string row = rows.substr(at, end - at);
    const size_t comma = row.find(',');
    if (comma != std::string::npos && row.find('K', comma) != std::string::npos)
      times += (times.empty() ? "" : ",") + row.substr(0, comma);
    at = end + 1;
  }
  return times;
}

bool RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double TimeWall(const std::function<bool()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  const bool ok = f();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return ok ? s : -1;
}

namespace {

// CPU seconds of this process and of its children that have been waited for.
double CpuSeconds() {
  double s = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage u{};
    getrusage(who, &u);
    s += u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  }
  return s;
}

struct Run {
  double wall = -1, cpu = 0;
};

Run Measure(const std::function<bool()>& f) {
  const double c0 = CpuSeconds();
  Run r;
  r.wall = TimeWall(f);
  r.cpu = CpuSeconds() - c0;
  return r;
}

}  // namespace

bool RunPairs(const std::string& name, int pairs, double target, const std::function<bool()>& ours,
              const std::function<bool()>& theirs) {
  // One untimed run of each first: libraries loaded, files in the page
  // cache, the written pictures on disk.
  if (Measure(ours).wall < 0 || Measure(theirs).wall < 0) {
    std::printf("%s: the warm-up runs failed\n", name.c_str());
    return false;
  }
  const std::string loadBefore = LoadAverage();
  std::vector<double> o, t, ratio, cpuRatio;
  for (int p = 0; p < pairs; ++p) {
    Run a, b;
    if (p % 2 == 0) {
      a = Measure(ours);
      b = Measure(theirs);
    } else {
      b = Measure(theirs);
      a = Measure(ours);
    }
    if (a.wall < 0 || b.wall < 0) {
      std::printf("%s: pair %d failed (export %s, reference %s)\n", name.c_str(), p + 1,
                  a.wall < 0 ? "failed" : "ok", b.wall < 0 ? "failed" : "ok");
      return false;
    }
    std::printf("%s: pair %d (%s first): export %.2f s (cpu %.2f s), reference %.2f s (cpu %.2f s), ratio %.3f "
                "(cpu %.3f)\n",
                name.c_str(), p + 1, p % 2 == 0 ? "export" : "reference", a.wall, a.cpu, b.wall, b.cpu,
                a.wall / b.wall, a.cpu / b.cpu);
    std::fflush(stdout);
    o.push_back(a.wall);
    t.push_back(b.wall);
    ratio.push_back(a.wall / b.wall);
    cpuRatio.push_back(a.cpu / b.cpu);
  }
  const double m = Median(ratio);
  std::printf("%s: export/reference wall %.3f target <= %.2f %s (median of %d pairs: export %.2f s, reference %.2f s; "
              "cpu ratio %.3f; loadavg before %s, after %s)\n",
              name.c_str(), m, target, m <= target ? "PASS" : "MISS", pairs, Median(o), Median(t), Median(cpuRatio),
              loadBefore.c_str(), LoadAverage().c_str());
  std::fflush(stdout);
  return true;
}

}  // namespace exportbench
