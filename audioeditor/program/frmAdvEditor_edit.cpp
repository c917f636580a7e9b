// The segment edits of the audio editor's window: the six operations with
// their undo records, undo and redo, the volume commands, the mouse on the
// segments and the track-edit menu.
#include <unistd.h>

#include <QApplication>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "appbase/bindings/advedit_library.h"
#include "appbase/bindings/core_library.h"
#include "appbase/config.h"
#include "appbase/debug_log.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_file.h"
#include "appbase/project_media.h"
#include "audioeditor/audio_import.h"
#include "audioeditor/inte_index_remap.h"
#include "audioeditor/play_list_handover.h"
#include "audioeditor/program/advedit_sampling_window.h"
#include "audioeditor/program/frmAdvEditor.h"
#include "audioeditor/seg_indexes.h"
#include "audioeditor/segment_edit_rules.h"
#include "audioeditor/track2_placement.h"
#include "audioeditor/wave_samples.h"
#include "audioeditor/widgets/ZqWaveSegment.h"
#include "audioeditor/widgets/frmAdvSetPos.h"
#include "audioeditor/widgets/frmRecAudio.h"
#include "audioeditor/widgets/frmWaveSegVol.h"
#include "core/devices/volume_exports.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "shared/save/adv_save.h"

namespace wv = audioeditor::waveview;
namespace ed = audioeditor::edits;

namespace {

constexpr char kTitle[] = "zqAdvEditor";

std::string Lang(const char* key, const char* def = "") { return modLanguage::GetLangText("frmAdvEditor", key, def); }

MemoryWaveSegment Snapshot(const IWaveSegment& w) {
  MemoryWaveSegment c;
  static_cast<IWaveSegment&>(c) = w;
  return c;
}

// The hourglass for the length of an operation, on every way out.
struct BusyCursor {
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

// ---- services for the history and the dialogs ----

int32_t frmAdvEditor::PlayerPos() const { return zqplayer ? zqplayer->GetPos() : 0; }

int32_t frmAdvEditor::PlayState() const { return zqplayer ? zqplayer->get_PlayState() : 0; }

void frmAdvEditor::WaitEvents(int32_t ms) {
  plat::Sleep(static_cast<uint32_t>(std::max(0, ms)));
  ui::DoEvents();
}

int16_t frmAdvEditor::MaxSegIndex(int16_t trackIndex) const {
  return m_tracks[static_cast<size_t>(trackIndex & 1)].MaxSegIndex;
}

void frmAdvEditor::SetMaxSegIndex(int16_t trackIndex, int16_t value) {
  m_tracks[static_cast<size_t>(trackIndex & 1)].MaxSegIndex = value;
}

void frmAdvEditor::Report(const std::string& what, const char* title) {
  modDebug::ShowDebugMsg(m_debugStep.empty() ? what : what + ": " + m_debugStep, title);
}

IWaveSegment* frmAdvEditor::FindSeg(int16_t segIndex, int16_t* trackIndex) const {
  for (int16_t t = 0; t < 2; ++t) {
    if (IWaveSegment* w = m_tracks[static_cast<size_t>(t)].Find(segIndex)) {
      if (trackIndex) *trackIndex = t;
      return w;
    }
  }
  return nullptr;
}

std::unique_ptr<ZqWaveSegment> frmAdvEditor::LoadWaveSegControl(int16_t segIndex, int16_t trackIndex) {
  auto seg = std::make_unique<ZqWaveSegment>(trackIndex == 0 ? &picTrack0 : &picTrack1);
  seg->setObjectName(QString("waveSeg%1").arg(segIndex));
  seg->MouseDown = [this](ZqWaveSegment& s, Qt::MouseButton b, Qt::KeyboardModifiers m, double x) {
    Seg_MouseDown(s, b, m, x);
  };
  seg->MouseMove = [this](ZqWaveSegment& s, Qt::MouseButtons b, double x) { Seg_MouseMove(s, b, x); };
  seg->MouseUp = [this](ZqWaveSegment& s, Qt::MouseButton b) { Seg_MouseUp(s, b); };
  return seg;
}

void frmAdvEditor::NameSegments() {
  // By place: "Track 1 segment 2" is the second from the left on the slide shown.
  for (int t = 0; t < 2; ++t) {
    const CWaveTrack& track = m_tracks[static_cast<size_t>(t)];
    int32_t slide = 0, k = 0;
    for (int32_t n = 1; n <= track.Count(); ++n) {
      auto* w = dynamic_cast<ZqWaveSegment*>(&track.item(n));
      if (!w) continue;
      if (w->slideIndex != slide) {
        slide = w->slideIndex;
        k = 0;
      }
      ++k;
      const QString name = slide == m_grid.CurrIndex
                               ? QString("Track %1 segment %2").arg(t + 1).arg(k)
                               : QString("Track %1 slide %2 segment %3").arg(t + 1).arg(slide).arg(k);
      if (w->accessibleName() != name) w->setAccessibleName(name);
    }
  }
}

void frmAdvEditor::PlaceSegment(IWaveSegment& seg) {
  const wv::SegmentPlace p =
      wv::LayOutSegment(seg.pos, seg.posEnd, m_slides.GetPos(m_grid.CurrIndex), SlideZoomOf(m_grid.CurrIndex));
  seg.Left = p.left;
  seg.Width = p.width;
}

// ---- the six operations ----

void frmAdvEditor::InsertWaveSeg(int16_t trackIndex, int16_t segIndex, const std::string& srcFile, int32_t pos,
                                 int32_t duration, int32_t srcPos, int32_t volPercent, bool bInHistory) {
  try {
    trackIndex &= 1;
    m_debugStep = "Set position and width";
    const auto n = static_cast<int32_t>(std::nearbyint(duration / 64.0));
    // Too short for one value: nothing is made, the numbering stays.
    if (n <= 0) throw std::runtime_error("a segment of " + std::to_string(duration) + " ms holds no sound");
    m_debugStep = "LoadWaveSeg(" + std::to_string(segIndex) + ")";
    if (FindSeg(segIndex)) throw std::runtime_error("the segment index is in use");
    auto seg = LoadWaveSegControl(segIndex, trackIndex);
    seg->pos = pos;
    seg->posEnd = pos + duration;
    PlaceSegment(*seg);
    m_debugStep = "Get wave samples";
    std::vector<int16_t> samples(static_cast<size_t>(n));
    const bool useIndex = !m_builder->SrcFiles.empty() && srcFile == m_builder->SrcFiles.front();
    {
      audioeditor::AdvEditSamplingWindow window(*this);
      // A failed sampling shows its own message; the values stay 0.
      audioeditor::GetWaveSamples(srcFile, samples, srcPos, srcPos + duration, n, useIndex, window);
    }
    m_debugStep = "Add waveSeg to WaveTrack";
    ZqWaveSegment* w = seg.get();
    if (!m_tracks[static_cast<size_t>(trackIndex)].Add(std::move(seg), segIndex, m_grid.CurrIndex, trackIndex, pos,
                                                       pos + duration, std::move(samples), srcFile, srcPos,
                                                       srcPos + duration, volPercent))
      throw std::runtime_error("the segment cannot be placed on its track");
    w->Visible = true;
    w->Redraw();
    m_debugStep = "Add srcFile to Collection";
    if (std::find(m_builder->SrcFiles.begin(), m_builder->SrcFiles.end(), srcFile) == m_builder->SrcFiles.end())
      m_builder->SrcFiles.push_back(srcFile);
    m_debugStep = "Update track range";
    if (m_slides.GetEnd(m_grid.CurrIndex) < w->posEnd) UpdateSlideLayout(segIndex);
    m_debugStep = "Add action to History";
    if (!bInHistory) m_history->ActionAdd("Insert", *w, 0, 0, 0);
    SetToolbar();
  } catch (const std::exception& e) {
    Report(e.what(), "InsertWaveSeg");
  }
}

void frmAdvEditor::RemoveWaveSeg(int16_t segIndex, bool bInHistory) {
  try {
    m_debugStep = "Remove waveSeg(" + std::to_string(segIndex) + ")";
    int16_t t = 0;
    IWaveSegment* w = FindSeg(segIndex, &t);
    if (!w) throw std::runtime_error("the segment is not on a track");
    const MemoryWaveSegment before = Snapshot(*w);
    CWaveTrack& track = m_tracks[static_cast<size_t>(t)];
    if (!track.Remove(track.getItemIndex(segIndex))) throw std::runtime_error("the segment cannot be removed");
    // Recorded once it is gone: a failed removal leaves no entry to undo.
    m_debugStep = "Add action to History";
    if (!bInHistory) m_history->ActionAdd("Remove", before, 0, 0, 0);
    m_debugStep = "Update track range";
    if (before.posEnd == m_slides.GetEnd(m_grid.CurrIndex)) UpdateSlideLayout(-1);
    SetToolbar();
  } catch (const std::exception& e) {
    Report(e.what(), "RemoveWaveSeg");
  }
}

void frmAdvEditor::SplitWaveSeg(int16_t segIndex, int32_t splitPos, bool bInHistory) {
  const BusyCursor busy;
  try {
    if (bSeeking) return;
    if (PlayState() == 1) ExecPlay();
    int16_t t = 0;
    m_debugStep = "Get Split Pos";
    IWaveSegment* w = FindSeg(segIndex, &t);
    if (!w) throw std::runtime_error("the segment is not on a track");
    const int32_t row = m_grid.CurrIndex;
    const int32_t s = m_slides.GetPos(row);
    double d = 0;
    if (splitPos == -1) {
      const QWidget& line = (t == 0 ? picTrack0 : picTrack1).PlayLine();
      d = std::nearbyint(line.x() - w->Left);
      splitPos = ed::AlignDown64(PlayerPos());
    } else {
      splitPos = ed::AlignDown64(splitPos);
      d = (MsToPixel(splitPos - s) - 1) - w->Left;
    }
    if (w->Width - 1 <= d || d < 1) {
      ui::MsgBox("Split line is out of range!", ui::vbOKOnly, kTitle);
      return;
    }
    // A split inside the first or the last value's interval would leave a
    // piece without sound: refused like a position out of range.
    const auto k = ed::SplitValueIndex(w->pos, w->posEnd, w->CSamples.size(), splitPos);
    if (!k) {
      ui::MsgBox("Split position is out of range!", ui::vbOKOnly, kTitle);
      return;
    }
    m_debugStep = "Load split waveSeg";
    CWaveTrack& track = m_tracks[static_cast<size_t>(t)];
    const auto ix = audioeditor::SplitSegIndexes(t, track.MaxSegIndex, m_grid.Rows());
    if (!ix) throw std::runtime_error("no segment index is left for the pieces");
    const MemoryWaveSegment whole = Snapshot(*w);
    // Recorded after every check, with the indexes the pieces will take.
    m_debugStep = "Add action to History";
    if (!bInHistory) m_history->ActionAdd("Split", whole, 0, 0, splitPos);
    m_debugStep = "Get samples from collection to array";
    ed::SplitSamples parts = ed::CutSamples(whole.CSamples, *k);
    const int32_t cut = splitPos - whole.pos;
    m_debugStep = "Load left waveSeg(" + std::to_string(ix->first) + ")";
    auto left = LoadWaveSegControl(ix->first, t);
    left->Left = whole.Left;
    left->Width = static_cast<float>(d + 1);
    ZqWaveSegment* l = left.get();
    if (!track.Add(std::move(left), ix->first, row, t, whole.pos, splitPos, std::move(parts.left), whole.srcFile,
                   whole.srcPos, whole.srcPos + cut, whole.volPercent))
      throw std::runtime_error("the left piece cannot be placed");
    m_debugStep = "Load right waveSeg(" + std::to_string(ix->second) + ")";
    auto right = LoadWaveSegControl(ix->second, t);
    right->Left = static_cast<float>(whole.Left + d);
    right->Width = static_cast<float>(whole.Width - d);
    ZqWaveSegment* r = right.get();
    if (!track.Add(std::move(right), ix->second, row, t, splitPos, whole.posEnd, std::move(parts.right),
                   whole.srcFile, whole.srcPos + cut, whole.srcPosEnd, whole.volPercent))
      throw std::runtime_error("the right piece cannot be placed");
    m_debugStep = "Remove waveSeg";
    track.Remove(track.getItemIndex(segIndex));
    for (ZqWaveSegment* piece : {l, r}) {
      piece->Visible = true;
      piece->Redraw();
    }
    SetToolbar();
  } catch (const std::exception& e) {
    Report(e.what(), "SplitWaveSeg");
  }
}

void frmAdvEditor::MergeWaveSeg(int16_t dstSegIndex, int32_t splitPos, int16_t trackIndex) {
  const BusyCursor busy;
  try {
    trackIndex &= 1;
    CWaveTrack& track = m_tracks[static_cast<size_t>(trackIndex)];
    const int32_t row = m_grid.CurrIndex;
    m_debugStep = "Set left waveSeg";
    int32_t at = 0;
    for (int32_t n = 1; n < track.Count(); ++n) {
      const IWaveSegment& s = track.item(n);
      if (s.slideIndex == row && s.posEnd == splitPos) {
        at = n;
        break;
      }
    }
    if (at == 0) {
      ui::MsgBox("Failed to find left waveSeg!", ui::vbOKOnly, kTitle);
      return;
    }
    m_debugStep = "Set right waveSeg";
    const MemoryWaveSegment a = Snapshot(track.item(at)), b = Snapshot(track.item(at + 1));
    if (b.srcFile != a.srcFile || b.srcPos != a.srcPosEnd || b.volPercent != a.volPercent || b.pos != a.posEnd ||
        b.slideIndex != row) {
      ui::MsgBox("Failed to find right waveSeg!", ui::vbOKOnly, kTitle);
      return;
    }
    m_debugStep = "Merge samples";
    std::vector<int16_t> all = a.CSamples;
    all.insert(all.end(), b.CSamples.begin(), b.CSamples.end());
    m_debugStep = "Remove original waveSeg";
    track.Remove(track.getItemIndex(a.segIndex));
    track.Remove(track.getItemIndex(b.segIndex));
    m_debugStep = "LoadWaveSeg(" + std::to_string(dstSegIndex) + ")";
    auto seg = LoadWaveSegControl(dstSegIndex, trackIndex);
    seg->Left = a.Left;
    seg->Width = a.Width + b.Width - 1;
    ZqWaveSegment* w = seg.get();
    m_debugStep = "Add waveSeg to WaveTrack";
    if (!track.Add(std::move(seg), dstSegIndex, row, trackIndex, a.pos, b.posEnd, std::move(all), a.srcFile, a.srcPos,
                   b.srcPosEnd, a.volPercent))
      throw std::runtime_error("the joined segment cannot be placed");
    w->Visible = true;
    w->Redraw();
  } catch (const std::exception& e) {
    Report(e.what(), "MergeWaveSeg");
  }
}

void frmAdvEditor::MoveWaveSeg(int16_t segIndex, int32_t posDiff, bool bHasMoved, bool bInHistory) {
  try {
    IWaveSegment* w = FindSeg(segIndex);
    if (!w) throw std::runtime_error("the segment is not on a track");
    if (!bHasMoved) {
      m_debugStep = "Modify position of waveSeg";
      w->MoveTo(w->pos + posDiff);
      w->Left = static_cast<float>(MsToPixel(w->pos - m_slides.GetPos(m_grid.CurrIndex)) - 1);
      w->Redraw();
      m_debugStep = "Update Slide Length";
      UpdateSlideLayout(-1);
    }
    m_debugStep = "Add action to History";
    if (!bInHistory) m_history->ActionAdd("Move", *w, posDiff, 0, 0);
    SetToolbar();
  } catch (const std::exception& e) {
    Report(e.what(), "MoveWaveSeg");
  }
}

void frmAdvEditor::VolAdjust(int16_t segIndex, int32_t volDiff, bool bInHistory) {
  const BusyCursor busy;
  try {
    m_debugStep = "Check volume";
    IWaveSegment* w = FindSeg(segIndex);
    if (!w) throw std::runtime_error("the segment is not on a track");
    if (w->volPercent + volDiff < 0) return;
    m_debugStep = "Modify volume";
    w->volPercent += volDiff;
    w->Redraw();
    m_debugStep = "Add action to History";
    if (!bInHistory) m_history->ActionAdd("VolAdjust", *w, 0, volDiff, 0);
    SetToolbar();
  } catch (const std::exception& e) {
    Report(e.what(), "VolAdjust");
  }
}

void frmAdvEditor::RemoveWaveSegs(const std::vector<int16_t>& segIndexes) {
  for (int16_t s : segIndexes) RemoveWaveSeg(s, false);
}

// ---- narration on Track 2 ----

void frmAdvEditor::cmdImportAudio_Click() {
  if (bSeeking || bWebPageShown || !zqplayer) return;
  if (PlayState() == 1) ExecPlay();
  ui::FileDialogOptions o;
  o.title = "Select an audio/video file";
  o.filter = audioeditor::kImportFilter;
  if (!ui::ShowOpen(o) || o.fileName.empty()) return;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(o.fileName, ec)) {
    ui::MsgBox("\"" + o.fileName + "\" does not exist!");
    return;
  }
  audioeditor::ImportTexts texts;
  texts.caption = Lang("msgImportAudio", "Import Audio");
  texts.progress = Lang("msgImporting", "Importing... (%s%)");
  texts.failure = Lang("msgImportFailure", "Failed to import audio!");
  texts.stepNum = Lang("msgStepNum", "Step %s");
  texts.transcode.progress = Lang("msgTranscoding", "Transcoding... (%s%)");
  texts.transcode.failure = Lang("msgTranscodeFailure", "Failed to import audio because of transcoding error!");
  texts.transcode.cancel = modLanguage::GetLangText("frmCommon", "cmdCancel", "Cancel");
  std::string zqa;
  BusyScope busy(*this);
  const int32_t duration = audioeditor::ImportAudioFile(this, o.fileName, m_advAudioFolder, zqa, texts);
  if (duration <= 0) return;
  int32_t pos = ed::AlignDown64(PlayerPos());
  ImportZqaFile(zqa, pos, duration, false);
  SeekInSlide(pos - m_slides.GetPos(m_grid.CurrIndex));
  SetTrackSelected(1, true);
  SelectSegsAtPlayLine();
}

void frmAdvEditor::cmdRecAudio_Click() {
  if (bSeeking || bWebPageShown || bRecording || !zqplayer) return;
  const bindings::CoreLibrary& core = bindings::CoreLib();
  std::error_code ec;
  int n = std::max(1, m_nextRecNumber);
  while (std::filesystem::exists(plat::PathJoin(m_advAudioFolder, "Rec(" + std::to_string(n) + ").zqa"), ec)) ++n;
  m_recFile = plat::PathJoin(m_advAudioFolder, "Rec(" + std::to_string(n) + ").zqa");
  m_nextRecNumber = n + 1;
  m_recPlaced = false;
  if (PlayState() == 1) ExecPlay();
  // The project plays without sound while the narration is recorded.
  bSilent = true;
  startRecAudioPos = ed::AlignDown64(PlayerPos());
  const int32_t slideStart = m_slides.GetPos(m_grid.CurrIndex);
  SeekInSlide(startRecAudioPos - slideStart);
  bSilent = false;
  const uint64_t until = plat::GetTickCount64() + 10000;
  while (bSeeking && plat::GetTickCount64() < until) WaitEvents(50);
  // Any refusal hands the player its sounding list again.
  const auto refuse = [&](const std::string& why) {
    bRecording = false;
    if (!why.empty()) ui::MsgBox(why);
    SeekInSlide(startRecAudioPos - slideStart);
  };
  const auto reset = bindings::CoreLib().zqResetAVDevice;
  if (!reset || reset() == 0) return refuse("ResetAVDevice Error!");
  if (modConfig::SetupAVDevice(true) < 0)
    return refuse(modLanguage::GetLangText("frmConfig", "msgNoAudio", "No audio input device is available."));
  if (!core.CheckAudioDevice || !core.CloseAudioDevice || !core.StartRecordAudio || !core.StopRecordAudio)
    return refuse("The core library cannot record sound.");
  bRecording = true;
  // The names buffer with its size; the device must really open.
  std::vector<char> names(static_cast<size_t>(kSourceNamesBytes) + 1, '\0');
  const int32_t kbps = core.GetAudioBitrate ? core.GetAudioBitrate(session_.MediaFile().c_str()) : 0;
  if (core.CheckAudioDevice(names.data(), m_recFile.c_str(), kbps) <= 0) {
    core.CloseAudioDevice();
    return refuse(Lang("msgRecDeviceRefused", "The microphone cannot be opened for recording."));
  }
  nScrollBeforeRec = hScrWave.value();
  UpdateWaveScroll(false, -1);
  RecAudioHost host;
  host.startRecord = [&core] { return core.StartRecordAudio(); };
  host.stopRecord = [&core] { return core.StopRecordAudio(); };
  host.inputLevel = [&core] { return core.GetAudioVolume ? core.GetAudioVolume() : 0; };
  host.execPlay = [this] { ExecPlay(); };
  host.execStopRecord = [this] { ExecStopRecord(); };
  host.startPos = [this] { return startRecAudioPos; };
  host.setPosInfo = [this](int32_t ms) { SetPosInfo(std::min(ms, m_slides.GetEnd(m_grid.CurrIndex))); };
  // A close asked meanwhile waits until the take is placed.
  BusyScope busy(*this);
  frmRecAudio dialog(std::move(host), this);
  dialog.outFile = m_recFile;
  dialog.Show(true);
  if (dialog.DeviceLost())
    ui::MsgBox(
        m_recPlaced
            ? Lang("msgRecDeviceLost",
                   "The microphone stopped delivering sound. What was recorded up to then is on Track 2.")
            : Lang("msgRecDeviceLostEmpty", "The microphone stopped delivering sound before anything was recorded."));
  else if (dialog.Started() && !m_recPlaced)
    ui::MsgBox(Lang("msgRecNothing", "Nothing was recorded: the microphone delivered no sound."));
}

void frmAdvEditor::ExecStopRecord() {
  if (!bRecording) return;
  if (PlayState() == 1) ExecPlay();
  const bindings::CoreLibrary& core = bindings::CoreLib();
  if (core.CloseAudioDevice) core.CloseAudioDevice();
  bRecording = false;
  const auto length = bindings::AdvEditLib().zqaGetDuration;
  const int32_t duration = length ? length(m_recFile.c_str()) : 0;
  const int32_t slideStart = m_slides.GetPos(m_grid.CurrIndex);
  // Nothing or less than one 64-ms value recorded: nothing placed, and the
  // silent play list gives way to the sounding one.
  if (duration <= 32) {
    std::error_code ec;
    std::filesystem::remove(m_recFile, ec);
    SeekInSlide(startRecAudioPos - slideStart);
    return;
  }
  int32_t pos = startRecAudioPos;
  ImportZqaFile(m_recFile, pos, duration, true);
  m_recPlaced = true;
  SeekInSlide(pos - slideStart);
  SetTrackSelected(1, true);
  SelectSegsAtPlayLine();
  UpdateWaveScroll(false, nScrollBeforeRec);
  while (GetWaveRightEdge() > wv::kCanvasWidth && wv::CanZoomOut(m_slides.GetLen(m_grid.CurrIndex),
                                                                   SlideZoomOf(m_grid.CurrIndex), VisibleWidth()))
    doZoom(SlideZoomOf(m_grid.CurrIndex) * 2, false);
}

void frmAdvEditor::ImportZqaFile(const std::string& srcFile, int32_t& pos, int32_t duration, bool bOverwrite) {
  picRuler.setEnabled(false);
  m_history->StartGroup();
  try {
    const int32_t row = m_grid.CurrIndex;
    const int16_t s = audioeditor::FindSegInRange(m_tracks[1], row, pos, pos + duration);
    if (s != -1) {
      if (bOverwrite) {
        audioeditor::ClearRangeForOverwrite(m_tracks[1], *this, row, pos, duration, s);
      } else {
        audioeditor::MakeRoomForInsert(m_tracks[1], *this, row, pos, duration, s);
        UpdateSlideLayout(-1);
      }
    }
    const auto index = audioeditor::NextTrack2SegIndex(m_tracks[1].MaxSegIndex);
    if (!index) throw std::runtime_error("no segment index is left on Track 2");
    InsertWaveSeg(1, *index, srcFile, pos, duration, 0, 100, false);
    DrawRuler(m_slides.GetLen(row));
  } catch (const std::exception& e) {
    ui::MsgBox(e.what(), ui::vbOKOnly, "ImportZqaFile");
  }
  m_history->EndGroup();
  picRuler.setEnabled(true);
  SetToolbar();
}

// ---- undo, redo and the volume commands ----

void frmAdvEditor::SeekAgainInSlide() {
  if (!zqplayer || bWebPageShown) return;
  SeekInSlide(PlayerPos() - m_slides.GetPos(m_grid.CurrIndex));
}

void frmAdvEditor::Undo_Click() { UndoRedo(false, "Undo_Click"); }

void frmAdvEditor::Redo_Click() { UndoRedo(true, "Redo_Click"); }

void frmAdvEditor::UndoRedo(bool redo, const char* title) {
  if (bSeeking || bInUndoRedo || !m_history) return;
  if (!(redo ? m_history->CanRedo() : m_history->CanUndo())) return;
  // Cleared on every way out, a failure included.
  bInUndoRedo = true;
  try {
    if (PlayState() == 1) ExecPlay();
    if (redo) m_history->Redo();
    else m_history->Undo();
    SeekAgainInSlide();
    SetToolbar();
  } catch (const std::exception& e) {
    modDebug::ShowDebugMsg(e.what(), title);
  }
  bInUndoRedo = false;
}

void frmAdvEditor::BatchVolAdjust(int32_t volDiff) {
  if (bSeeking || !m_history) return;
  m_history->StartGroup();
  try {
    bool counted = false, changed = false;
    for (CWaveTrack& t : m_tracks) {
      std::vector<int16_t> chosen;
      for (int32_t n = 1; n <= t.Count(); ++n) {
        const IWaveSegment& s = t.item(n);
        if (s.selected && s.slideIndex == m_grid.CurrIndex) {
          counted = true;
          if (s.volPercent + volDiff >= 0) chosen.push_back(s.segIndex);
        }
      }
      for (int16_t s : chosen) {
        VolAdjust(s, volDiff, false);
        changed = true;
      }
    }
    if (!counted) ui::MsgBox(Lang("msgSelectWaveSeg", "Please select a wave segment first!"));
    if (changed) SeekAgainInSlide();
  } catch (const std::exception& e) {
    ui::MsgBox(e.what(), ui::vbOKOnly, "BatchVolAdjust");
  }
  m_history->EndGroup();
  SetToolbar();
}

// ---- the mouse on the tracks ----

void frmAdvEditor::Seg_MouseDown(ZqWaveSegment& seg, Qt::MouseButton button, Qt::KeyboardModifiers mods, double x) {
  if (bSeeking || bWebPageShown) return;
  if (button != Qt::LeftButton && button != Qt::RightButton) return;
  int16_t shift = 0;
  if (button == Qt::LeftButton) {
    if (mods & Qt::ControlModifier) shift = 2;
    else if (mods & Qt::ShiftModifier) shift = 1;
    seg.bDragging = true;
    dragStartX = x;
    dragStartPos = seg.pos;
    dragStartLeft = static_cast<int32_t>(std::nearbyint(seg.Left));
  }
  for (int16_t t = 0; t < 2; ++t) {
    CWaveTrack& track = m_tracks[static_cast<size_t>(t)];
    if (t == seg.trackIndex) {
      track.SelectSeg(seg.segIndex, shift);
      SetTrackSelected(t, true);
    } else {
      track.DeSelectAll();
    }
    for (int32_t n = 1; n <= track.Count(); ++n) track.item(n).Redraw();
  }
}

void frmAdvEditor::Seg_MouseMove(ZqWaveSegment& seg, Qt::MouseButtons buttons, double x) {
  if (buttons != Qt::LeftButton || !seg.bDragging || bSeeking) return;
  const CWaveTrack& track = m_tracks[static_cast<size_t>(seg.trackIndex & 1)];
  ed::DragInput in;
  in.left = seg.Left;
  in.width = seg.Width;
  in.dx = x - dragStartX;
  in.slideStart = m_slides.GetPos(m_grid.CurrIndex);
  in.duration = seg.duration();
  in.zoom = SlideZoomOf(m_grid.CurrIndex);
  const int32_t k = track.getItemIndex(seg.segIndex);
  const auto neighbour = [&](int32_t at, ed::DragNeighbour& nb) {
    if (at < 1 || at > track.Count()) return;
    const IWaveSegment& o = track.item(at);
    if (o.slideIndex != seg.slideIndex) return;
    nb = {true, o.Left, o.Width, o.pos, o.posEnd};
  };
  neighbour(k - 1, in.prev);
  neighbour(k + 1, in.next);
  const ed::DragOutput out = ed::DragStep(in);
  if (out.left == seg.Left && out.pos == seg.pos) return;
  seg.Left = out.left;
  seg.MoveTo(out.pos);
  seg.Redraw();
  UpdateSlideLayout(-1);
  DrawRuler(m_slides.GetLen(m_grid.CurrIndex));
}

void frmAdvEditor::Seg_MouseUp(ZqWaveSegment& seg, Qt::MouseButton button) {
  if (button == Qt::RightButton) {
    if (!bSeeking) ShowTrackEditMenu(true);
    return;
  }
  if (button != Qt::LeftButton || !seg.bDragging) return;
  seg.bDragging = false;
  if (std::nearbyint(seg.Left) != dragStartLeft && seg.trackIndex == 0 && bHasVideoRecords) {
    seg.Left = static_cast<float>(dragStartLeft);
    seg.MoveTo(dragStartPos);
    seg.Redraw();
    UpdateSlideLayout(-1);
    ui::MsgBox(Lang("msgCannotMoveSeg", "Cannot move segments in Track 1 because there are video records!"),
               ui::vbOKOnly, kTitle);
    return;
  }
  if (seg.pos == dragStartPos) return;
  UpdateSlideLayout(-1);
  MoveWaveSeg(seg.segIndex, seg.pos - dragStartPos, true, false);
  DrawRuler(m_slides.GetLen(m_grid.CurrIndex));
  SeekAgainInSlide();
}

void frmAdvEditor::SelectSegsAtPlayLine() {
  for (int16_t t = 0; t < 2; ++t) {
    CWaveTrack& track = m_tracks[static_cast<size_t>(t)];
    track.DeSelectAll();
    const int line = (t == 0 ? picTrack0 : picTrack1).PlayLine().x();
    if (track.selected) {
      for (int32_t n = 1; n <= track.Count(); ++n) {
        const IWaveSegment& s = track.item(n);
        if (s.slideIndex == m_grid.CurrIndex && s.Left <= line && s.Left + s.Width - 1 > line)
          track.SelectSeg(s.segIndex, 0);
      }
    }
    for (int32_t n = 1; n <= track.Count(); ++n) track.item(n).Redraw();
  }
}

// ---- the track-edit menu ----

void frmAdvEditor::ShowTrackEditMenu(bool segmentForm) {
  const std::array<float, 2> lines{static_cast<float>(picTrack0.PlayLine().x()),
                                   static_cast<float>(picTrack1.PlayLine().x())};
  const ed::TrackMenuState s = ed::TrackMenuEnabling(m_tracks, m_grid.CurrIndex, lines);
  mnuSplit.SetEnabled(s.split);
  mnuRemove.SetEnabled(s.remove);
  mnuSep1->setVisible(segmentForm);
  mnuSetVol.SetVisible(segmentForm);
  ui::PopupMenu(&mnuTrackEdit);
}

void frmAdvEditor::SplitAtPlayLine(int16_t trackIndex, bool bSelectedOnly) {
  const CWaveTrack& track = m_tracks[static_cast<size_t>(trackIndex)];
  const float line = static_cast<float>((trackIndex == 0 ? picTrack0 : picTrack1).PlayLine().x());
  for (int32_t n = 1; n <= track.Count(); ++n) {
    const IWaveSegment& s = track.item(n);
    if (s.slideIndex != m_grid.CurrIndex || !(s.Left + 1 < line && line < s.Left + s.Width - 2)) continue;
    if (s.selected || !bSelectedOnly) {
      SplitWaveSeg(s.segIndex, -1, false);
      SelectSegsAtPlayLine();
    }
    return;
  }
}

void frmAdvEditor::mnuSplit_Click() {
  if (bSeeking) return;
  m_history->StartGroup();
  try {
    for (int16_t t = 0; t < 2; ++t)
      if (m_tracks[static_cast<size_t>(t)].selected) SplitAtPlayLine(t, true);
  } catch (const std::exception& e) {
    ui::MsgBox(e.what(), ui::vbOKOnly, "mnuSplit_Click");
  }
  m_history->EndGroup();
  SetToolbar();
}

void frmAdvEditor::mnuRemove_Click() {
  // Refused during a seek, like the other edits.
  const ed::RemoveRefusal why = ed::CheckRemove(m_tracks, m_grid.CurrIndex, bSeeking, bHasVideoRecords);
  if (why == ed::RemoveRefusal::Seeking) return;
  if (why == ed::RemoveRefusal::VideoRecords) {
    ui::MsgBox(Lang("msgCannotRemoveSeg", "Cannot remove segments in Track 1 because there are video records!"),
               ui::vbOKOnly, kTitle);
    return;
  }
  m_history->StartGroup();
  try {
    if (why == ed::RemoveRefusal::WholeTrack1) {
      ui::MsgBox(Lang("msgCannotRemoveAllSeg", "A slide keeps at least one segment on Track 1."), ui::vbOKOnly,
                 kTitle);
    } else {
      const std::vector<int16_t> chosen = ed::SegmentsToRemove(m_tracks, m_grid.CurrIndex);
      if (!chosen.empty()) {
        RemoveWaveSegs(chosen);
        UpdateSlideLayout(-1);
        DrawRuler(m_slides.GetLen(m_grid.CurrIndex));
        SeekAgainInSlide();
      }
    }
  } catch (const std::exception& e) {
    ui::MsgBox(e.what(), ui::vbOKOnly, "mnuRemove_Click");
  }
  m_history->EndGroup();
  SetToolbar();
}

void frmAdvEditor::mnuSetVol_Click() {
  if (bSeeking) return;
  if (PlayState() == 1) ExecPlay();
  IWaveSegment* chosen = nullptr;
  for (const CWaveTrack& t : m_tracks) {
    for (int32_t n = 1; n <= t.Count(); ++n) {
      IWaveSegment& s = t.item(n);
      if (!s.selected || s.slideIndex != m_grid.CurrIndex) continue;
      if (chosen) {
        ui::MsgBox("Cannot set volume of more than one wave segment!");
        return;
      }
      chosen = &s;
    }
  }
  if (!chosen) return;
  int32_t segVolPercent = chosen->volPercent;
  {
    frmWaveSegVol dialog(segVolPercent);
    dialog.Show(true);
  }
  if (segVolPercent != chosen->volPercent) BatchVolAdjust(segVolPercent - chosen->volPercent);
}

// ---- the position dialog ----

void frmAdvEditor::OpenSetPos() {
  if (bSeeking || bWebPageShown || !zqplayer) return;
  if (PlayState() == 1) ExecPlay();
  CloseSetPos();
  SetPosHost host;
  host.slideStart = [this] { return m_slides.GetPos(m_grid.CurrIndex); };
  host.slideEnd = [this] { return m_slides.GetEnd(m_grid.CurrIndex); };
  host.playerPos = [this] { return PlayerPos(); };
  host.isPage = [this] { return !m_grid.GetUrl(m_grid.CurrIndex).empty(); };
  host.seeking = [this] { return bSeeking; };
  host.playing = [this] { return PlayState() == 1; };
  host.pause = [this] { ExecPlay(); };
  host.seekTo = [this](int32_t ms) { zqSeekTo(ms); };
  m_setPos = std::make_unique<frmAdvSetPos>(std::move(host));
  m_setPos->Show(false);
}

void frmAdvEditor::CloseSetPos() {
  if (!m_setPos) return;
  if (m_setPos->IsLoaded()) m_setPos->Unload();
  // Not deleted here: this may run from inside the dialog's own handlers.
  m_setPos->hide();
}

// ---- saving ----

void frmAdvEditor::Save_Click() {
  if (bSeeking) return;
  SaveProject();
}

bool frmAdvEditor::SaveProject() {
  if (bSeeking || !zqplayer) return false;
  BusyScope busy(*this);
  namespace fs = std::filesystem;
  ExecStop(false);
  if (QAction* a = Toolbar1.Button("Save")) a->setEnabled(false);
  CProjectFile& project = session_.Project();
  const std::string newMedia = plat::PathJoin(m_advTempFolder, "media.zq");
  const std::string zqp = plat::PathJoin(session_.Folder(), "project.zqp");
  const std::string zqpBackup = zqp + ".adv.tmp";
  const std::string points = plat::PathJoin(session_.Folder(), "inteIndex.txt");
  const std::string pointsBackup = points + ".adv.tmp";
  std::string tempInte;
  bool zqpTouched = false, pointsTouched = false;
  std::error_code ec;
  // Back to the state before the save: the files of the working folder as
  // they were, the project's media untouched, the edits kept.
  const auto failed = [&] {
    if (zqpTouched && fs::exists(zqpBackup, ec)) modGlobal::MoveFileTo(zqpBackup, zqp, true);
    if (pointsTouched && fs::exists(pointsBackup, ec)) modGlobal::MoveFileTo(pointsBackup, points, true);
    fs::remove(newMedia, ec);
    if (!tempInte.empty()) fs::remove(tempInte, ec);
    SetToolbar();
    return false;
  };
  try {
    m_debugStep = "Clear media.zq in temp folder";
    fs::remove(newMedia, ec);
    m_debugStep = "Set PlayList";
    audioeditor::PlayerPlayListTarget target(*zqplayer);
    const audioeditor::PlayListInputs in{m_slides, m_grid, SlideWaveLoaded, m_tracks, OriginalVolPercent};
    if (!m_builder->BuildAndSendPlayList(in, false, target)) AbortEditor();
    m_debugStep = "Save temp inteIndex.txt";
    if (audioeditor::NeedsInteIndexRemap(m_inte, m_builder->FrameSegArray, m_grid)) {
      std::string pattern = plat::PathJoin(plat::TempFolder(), "inte_XXXXXX");
      const int fd = ::mkstemp(pattern.data());
      if (fd < 0) throw std::runtime_error("no temporary file for the collected index points");
      ::close(fd);
      tempInte = pattern;
      if (!audioeditor::WriteRemappedInteIndex(m_inte, m_builder->FrameSegArray, m_slides.duration(), tempInte))
        throw std::runtime_error("the collected index points cannot be written");
    }
    m_debugStep = "zq AdvSave";
    std::vector<::AudioSegRecord> audio;
    std::vector<::FrameSegRecord> frames;
    const std::string why = audioeditor::LibraryRecords(*m_builder, audio, frames);
    if (!why.empty()) throw std::runtime_error(why);
    audioeditor::AdvSaveTexts texts;
    texts.caption = Lang("msgSaveProj", "Save project");
    texts.progress = Lang("msgSaving", "Saving... (%s%)");
    texts.failure = Lang("msgSaveFailure", "Failed to save project!");
    if (!audioeditor::DoZqAdvSave(this, m_advTempFolder, audioeditor::JoinSources(m_builder->SrcFiles),
                                  static_cast<int32_t>(m_builder->SrcFiles.size()), audio, frames, texts))
      return failed();
    if (!modGlobal::VerifyProjectMedia(newMedia, true, false)) {
      ui::MsgBox("Save project failed! ( Verify file error )");
      return failed();
    }
    const auto length = bindings::CoreLib().GetLength;
    if (!length || length(newMedia.c_str()) != m_slides.duration()) {
      ui::MsgBox("Save project failed! ( Unmatched Duration )");
      return failed();
    }
    m_debugStep = "title";
    if (m_grid.Rows() >= 1 && m_grid.GetTitle(1).rfind("...", 0) == 0)
      m_grid.SetTitle(1, m_grid.GetTitle(1).substr(3), true);
    m_debugStep = "Set pos, posEnd, titile of zqp";
    for (int r = 1; r <= m_grid.Rows() && static_cast<size_t>(r) <= project.IndexItem.size(); ++r) {
      CIndexItem& item = project.IndexItem[static_cast<size_t>(r - 1)];
      item.title = m_grid.GetTitle(r);
      if (m_grid.GetUrl(r).empty()) {
        item.pos = std::to_string(m_slides.GetPos(r));
        item.PosEnd = std::to_string(m_slides.GetEnd(r));
      }
    }
    m_debugStep = "Set MaxScreenSize of zqp";
    int32_t mw = 0, mh = 0;
    if (const auto dim = bindings::CoreLib().GetFileHeaderDim) dim(newMedia.c_str(), &mw, &mh);
    project.MaxScreenSize = std::to_string(mw) + "x" + std::to_string(mh);
    m_debugStep = "Backup project.zqp";
    if (!modGlobal::CopyFileTo(zqp, zqpBackup)) throw std::runtime_error("project.zqp cannot be copied");
    zqpTouched = true;
    m_debugStep = "Set duration of zqp and save";
    project.set_duration(m_slides.duration());
    if (!project.Save("")) return failed();
    m_debugStep = "Move the saved files to project folder";
    if (!tempInte.empty()) {
      if (fs::exists(points, ec) && !modGlobal::CopyFileTo(points, pointsBackup))
        throw std::runtime_error("inteIndex.txt cannot be copied");
      pointsTouched = true;
      if (!modGlobal::MoveFileTo(tempInte, points, false)) return failed();
      tempInte.clear();
    }
    // The project goes into the new file before it replaces the old one: the
    // media on disk is at every moment the old project or the new one.
    bool embedded = true;
    const auto embed = [&](const std::string& copy) {
      embedded = EmbedProject(copy);
      return embedded;
    };
    if (!audioeditor::ReplaceFileRetry(newMedia, session_.MediaFile(), 10, 500, embed)) {
      ui::MsgBox(embedded ? "Save Project Failed! (Move file error)"
                          : "Save Project Failed! (The project data cannot be stored in the media file)");
      return failed();
    }
    fs::remove(zqpBackup, ec);
    fs::remove(pointsBackup, ec);
    zqpTouched = pointsTouched = false;
    m_debugStep = "Overwrite inteIndex and reload";
    m_inte.Load(points, static_cast<int32_t>(project.duration()));
    m_debugStep = "Update ListView";
    const int32_t row = m_grid.CurrIndex;
    RefillGrid();
    m_debugStep = "ActionReset";
    m_history->ActionReset();
    m_debugStep = "Reload media.zq";
    ReloadMedia();
    m_debugStep = "Loadslide " + std::to_string(row);
    if (!bClosing) LoadSlide(row);
    m_debugStep = "SetToolbar";
    SetToolbar();
    return true;
  } catch (const std::exception& e) {
    modDebug::ShowDebugMsg(m_debugStep + ": " + e.what(), "Save_Click");
  }
  return failed();
}

bool frmAdvEditor::EmbedProject(const std::string& media) {
  const auto embed = bindings::CoreLib().SetExtendDataInProject;
  if (!embed) return false;
  CProjectFile& project = session_.Project();
  const std::string zqp = plat::PathJoin(session_.Folder(), "project.zqp");
  std::string cursor = plat::PathJoin(session_.Folder(), "icons/cursor.gif");
  std::string photo = modGlobal::PhotoToEmbed(session_.Folder(), project.PhotoFile);
  std::string points = plat::PathJoin(session_.Folder(), "inteIndex.txt");
  // A missing cursor picture, photo (no default either) or points embed as empty.
  const std::string empty = plat::PathJoin(m_advTempFolder, "empty.bin");
  { std::ofstream(empty, std::ios::binary | std::ios::trunc); }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(cursor, ec)) cursor = empty;
  if (photo.empty()) photo = empty;
  if (!std::filesystem::is_regular_file(points, ec)) points = empty;
  return embed(media.c_str(), zqp.c_str(), cursor.c_str(), photo.c_str(), points.c_str()) == 0;
}

void frmAdvEditor::RefillGrid() {
  const CProjectFile& project = session_.Project();
  m_selecting = true;
  ListView.setRowCount(0);
  m_grid.Redraw(false);
  m_grid.duration = static_cast<int32_t>(project.duration());
  for (const CIndexItem& it : project.IndexItem) m_grid.Append(it.title, it.pos, it.RecDate, it.Url, "");
  m_grid.Update();
  m_grid.Redraw(true);
  m_selecting = false;
}

void frmAdvEditor::ReloadMedia() {
  zqplayer->SetFile(session_.MediaFile());
  zqplayer->LoadCursorFile(plat::PathJoin(session_.Folder(), "icons/cursor.gif"));
  zqplayer->SetVideoWindowOffset(picVideo.x() - zqpHost.x(), picVideo.y() - zqpHost.y(), 160, 120);
  const size_t n = static_cast<size_t>(std::max(0, m_grid.Rows()));
  SlideWaveLoaded.assign(n, false);
  SlideZoom.assign(n, 1);
  audioeditor::ResetSlideList(m_slides, m_grid);
  for (CWaveTrack& t : m_tracks) t.RemoveAll();
  modGlobal::RecreateFolder(m_advAudioFolder);
  m_nextRecNumber = 1;
  if (m_builder->SrcFiles.size() > 1) m_builder->SrcFiles.resize(1);
}
