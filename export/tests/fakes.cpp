#include "fakes.h"

#include <fstream>

#include "appbase/bindings/convert_library.h"
#include "appbase/bindings/core_library.h"
#include "appbase/bindings/morlet_library.h"
#include "appbase/globals.h"
#include "plat/base/file_io.h"
#include "plat/com/com.h"

namespace fakes {
namespace {

Library g_lib;
std::string g_target;
std::string g_wmvTarget;
std::string g_mp3Target;
std::string g_swfTarget;
std::string g_q7Target;
Boxes g_boxes;

int32_t Pop(std::deque<int32_t>& q) {
  if (q.empty()) return -1;
  const int32_t v = q.front();
  q.pop_front();
  return v;
}

const bindings::ConvertLibrary kBaseOptimizer = {
    [](int32_t kbps) {
      g_lib.bitrates.push_back(kbps);
      return 1;
    },
    [](const char*, const char*, const char*, const char*, const int32_t*, const int32_t*, const int32_t*, int32_t,
       int32_t) {
      g_lib.calls.push_back("zq2mp4");
      return g_lib.mp4Start;
    },
    [] { return Pop(g_lib.mp4Status); },
    [] {
      g_lib.stopped = true;
      g_lib.mp4Status.clear();
      return 1;
    },
    [](int32_t w, int32_t h, int32_t t, int32_t l) {
      g_lib.placements.push_back({w, h, t, l});
      return t;
    },
    [](const char*, int32_t* w, int32_t* h) {
      *w = 160;
      *h = 120;
      return g_lib.cameraMin;
    },
    [](const char*) { return g_lib.level; },
    [](const char*, const char* target) {
      g_lib.calls.push_back("Optimize");
      g_target = target;
      return g_lib.optimizeStart;
    },
    [] {
      if (g_lib.onOptimizePoll) g_lib.onOptimizePoll();
      const int32_t t = Pop(g_lib.positions);
      if (t == -1 && !g_lib.targetBytes.empty()) plat::WriteFileAtomic(g_target, g_lib.targetBytes);
      return t;
    },
    [] {
      g_lib.stopped = true;
      g_lib.positions.clear();
      g_lib.targetBytes.clear();
      return 1;
    },
};

bindings::ConvertLibrary MakeOptimizer() {
  bindings::ConvertLibrary a = kBaseOptimizer;
  a.XvidStart = [](const char* source, const char* target) {
    g_lib.calls.push_back("XvidStart");
    g_lib.xvidSource = source;
    g_target = target;
    return g_lib.xvidStart;
  };
  a.XvidTime = [] {
    const int32_t t = Pop(g_lib.xvidPositions);
    if (t == -1 && !g_lib.repackedBytes.empty()) plat::WriteFileAtomic(g_target, g_lib.repackedBytes);
    return t;
  };
  a.Zq2WMV = [](const char*, const char*, const char* target, int32_t) {
    g_lib.calls.push_back("Zq2WMV");
    g_wmvTarget = target;
    return g_lib.wmvStart;
  };
  a.Zq2WMVTime = [] {
    if (g_lib.onWmvPoll) g_lib.onWmvPoll();
    const int32_t t = Pop(g_lib.wmvTimes);
    if (t == -1) plat::WriteFileAtomic(g_wmvTarget, "wmv");
    return t;
  };
  a.StopZq2WMV = [] { g_lib.calls.push_back("StopZq2WMV"); g_lib.wmvTimes.clear(); return 1; };
  a.ZqVideo2WMV = [](const char*, const char* target) {
    g_lib.calls.push_back("ZqVideo2WMV");
    g_wmvTarget = target;
    return 1;
  };
  a.ZqVideo2WMVTime = [] {
    if (g_lib.onWmvPoll) g_lib.onWmvPoll();
    const int32_t t = Pop(g_lib.videoTimes);
    if (t == -1) plat::WriteFileAtomic(g_wmvTarget, "camera wmv");
    return t;
  };
  a.StopZqVideo2WMV = [] { g_lib.calls.push_back("StopZqVideo2WMV"); g_lib.videoTimes.clear(); return 1; };
  a.Zq2Mp3 = [](const char*, const char* destination) {
    g_lib.calls.push_back("Zq2Mp3");
    g_mp3Target = destination;
    return g_lib.mp3Start;
  };
  a.Zq2Mp3FrameTime = [] {
    const int32_t t = Pop(g_lib.mp3Times);
    if (t == -1) plat::WriteFileAtomic(g_mp3Target, "mp3");
    return t;
  };
  a.StopZq2Mp3 = [] { g_lib.calls.push_back("StopZq2Mp3"); g_lib.mp3Times.clear(); return 1; };
  a.Zq2SwfEx = [](const char*, const char* target, const char*, int32_t w, int32_t h) {
    g_lib.calls.push_back("Zq2SwfEx " + std::to_string(w) + "x" + std::to_string(h));
    g_swfTarget = target;
    return g_lib.swfStart;
  };
  a.Zq2SwfFrameTime = [] {
    const int32_t t = Pop(g_lib.swfTimes);
    if (t == -1) plat::WriteFileAtomic(g_swfTarget, "FWS");
    return t;
  };
  a.Zq2SwfAudioTime = [] { return 0; };
  a.StopZq2Swf = [] { g_lib.calls.push_back("StopZq2Swf"); g_lib.swfTimes.clear(); return 1; };
  a.XvidStop = [] { g_lib.stopped = true; g_lib.xvidPositions.clear(); g_lib.repackedBytes.clear(); return 1; };
  return a;
}
const bindings::ConvertLibrary kOptimizer = MakeOptimizer();

const bindings::MorletLibrary kMorlet = {
    [](const char*, const char* destination) {
      g_lib.calls.push_back("Q8DowngradeQ7");
      g_q7Target = destination;
      return 1;
    },
    [] {
      if (g_lib.onConvertPoll) g_lib.onConvertPoll();
      const int32_t t = Pop(g_lib.convertTimes);
      if (t == -1) plat::WriteFileAtomic(g_q7Target, "QV7M");
      return t == -1 ? g_lib.convertEnd : t;
    },
    [] {
      g_lib.calls.push_back("StopConvert");
      g_lib.convertTimes.clear();
      g_lib.convertEnd = -2;
      return 1;
    },
};

bindings::CoreLibrary MakeCore() {
  bindings::CoreLibrary c;
  c.GetLength = [](const char*) { return g_lib.length; };
  // The recording itself, or a copy an export made of it.
  c.verifyWholeZqFile = [](const char* path) {
    return path == modGlobal::MediaFile ? g_lib.verifyMedia : g_lib.verify;
  };
  c.SetExtendDataInProject = [](const char*, const char*, const char*, const char*, const char*) {
    g_lib.calls.push_back("SetExtendDataInProject");
    return g_lib.extend;
  };
  c.GetFileHeaderDim = [](const char*, int32_t* w, int32_t* h) {
    *w = g_lib.width;
    *h = g_lib.height;
    return 1;
  };
  c.GetVideoAttribute = [](const char*) { return g_lib.cameraCode; };
  c.GetExtendDataFromProject = [](const char*, const char* project, const char* cursor, const char* photo,
                                  const char*) {
    if (g_lib.projectXml.empty()) return -1;
    plat::WriteFileAtomic(project, g_lib.projectXml);
    plat::WriteFileAtomic(cursor, "GIF89a");
    plat::WriteFileAtomic(photo, "GIF89a");
    return 0;
  };
  c.ThumbCreate2 = [](const char*, const char*, const char*, int32_t, int32_t) {
    g_lib.calls.push_back("ThumbCreate2");
    return 1;
  };
  c.ThumbTime = [] { return -1; };
  return c;
}
const bindings::CoreLibrary kCore = MakeCore();

}  // namespace

Library& Lib() { return g_lib; }

void Install() {
  g_lib = Library{};
  bindings::OverrideConvertLib(&kOptimizer);
  bindings::OverrideMorletLib(&kMorlet);
  bindings::OverrideCoreLib(&kCore);
}

void Uninstall() {
  plat::com::UnregisterClass(editctl::kEditorProgId);
  bindings::OverrideConvertLib(nullptr);
  bindings::OverrideMorletLib(nullptr);
  bindings::OverrideCoreLib(nullptr);
  ui::SetDialogScript({});
}

int32_t FakeEditor::Split(const char*, const char* cmdfile) {
  std::ifstream in(cmdfile);
  std::string line;
  while (makePieces && std::getline(in, line)) {
    const std::string piece = line.substr(line.find(',', line.find(',') + 1) + 1);
    plat::WriteFileAtomic(piece.substr(0, piece.find('\r')),
                          pieceBytes ? std::string(pieceBytes, 'p') : std::string("piece"));
  }
  if (sink && fireEvent) sink->OnSplitFinished();
  return 0;
}

void InstallEditor() {
  FakeEditor::makePieces = true;
  FakeEditor::fireEvent = true;
  plat::com::RegisterClass(editctl::kEditorProgId, [] { return std::make_unique<FakeEditor>(); });
}

Boxes& AnswerBoxes(int answer) {
  g_boxes = Boxes{};
  g_boxes.answer = answer;
  ui::SetDialogScript([](const ui::DialogRequest& r) {
    ui::DialogAnswer a;
    if (r.kind == ui::DialogKind::MessageBox) {
      g_boxes.texts.push_back(r.text);
      a.result = g_boxes.answer;
    }
    return a;
  });
  return g_boxes;
}

}  // namespace fakes
