#pragma once
// What the workers share with the control: the process-wide progress values
// and run flag, the files a job was started with, and the new-file writer.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/format/header_index.h"

namespace editctl {

// Process-wide, like the properties that read them.
std::atomic<int32_t>& AppendProgress();
std::atomic<int32_t>& SplitProgress();
std::atomic<int32_t>& SplitRunFlag();

// A new media file written under a temporary name in the target's folder and
// renamed over the target only when every write reached the disk.
class NewMediaFile {
 public:
  NewMediaFile() = default;
  ~NewMediaFile() { Abandon(); }
  NewMediaFile(const NewMediaFile&) = delete;
  NewMediaFile& operator=(const NewMediaFile&) = delete;

  bool Create(const std::string& target);
  bool is_open() const { return f_ != nullptr; }
  // Writes at the current end; a failure is kept and fails Commit.
  bool Write(const void* data, size_t n);
  bool WriteAt(uint64_t offset, const void* data, size_t n);
  // Appends n bytes of the open file fd from offset, copied inside the
  // kernel where it can; progress(bytes so far) after each piece.
  bool CopyFrom(int fd, uint64_t offset, uint64_t n, const std::function<void(uint64_t)>& progress);
  // Appends n bytes of fd from offset as CopyFrom does, then lets edit
  // change them where they now lie (in a writable mapping of the file: the
  // bytes pass through memory once, in the kernel's copy) and keeps the
  // first edit(bytes, n) of them; the rest is cut off again.
  bool CopyAndEdit(int fd, uint64_t offset, uint64_t n, const std::function<uint64_t(uint8_t*, uint64_t)>& edit);
  uint64_t position() const { return pos_; }
  bool failed() const { return failed_; }
  // Who makes the file reach the disk before it is relied on.
  enum class Sync { Here, ByCaller };
  // Flushes, syncs (Sync::Here) and renames over the target; false
  // (temporary removed) when anything failed.  Sync::ByCaller is for a file
  // whose taker syncs it before putting it in place: its writeback has been
  // started, and the taker's sync waits for the rest.
  bool Commit(Sync sync = Sync::Here);
  // Closes and removes the temporary file.
  void Abandon();

 private:
  FILE* f_ = nullptr;
  // The stream's buffer: stdio sizes one it allocates itself by the file
  // system's block, a write call every 4 KiB.
  std::unique_ptr<char[]> buffer_;
  std::string target_, temp_;
  uint64_t pos_ = 0;
  bool failed_ = false;
  // Bytes before this have been sent to the disk.
  uint64_t sentToDisk_ = 0;

  bool Copy(int fd, uint64_t offset, uint64_t n, const std::function<void(uint64_t)>& progress, bool writeBack);
  // Starts writing [sentToDisk_, end) to the disk when a step's worth of it
  // has reached the kernel; does not wait for it.
  void StartWriteBack(uint64_t end);
};

// Files handed from Append to its worker.
struct AppendJob {
  zq::StdFile in1, in2;
  NewMediaFile out;
  uint32_t hwnd = 0;
};

struct SplitJob {
  zq::StdFile source, commands;
  // The command file's folder: the only one its pieces are written to.
  std::string commandFolder;
  // With a target, the pieces named here (paths as PiecePath gives them, in
  // the command file's order) are joined into that one new file, byte for
  // byte as appending them one after another would; no piece file is made.
  // The target is renamed into place only when every listed piece was joined.
  std::string joinTarget;
  std::vector<std::string> joinPieces;
  uint32_t hwnd = 0;
};

// The workers' bodies; each posts its finish message as the Parts of the job
// say, and catches everything at its entry.
void DoAppend(AppendJob& job);
void DoSplit(SplitJob& job);

}  // namespace editctl
