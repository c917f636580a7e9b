#pragma once
// What the upload commands ask before their dialogs open, wherever they
// are started from (the recorder bar, the presentation add-in).
#include <cstdint>
#include <string>

namespace upload {

// A project on a network share is not uploaded: the user is told so and
// the answer is true.
bool RefusedOnNetwork(const std::string& path);

// The video site takes a recording of 15 minutes or more only when the
// user says to go on.
bool LongRecordingAccepted(int64_t lengthMs);

}  // namespace upload
