#include "appbase/capture_monitor.h"

#include <sys/stat.h>

#include <cmath>

#include "appbase/bindings/core_library.h"
#include "appbase/common_text.h"
#include "appbase/display_modes.h"
#include "appbase/frmCapSize.h"
#include "appbase/frmMask.h"
#include "appbase/frmSelectMonitor.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/main_bar.h"
#include "appbase/media_zq.h"
#include "appbase/project_file.h"
#include "appbase/project_session.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"

namespace modGlobal {
namespace {

namespace pd = plat::display;

constexpr int64_t kLargeArea = 1049088;  // 1366 x 768

bool InAddin() { return HostMode == "PPT"; }
bool ScaledAddin() { return InAddin() && WinVersion >= 63; }

void Message(const std::string& text) { ui::MsgBox(text, ui::vbOKOnly, modLanguage::kProductName); }

std::string NoResolutionText() {
  const std::string p = modLanguage::kProductName;
  return p + " cannot get monitor resolution. Please report this error to " + p + " developer.";
}

int32_t Down4(int32_t v) { return v - v % 4; }
int32_t RoundEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

bool IsLarge(int32_t w, int32_t h) { return int64_t{w} * h > kLargeArea || w > 1366 || h > 800; }

// The capture monitor's size read again; true when it changed (and is stored).
bool Reread() {
  const int32_t w = GetMonitorWidth(CaptureMonitor, 0), h = GetMonitorHeight(CaptureMonitor, 0);
  if (w == MonitorWidth && h == MonitorHeight) return false;
  MonitorWidth = w;
  MonitorHeight = h;
  return true;
}

struct KeptAnswers {
  bool keeping = false;
  std::optional<bool> large, different, ratio;
};
KeptAnswers& Kept() {
  static KeptAnswers kept;
  return kept;
}

template <class F>
bool Answer(std::optional<bool>& slot, F ask) {
  if (Kept().keeping && slot) return *slot;
  const bool answer = ask();
  if (Kept().keeping) slot = answer;
  return answer;
}

bool AskDiffRatio() {
  return Answer(Kept().ratio, [] {
    const std::string text = modLanguage::GetLangText(
        "frmPPT", "msgDiffRatio",
        "This presentation and the screen use different aspect ratios!\nDo you want to record only the region of "
        "the slide?");
    return ui::MsgBox(text, ui::vbYesNo, modLanguage::kProductName) == ui::vbYes;
  });
}

// The modes of the monitor's device at the current depth and rate, in
// enumeration order; false when the monitor cannot be read.
bool KeptModes(uint32_t monitor, std::vector<pd::Mode>& kept) {
  pd::DisplayBackend* d = pd::Display();
  std::string device;
  if (monitor != 0) {
    std::optional<pd::MonitorInfo> info = GetMonitorInfo(monitor);
    if (!info) return false;
    device = info->deviceName;
  }
  pd::Mode current;
  if (!d || !d->CurrentMode(device, current)) return false;
  pd::Mode m;
  for (int32_t n = 0; d->EnumMode(device, n, m); ++n)
    if (m.bitsPerPixel == current.bitsPerPixel && m.refresh == current.refresh) kept.push_back(m);
  return true;
}

bool Larger(const pd::Mode& m, int32_t w, int32_t h) { return m.width > w || (m.width == w && m.height > h); }

void PlaceMask(frmMask& mask, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  PhysicalToLogicalRect(left, top, right, bottom);
  mask.Load();
  mask.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  mask.show();
  mask.setGeometry(left, top, right - left, bottom - top);
}

}  // namespace

std::string SizeText(int32_t width, int32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

bool LoadMaskForms(float x, float y, const appbase::ProjectSession& session) {
  if (CheckCaptureMonitor(x, y, session)) return true;
  Mask1Form().Unload();
  Mask2Form().Unload();
  return false;
}

bool LoadMaskForms(float x, float y) { return LoadMaskForms(x, y, appbase::ProjectSession::Program()); }

bool CheckCaptureMonitor(float x, float y) { return CheckCaptureMonitor(x, y, appbase::ProjectSession::Program()); }

bool CheckCaptureMonitor(float x, float y, const appbase::ProjectSession& session) {
  pd::DisplayBackend* d = pd::Display();
  const int32_t bpp = d ? d->BitsPerPixel() : 0;
  if (bpp != 16 && bpp != 24 && bpp != 32) {
    Message(std::string(modLanguage::kProductName) + " does not support " + std::to_string(bpp) +
            "bits color depth. (16, 24 or 32 bits are supported)");
    return false;
  }

  int32_t px = 0, py = 0;
  if (InAddin()) {
    px = PointsToPixelsX(x);
    py = PointsToPixelsY(y);
  } else if (CaptureMode != 0) {
    px = RecRegion.RecLeft;
    py = RecRegion.RecTop;
  } else {
    if (!EnumMonitors(session)) {
      Message(modLanguage::GetLangText("monitor", "msgLimit",
                                       std::string(modLanguage::kProductName) +
                                           " does not support more than 6 monitors!"));
      return false;
    }
    SelectedMonitorIndex = PrimaryMonitorIndex < 0 ? 0 : PrimaryMonitorIndex;
    if (MonitorCount > 1) {
      if (RememberedMonitorIndex >= 0) {
        SelectedMonitorIndex = RememberedMonitorIndex;
      } else {
        DialogResult = -1;
        frmMainBar& bar = MainBar();
        bar.setEnabled(false);
        frmSelectMonitor& dlg = SelectMonitorForm(session);
        dlg.Show(false);
        while (DialogResult == -1) {
          ui::DoEvents();
          // Closed some other way: that is a cancel, never an endless wait.
          if (!dlg.IsLoaded()) break;
          plat::Sleep(5);
        }
        if (DialogResult == -1) DialogResult = 0;
        bar.setEnabled(true);
        if (DialogResult == 0) return false;
      }
    }
    if (SelectedMonitorIndex < 0 || SelectedMonitorIndex >= MonitorCount) SelectedMonitorIndex = 0;
    px = MonitorRects[SelectedMonitorIndex].left;
    py = MonitorRects[SelectedMonitorIndex].top;
  }

  CaptureMonitor = MonitorFromPoint(px, py);
  if (CaptureMonitor == 0) {
    Message(modLanguage::GetLangText("monitor", "msgGetMonitorError", "Could not find selected monitor!"));
    return false;
  }
  MonitorWidth = GetMonitorWidth(CaptureMonitor, 0);
  MonitorHeight = GetMonitorHeight(CaptureMonitor, 0);
  if (MonitorWidth == 0 || MonitorHeight == 0) {
    Message(NoResolutionText());
    return false;
  }
  GetMonitorResolutions(CaptureMonitor);

  bool existing = false;
  int32_t ew = 0, eh = 0;
  auto isEmpty = bindings::CoreLib().IsEmptyProject;
  auto dim = bindings::CoreLib().GetKeyframeDim;
  const std::string& media = session.MediaFile();
  if (plat::IsFile(media) && isEmpty && dim && isEmpty(media.c_str()) == 0) {
    std::optional<int32_t> last = modMediaZq::GetLastKeyFrameTime(session);
    if (last && dim(media.c_str(), *last, &ew, &eh) == 1) {
      existing = true;
      ew = RecordedWidth(ew);
    }
  }

  auto full = [] { return std::pair{Down4(MonitorWidth), Down4(MonitorHeight)}; };
  auto setFull = [&] { std::tie(CaptureWidth, CaptureHeight) = full(); };
  auto fit = [] { FitToScreenRatio(CaptureWidth, CaptureHeight, MonitorWidth, MonitorHeight); };
  auto capture = [] { return std::pair{CaptureWidth, CaptureHeight}; };
  const std::pair existingSize{ew, eh};
  // The large-size question; nullopt when it was not asked.
  auto sizeCheck = [&]() -> std::optional<bool> {
    if (!IsLarge(CaptureWidth, CaptureHeight)) return std::nullopt;
    return AskLargeCaptureSize();
  };

  if (!InAddin()) {
    if (CaptureMode == 0) {
      setFull();
    } else {
      CaptureWidth = RecRegion.RecWidth;
      CaptureHeight = RecRegion.RecHeight;
    }
    if (existing) {
      if (existingSize != capture()) {
        if (!AskDifferentCaptureSize(ew, eh, session)) return false;
        if (CaptureMode == 0 && Reread()) setFull();
      }
    } else if (std::optional<bool> asked = sizeCheck()) {
      if (!*asked) return false;
      if (CaptureMode == 0 && Reread()) setFull();
    }
  } else {
    bool slideOnly = plat::SettingsStore::Read("configure", "chkSldRgnOnly", "1") == "1";
    fit();
    if (existing && slideOnly) {
      if (existingSize != capture() && !AskDifferentCaptureSize(ew, eh, session)) return false;
      if (Reread()) fit();
    } else if (existing) {
      if (capture() != full()) {
        if (!AskDiffRatio()) setFull();
      } else if (existingSize != full()) {
        if (!AskDifferentCaptureSize(ew, eh, session)) return false;
        if (Reread()) {
          if (existingSize == full())
            setFull();
          else
            fit();
        }
      }
    } else {
      if (!slideOnly && capture() != full()) {
        if (AskDiffRatio())
          slideOnly = true;
        else
          setFull();
      }
      if (std::optional<bool> asked = sizeCheck()) {
        if (!*asked) return false;
        if (Reread()) {
          if (slideOnly)
            fit();
          else
            setFull();
        }
      }
    }
  }

  if (!InAddin()) {
    if (CaptureMode == 0) {
      const pd::Rect& r = MonitorRects[SelectedMonitorIndex];
      CaptureLeft = RoundEven((MonitorWidth - CaptureWidth) / 2.0) + r.left;
      CaptureTop = RoundEven((MonitorHeight - CaptureHeight) / 2.0) + r.top;
      CaptureRight = CaptureLeft + CaptureWidth - 1;
      CaptureBottom = CaptureTop + CaptureHeight - 1;
    } else {
      CaptureLeft = RecRegion.RecLeft;
      CaptureTop = RecRegion.RecTop;
      CaptureRight = RecRegion.RecRight;
      CaptureBottom = RecRegion.RecBottom;
    }
    return true;
  }

  pd::Rect r;
  GetPhysicalMonitorRect(CaptureMonitor, r);
  CaptureLeft = RoundEven((MonitorWidth - CaptureWidth) / 2.0) + r.left;
  CaptureTop = RoundEven((MonitorHeight - CaptureHeight) / 2.0) + r.top;
  CaptureRight = CaptureLeft + CaptureWidth - 1;
  CaptureBottom = CaptureTop + CaptureHeight - 1;
  const auto [fullW, fullH] = full();
  if (CaptureWidth < fullW) {
    PlaceMask(Mask1Form(), r.left, r.top, CaptureLeft, r.bottom);
    PlaceMask(Mask2Form(), CaptureRight + 1, r.top, r.right, r.bottom);
  } else if (CaptureHeight < fullH) {
    PlaceMask(Mask1Form(), r.left, r.top, r.right, CaptureTop);
    PlaceMask(Mask2Form(), r.left, CaptureBottom + 1, r.right, r.bottom);
  }
  return true;
}

void FitToScreenRatio(int32_t& width, int32_t& height, int32_t W, int32_t H) {
  width = Down4(W);
  height = Down4(H);
  if (SlideWidth <= 0 || SlideHeight <= 0 || H <= 0) return;
  const float slide = SlideWidth / SlideHeight;
  const float screen = static_cast<float>(W) / static_cast<float>(H);
  if (slide > screen)
    height = Down4(RoundEven(SlideHeight * W / SlideWidth));
  else if (slide < screen)
    width = Down4(RoundEven(SlideWidth * H / SlideHeight));
}

namespace {

// The different-size question as it stands, its answer not kept.
bool AskDifferentCaptureSizeNow(int32_t width, int32_t height, const appbase::ProjectSession& session) {
  std::string text = modLanguage::GetLangText("frmCommon", "msgDiffRes", "");
  ReplaceAll(text, "%s1", SizeText(CaptureWidth, CaptureHeight));
  ReplaceAll(text, "%s2", SizeText(width, height));
  bool question = false;
  if (InAddin()) {
    int32_t fw = 0, fh = 0;
    FitToScreenRatio(fw, fh, width, height);
    question = !(width == RecommendedWidth && height == RecommendedHeight) && !(width == fw && height == fh);
  } else {
    question = CaptureMode != 0 || !IsDisplayModeAvailable(CaptureMonitor, width, height);
  }
  if (question) return ui::MsgBox(text, ui::vbYesNo, modLanguage::kProductName) != ui::vbNo;
  DialogResult = 0;
  frmDiffCapSize dialog(session);
  dialog.Show(true);
  return DialogResult != 0;
}

}  // namespace

void KeepCaptureAnswers(bool keep) { Kept() = KeptAnswers{keep, {}, {}, {}}; }

bool AskLargeCaptureSize() {
  return Answer(Kept().large, [] {
    DialogResult = 0;
    LargeCapSizeForm().Show(true);
    return DialogResult != 0;
  });
}

bool AskDifferentCaptureSize(int32_t width, int32_t height, const appbase::ProjectSession& session) {
  return Answer(Kept().different, [&] { return AskDifferentCaptureSizeNow(width, height, session); });
}

bool EnumMonitors() { return EnumMonitors(appbase::ProjectSession::Program()); }

bool EnumMonitors(const appbase::ProjectSession& session) {
  PrimaryMonitorIndex = -1;
  RememberedMonitorIndex = -1;
  MonitorCount = 0;
  pd::DisplayBackend* d = pd::Display();
  if (!d) return false;
  const std::string& remembered = session.Project().ScreenName;
  for (const pd::MonitorInfo& m : d->Monitors()) {
    if (MonitorCount + 1 > kMaxMonitors) return false;
    MonitorRects[MonitorCount] = m.rect;
    MonitorNames[MonitorCount] = m.deviceName;
    if (m.primary) PrimaryMonitorIndex = MonitorCount;
    if (!remembered.empty() && m.deviceName == remembered) RememberedMonitorIndex = MonitorCount;
    ++MonitorCount;
  }
  return true;
}

bool CountMonitors() {
  MonitorCount = 0;
  pd::DisplayBackend* d = pd::Display();
  if (!d) return false;
  MonitorCount = static_cast<int32_t>(d->Monitors().size());
  return true;
}

bool GetMonitorResolutions(uint32_t monitor) {
  std::vector<pd::Mode> kept;
  if (!KeptModes(monitor, kept)) return true;
  MaxModeWidth = MaxModeHeight = 0;
  for (const pd::Mode& m : kept)
    if (Larger(m, MaxModeWidth, MaxModeHeight)) {
      MaxModeWidth = m.width;
      MaxModeHeight = m.height;
    }
  if (FindPreferredMode(MaxModeWidth, MaxModeHeight, kept, RecommendedWidth, RecommendedHeight)) return true;
  if (MaxModeHeight == 0) return true;
  const float r = static_cast<float>(MaxModeWidth) / static_cast<float>(MaxModeHeight);
  const float cap16by10 = 1.6f;
  const auto [capW, capH] = r > cap16by10 ? std::pair{1366, 768} : r == cap16by10 ? std::pair{1280, 800} : std::pair{1024, 768};
  int32_t w = 0, h = 0;
  for (const pd::Mode& m : kept)
    if (m.width <= capW && m.height <= capH && Larger(m, w, h)) {
      w = m.width;
      h = m.height;
    }
  RecommendedWidth = w;
  RecommendedHeight = h;
  return true;
}

bool FindPreferredMode(int32_t ratioWidth, int32_t ratioHeight, const std::vector<pd::Mode>& modes, int32_t& width,
                       int32_t& height) {
  if (ratioHeight <= 0) return false;
  const float ratio = static_cast<float>(ratioWidth) / static_cast<float>(ratioHeight);
  for (int32_t preferred : {720, 768, 800, 1024, 600})
    for (const pd::Mode& m : modes)
      if (m.height == preferred &&
          std::fabs(static_cast<float>(m.width) / static_cast<float>(m.height) - ratio) < 0.001f) {
        width = m.width;
        height = m.height;
        return true;
      }
  return false;
}

bool IsDisplayModeAvailable(uint32_t monitor, int32_t width, int32_t height) {
  std::vector<pd::Mode> kept;
  if (!KeptModes(monitor, kept)) return false;
  width = DisplayWidth(width);
  for (const pd::Mode& m : kept)
    if (m.width == width && m.height == height) return true;
  return false;
}

// In the add-in on a scaled desktop the monitor rectangle is logical: its
// corners become physical pixels by the monitor's scale (the monitor
// rectangle over its display mode).  X11 itself reports physical pixels.
void GetPhysicalMonitorRect(uint32_t monitor, pd::Rect& rect) {
  std::optional<pd::MonitorInfo> info = GetMonitorInfo(monitor);
  if (!info) return;
  rect = info->rect;
  if (!ScaledAddin()) return;
  double sx = 1, sy = 1;
  GetMonitorScale(monitor, sx, sy);
  if (sx <= 0 || sy <= 0) return;
  rect = {RoundEven(rect.left / sx), RoundEven(rect.top / sy), RoundEven(rect.right / sx), RoundEven(rect.bottom / sy)};
}

void GetMonitorScale(uint32_t monitor, double& sx, double& sy) {
  if (WinVersion < 63) return;
  std::optional<pd::MonitorInfo> info = GetMonitorInfo(monitor);
  int32_t w = 0, h = 0;
  if (!info || !GetDisplayMode(monitor, w, h) || w == 0 || h == 0) return;
  sx = static_cast<double>(info->rect.Width()) / w;
  sy = static_cast<double>(info->rect.Height()) / h;
}

bool PhysicalToLogicalRect(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
  if (!ScaledAddin()) return true;
  double sx = 1, sy = 1;
  GetMonitorScale(MonitorFromPoint(0, 0), sx, sy);
  left = RoundEven(left * sx);
  right = RoundEven(right * sx);
  top = RoundEven(top * sy);
  bottom = RoundEven(bottom * sy);
  return true;
}

int32_t PointsToPixelsX(float v) { return RoundEven(v * (1440.0 / ui::TwipsPerPixelX()) / 72.0); }
int32_t PointsToPixelsY(float v) { return RoundEven(v * (1440.0 / ui::TwipsPerPixelY()) / 72.0); }

}  // namespace modGlobal
