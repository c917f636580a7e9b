#pragma once
// libMorlet.so, the project format library: converts media files between
// the current edition and the older ones (morlet_layouts.h), both ways.  One job at a
// time on its own thread; GetConvertTime polls it.
#include <cstdint>

extern "C" {

// Starts writing `destination` in edition 7 from the current-edition file
// `source`.  1 started; 0 when the source cannot be read as a media file or
// the destination cannot be created.
int32_t Q8DowngradeQ7(const char* source, const char* destination);
// Start writing `destination` in the current edition from an edition-7, 6
// or 5 media file (morlet_layouts.h).  1 started; 0 when the source is not a
// file of that edition or the destination cannot be created.
int32_t Q7Upgrade(const char* source, const char* destination);
int32_t B6Upgrade(const char* source, const char* destination);
int32_t B5Upgrade(const char* source, const char* destination);
// The duration (ms, the unit of GetConvertTime) of an older media file of
// any of the three editions; -1 when it is none.
int32_t GetZqLength(const char* path);
// The picture size of an edition-5 media file; 1, or 0 (outputs untouched)
// when it is none.
int32_t GetB5FileHeaderDim(const char* path, int32_t* width, int32_t* height);
// While running the media time reached (ms, >= 0); once ended -1 (complete),
// -2 (failed or stopped: no destination is left), -256 (stopped at the
// edition's size limit: no destination is left).
int32_t GetConvertTime();
// Stops the running job and waits for it; 1.
int32_t StopConvert();

}  // extern "C"

namespace morlet {
inline constexpr int32_t kEnded = -1, kFailed = -2, kSizeLimit = -256;
inline constexpr const char* kLibraryName = "libMorlet.so";
}  // namespace morlet
