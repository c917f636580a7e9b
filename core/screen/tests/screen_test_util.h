#pragma once
// Reading back what the screen thread queued.
#include <cstdint>
#include <vector>

#include "core/engine/recorder_context.h"
#include "core/writer/stream_items.h"

namespace screentest {

struct Item {
  ScreenItemHead head{};
  std::vector<uint8_t> data;    // the coded bytes
  std::vector<uint8_t> pixels;  // decoded: packed rows, bottom-up (JPEG: B, G, R)
};

// Takes every item out of kScreen and decodes it (zlib exactly; JPEG through
// the component).
std::vector<Item> Drain(CStreamBuffer& queue);

// A fresh context with a kScreen of the given size and the events made.
std::unique_ptr<RecorderContext> MakeContext(size_t screenQueueBytes = 46080000);

// Deterministic noise, which zlib cannot shrink.
void Noise(uint8_t* p, size_t n, uint32_t seed);

}  // namespace screentest
