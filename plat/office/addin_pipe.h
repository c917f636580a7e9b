#pragma once
// The pipe between the add-in and the Impress it starts.  Its name is
// random and kept in a private file of the session, so that a later
// launcher joins that Impress while nobody else can guess the name and be
// there first.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace office {

// The socket file that LibreOffice makes for a pipe of this name.
std::string PipeSocketPath(const std::string& pipeName);
// True when that socket exists, is a socket (not a link) and is this
// user's own.
bool PipeIsOurs(const std::string& pipeName);
// A fresh pipe name: a fixed prefix and 128 random bits.
std::string NewAddinPipeName();

struct RecordedPipe {
  std::string name;
  pid_t owner = 0;  // the add-in that started the Impress of the pipe
};

// The record of the session's pipe.  While an object lives it holds the
// record's lock: one launcher at a time decides whether to join or start.
class AddinPipeRecord {
 public:
  AddinPipeRecord();
  ~AddinPipeRecord();
  AddinPipeRecord(const AddinPipeRecord&) = delete;
  AddinPipeRecord& operator=(const AddinPipeRecord&) = delete;

  // False when the session's runtime folder cannot be used.
  bool Usable() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }
  std::optional<RecordedPipe> Read() const;
  bool Write(const RecordedPipe& pipe);
  void Remove();

 private:
  std::string path_;
  int lockFd_ = -1;
};

// What a launcher does with the record: join the Impress it names (tryJoin
// answers true once joined) or, when none answers, clear the stale pipe
// and record a fresh one of its own.  A starting Impress is waited for
// while the add-in that starts it lives, at most waitMs.
struct PipeChoice {
  std::string name;  // empty: the record cannot be kept
  bool joined = false;
};
PipeChoice ChooseAddinPipe(AddinPipeRecord& record, const std::function<bool(const std::string&)>& tryJoin,
                           unsigned waitMs);

// At the add-in's end with its Impress: the record and the socket go when
// they are still this process's.
void ForgetAddinPipe(const std::string& pipeName);

}  // namespace office
