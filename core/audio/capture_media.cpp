#include "capture_media.h"

MediaType PcmMediaType(uint16_t channels, uint16_t bits, uint32_t rate) {
  MediaType t;
  t.major = MajorType::Audio;
  t.subtype = kSubtypePcm;
  t.formatType = FormatType::WaveFormatEx;
  WaveFormatEx w;
  w.wFormatTag = kWaveFormatPcm;
  w.nChannels = channels;
  w.nSamplesPerSec = rate;
  w.wBitsPerSample = bits;
  w.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
  w.nAvgBytesPerSec = rate * w.nBlockAlign;
  t.SetFormat(w);
  return t;
}
