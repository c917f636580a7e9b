#pragma once
// The media file writer of a running recording.
//
// The recording is written in pieces, each a 4096-byte header plus records.
// A piece is started at a key frame once a minute (or when its index is
// nearly full); every finished temporary piece is merged into the target on
// a merge thread, so that the target is a complete media file up to the end
// of the last merged piece.  When no file exists at mediaPath the first
// piece is the target itself.
//
// Threads: the multiplexer's thread calls Write, PageSwitch, AddIndexEntry,
// AddAttributes, FlushRecords and Close; at most one merge thread runs at a time and
// touches only files.  TryBeginFlush/EndFlush may be called from any thread.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/writer/file_handle.h"
#include "core/writer/file_merge.h"
#include "core/writer/record_sink.h"
#include "plat/base/job_thread.h"

struct WriterPart;
struct ScreenPart;

class CFileStore : public RecordSink {
 public:
  // The writer part is the store's; the screen part gives the picture format.
  CFileStore(WriterPart& writer, const ScreenPart& screen, WriterLimits limits = {});
  ~CFileStore() override;
  CFileStore(const CFileStore&) = delete;
  CFileStore& operator=(const CFileStore&) = delete;

  // Starts the first piece; false on failure (error 3 noted).
  bool InitInstance();
  int Write(const void* data, uint32_t length) override;
  int PageSwitch(uint32_t keyTimeMs, uint32_t audioTimeMs, bool inThread) override;
  void AddIndexEntry(const zqIndex& entry) override;
  void AddAttributes(uint16_t bits) override;
  // Hands the buffered records to the file, so that a killed recording
  // leaves them in its piece; false on a write failure.
  bool FlushRecords();
  // The final flush: finishes the current piece and merges what is left.
  // The caller has set the header's durationMs.
  void Close();

  // True when no piece was being finished (it is now).  Any thread.
  bool TryBeginFlush();
  void EndFlush();

  int pieceCount() const { return pieceCount_; }
  // "<tempFolder>TMP0001.zq" for piece 1.
  static std::string PiecePath(const std::string& tempFolder, int piece);

 private:
  bool BuildPiece();
  // Writes the delimiter, overflow entries and header and closes the piece.
  bool DoFlush(bool inThread);
  bool FlushBuffer();
  void JoinMerge();
  bool MergePiece(const std::string& piecePath);

  WriterPart& writer_;
  const ScreenPart& screen_;
  const WriterLimits limits_;

  std::mutex lock_;                         // guards busy_ and failedPieces_
  bool busy_ = false;
  std::vector<std::string> failedPieces_;   // finished but not merged, in order

  int pieceCount_ = 0;
  FileHandle file_;
  uint64_t fileSize_ = 0;                   // bytes of the piece, buffer included
  std::vector<uint8_t> buffer_;
  plat::JobThread mergeThread_;
  bool closed_ = false;
};
