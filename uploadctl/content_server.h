#pragma once
// The content-server workers: folder query, version queries, form post and
// the block upload with its retries, URL tag and cancel request.  Each runs
// on a worker thread, stores its reply (or an error reply) in the control's
// shared state and posts its finish message to the control's window.
#include <memory>
#include <string>
#include <vector>

#include "norv_form.h"
#include "norv_shared.h"

namespace uploadctl {

struct ServerCall {
  enum class Kind { Folder, PlainVersion, Version, PostForm, Upload };
  Kind kind = Kind::Folder;
  // False when an argument did not fit its field: nothing is sent and the
  // worker ends with the "cannot be opened" reply of its operation.
  bool accepted = true;
  ServerUrl url;
  std::string account, password, folderId, contentId, ver;
  std::string exParam;          // Folder, Version, Upload (second version)
  std::vector<Pair> postPairs;  // PostForm
  std::string filePath;         // Upload
};

// The worker's body; runs on the calling thread.  Posts the finish message
// to hwnd as its last step on every path.
void RunServerCall(const Flavour& flavour, const ServerCall& call, const std::shared_ptr<ControlShared>& shared,
                   plat::WindowId hwnd);

inline constexpr size_t kBlockSize = 524288;
inline constexpr size_t kPieceSize = 1024;
inline constexpr int kAttempts = 3;

}  // namespace uploadctl
