#pragma once
// The recording mixer of the chosen sound device: its volume fader and its
// switches.  A sound device's mixer is its source on the sound server: the
// source volume is the fader, its mute the one switch ("Mute", 1 = muted).
#include <cstdint>
#include <string>

struct MixerControl {
  uint32_t id = 0;
  uint32_t minimum = 0;
  uint32_t maximum = 0;
};

struct MixerRecord {
  static constexpr int32_t kMaxSwitches = 7;
  bool open = false;      // a mixer of the chosen device was found
  std::string source;     // its server name
  int32_t count = 0;      // switches kept
  MixerControl volume;    // zeroes when none
  MixerControl switches[kMaxSwitches];
  std::string names;      // the switch names joined by ";"
};

// Control numbers of MixerGet and MixerSet.
inline constexpr int32_t kMixerVolume = -1;

// Makes the chosen device's mixer the current record (closing the one
// before); false when no recording device exists at all (checkRate: the
// rate the default device is tried with).
bool OpenRecordingMixer(uint32_t checkRate, const char* failTrace);
void CloseRecordingMixer();
bool MixerOpen();
// The switch names of the current record ("" when none).
std::string MixerNames();

// 0 no record; -1 bad control or read failure; a switch's value, or the
// volume on the 0..10 scale.
int32_t MixerGetControl(int32_t control);
// 1 set, 0 not.
int32_t MixerSetControl(int32_t control, int32_t value);

// The volume scale of a raw fader value (exposed for its table test).
int32_t VolumeScaleOf(uint32_t value, uint32_t maximum);
uint32_t RawVolumeOf(int32_t level, uint32_t maximum);
