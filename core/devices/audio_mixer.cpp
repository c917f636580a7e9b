#include "core/devices/audio_mixer.h"

#include <mutex>
#include <vector>

#include "core/core_trace.h"
#include "core/engine/recorder_context.h"
#include "plat/audio/audio.h"

namespace {

constexpr uint32_t kVolumeId = 1;
constexpr uint32_t kMuteId = 2;

std::mutex g_lock;  // the record between the exports (all on UI threads)
std::unique_ptr<MixerRecord> g_mixer;

bool ReadControl(const MixerRecord& m, const MixerControl& c, uint32_t& value) {
  if (!m.open) return false;
  if (c.id == kVolumeId) return plat::audio::GetSourceVolume(m.source, value);
  bool muted = false;
  if (c.id != kMuteId || !plat::audio::GetSourceMute(m.source, muted)) return false;
  value = muted ? 1 : 0;
  return true;
}

bool WriteControl(const MixerRecord& m, const MixerControl& c, uint32_t value) {
  if (!m.open) return false;
  if (c.id == kVolumeId) return plat::audio::SetSourceVolume(m.source, value);
  return c.id == kMuteId && plat::audio::SetSourceMute(m.source, value != 0);
}

}  // namespace

int32_t VolumeScaleOf(uint32_t value, uint32_t maximum) {
  if (value == 0) return 0;
  if (maximum == 0) return static_cast<int32_t>(value);
  const auto level = static_cast<int32_t>(double(value) * 10 / maximum + 0.5);
  return std::min(10, std::max(1, level));
}

uint32_t RawVolumeOf(int32_t level, uint32_t maximum) {
  uint32_t v = static_cast<uint32_t>(level);
  if (v > 10) v = 10;  // negative values count as large
  return static_cast<uint32_t>(uint64_t{v} * (maximum ? maximum : 65535) / 10);
}

bool OpenRecordingMixer(uint32_t checkRate, const char* failTrace) {
  std::lock_guard lock(g_lock);
  // A recording device must exist at all, as the default input.
  std::string defaultSource;
  if (!plat::audio::DefaultSource(defaultSource)) {
    TraceMessage("%s", failTrace);
    return false;
  }
  (void)checkRate;  // the server takes any rate it is asked for
  g_mixer = std::make_unique<MixerRecord>();
  MixerRecord& m = *g_mixer;
  std::vector<plat::audio::SourceInfo> sources;
  plat::audio::ListSources(sources);
  const std::string& chosen = TheRecorderGlobals().audioDeviceName;
  int id = 0;
  for (; id < static_cast<int>(sources.size()); ++id) {
    TraceMessage("mixerName = %s", sources[id].description.c_str());
    // Full names: a device whose name only begins another's is another device.
    if (sources[id].description == chosen) {
      TraceMessage("curDeviceID = %d", id);
      break;
    }
  }
  TraceMessage("mixer ID=%d", id);
  if (id < static_cast<int>(sources.size())) {
    const plat::audio::SourceInfo& s = sources[id];
    m.open = true;
    m.source = s.name;
    TraceMessage("device %s / %s cChannels=%d cConnections=%d cControls=%d", s.description.c_str(),
                 s.description.c_str(), s.channels, 1, 2);
    TraceMessage("FADER=%d", 1);
    m.volume = {kVolumeId, 0, plat::audio::kVolumeNorm};
    TraceMessage("SWITCH=%d", 3);
    m.switches[m.count++] = {kMuteId, 0, 1};
    m.names = "Mute";
  }
  TraceMessage("mixer MUX=%s", m.names.c_str());
  return true;
}

void CloseRecordingMixer() {
  std::lock_guard lock(g_lock);
  g_mixer.reset();
}

bool MixerOpen() {
  std::lock_guard lock(g_lock);
  return g_mixer != nullptr;
}

std::string MixerNames() {
  std::lock_guard lock(g_lock);
  return g_mixer ? g_mixer->names : std::string();
}

int32_t MixerGetControl(int32_t control) {
  std::lock_guard lock(g_lock);
  if (!g_mixer) return 0;
  const MixerRecord& m = *g_mixer;
  if (static_cast<uint32_t>(control + 1) > static_cast<uint32_t>(m.count)) return -1;
  const MixerControl& c = control == kMixerVolume ? m.volume : m.switches[control];
  uint32_t value = 0;
  if (!ReadControl(m, c, value)) return -1;
  if (control != kMixerVolume) return static_cast<int32_t>(value);
  return VolumeScaleOf(value, c.maximum);
}

int32_t MixerSetControl(int32_t control, int32_t value) {
  std::lock_guard lock(g_lock);
  if (!g_mixer) return 0;
  const MixerRecord& m = *g_mixer;
  if (static_cast<uint32_t>(control + 1) > static_cast<uint32_t>(m.count)) return 0;
  if (control == kMixerVolume) return WriteControl(m, m.volume, RawVolumeOf(value, m.volume.maximum)) ? 1 : 0;
  const MixerControl& c = m.switches[control];
  uint32_t v = static_cast<uint32_t>(value);
  if (v > c.maximum)
    v = c.maximum;
  else if (v < c.minimum)
    v = c.minimum;
  return WriteControl(m, c, v) ? 1 : 0;
}
