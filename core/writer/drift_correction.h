#pragma once
// Drift correction of the microphone sound in the recording loop.
//
// When the sound callback finds that too much (direction 1) or too little
// (direction -1) sound arrived for the elapsed time, the loop passes the
// next 65536 input bytes (16 blocks, about 2 s) through the correction: of
// every 16 samples, direction 1 writes 15 (the 16th is dropped) and
// direction -1 writes 17 (the first twice).  The result goes into the
// correction ring, from which the encoder reads meanwhile.
#include <cstdint>

class CSyncBuffer;
struct SoundPart;

class DriftCorrector {
 public:
  static constexpr uint32_t kCorrectionBytes = 65536;

  // Output bytes for `samples` 16-bit input samples.
  static uint32_t CorrectedSamples(uint32_t samples, int direction);
  // Writes the corrected samples to out (room for CorrectedSamples); returns
  // the number written.
  static uint32_t Correct(const int16_t* in, uint32_t samples, int direction, int16_t* out);

  // Moves one block from `wave` through the correction into `ring`.  True
  // when a block was moved.  A refused ring write notes error 4 in the sound
  // part (the block is lost).  After 65536 corrected bytes driftDirection returns to 0.
  // Recording-loop thread.
  bool Step(SoundPart& sound, CSyncBuffer& wave, CSyncBuffer& ring);

  uint32_t correctedBytes() const { return correctedBytes_; }

 private:
  uint32_t correctedBytes_ = 0;
};
