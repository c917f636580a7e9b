#pragma once
// Entry points of libzqMP3.so, the MP3 encoder of the MP3 and SWF exports,
// over LAME.  Callers import them by ordinal; on this system an ordinal is
// the entry name the table below gives it.  Every call takes the encoder
// handle first.
#include <cstdint>

extern "C" {

typedef void* (*Mp3CreateFn)();                                 // 10
typedef int32_t (*Mp3SetFn)(void* encoder, int32_t value);      // 18, 20, 28, 34, 35, 36, 38
typedef int32_t (*Mp3InitFn)(void* encoder);                    // 12
// 30: mono or left and right 16-bit samples; MP3 bytes written to out.
typedef int32_t (*Mp3EncodeFn)(void* encoder, const int16_t* left, const int16_t* right,
                               int32_t samples, uint8_t* out, int32_t outSize);
typedef int32_t (*Mp3FlushFn)(void* encoder, uint8_t* out, int32_t outSize);  // 14
typedef int32_t (*Mp3CloseFn)(void* encoder);                                 // 11
// 40, after the flush: the Info frame that replaces the file's first frame
// (its size; 0 when ordinal 38 did not ask for one).  With it players know
// the encoder's delay and padding, so the sound keeps its exact length.
typedef int32_t (*Mp3TagFrameFn)(void* encoder, uint8_t* out, int32_t outSize);

}

namespace zqmp3 {

inline constexpr char kLibraryName[] = "libzqMP3.so";

struct Ordinal {
  int number;
  const char* entry;
};
inline constexpr Ordinal kOrdinals[] = {
    {10, "zqmp3_create"},        {11, "zqmp3_close"},          {12, "zqmp3_init_params"},
    {14, "zqmp3_flush"},         {18, "zqmp3_set_in_rate"},    {20, "zqmp3_set_channels"},
    {28, "zqmp3_set_out_rate"},  {30, "zqmp3_encode"},         {34, "zqmp3_set_quality"},
    {35, "zqmp3_set_bitrate"},   {36, "zqmp3_set_mode"},       {38, "zqmp3_set_info_tag"},
    {40, "zqmp3_tag_frame"},
};
constexpr const char* EntryOf(int ordinal) {
  for (const Ordinal& o : kOrdinals)
    if (o.number == ordinal) return o.entry;
  return nullptr;
}

}  // namespace zqmp3
