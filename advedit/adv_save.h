#pragma once
// The audio-edited save: builds the new sound track, then copies the
// source's screen, cursor and camera records segment by segment into
// projectDir/media.zq with the new audio interleaved, repainting the
// picture after every cut, and rebuilds the index and the header.
#include <string>
#include <vector>

#include "advedit/adv_types.h"

namespace plat {
class JobProgress;
}  // namespace plat

namespace advedit {

// Runs the whole save on the calling thread; phases 0..2 of progress follow
// it.  True when media.zq was written completely.  The output is written to
// a temporary file and renamed over media.zq only when it is complete.
bool RunAdvSave(plat::JobProgress& progress, const std::string& projectDir, const std::vector<std::string>& sources,
                const std::vector<AudioSegRecord>& audio, const std::vector<FrameSegRecord>& frames);

// "?"-joined list into exactly count entries; false when the text or an
// entry is too long.
bool SplitSourceList(const char* joined, int32_t count, std::vector<std::string>& out);

// A new empty file "<dir>/<prefix>XXXXXX"; its path, or "" on failure.
std::string MakeTempFile(const std::string& dir, const char* prefix);

}  // namespace advedit
