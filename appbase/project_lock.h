#pragma once
// One project, one program: a program that opens a project holds a lock on
// it, a lock file in the user's runtime folder named after the project's
// full path, locked with flock for as long as the program has the project
// open.  The kernel drops the lock when its holder dies, so a crashed
// program never keeps a project from being opened.  The file names the
// holder, so that a second program can say who has the project.
//
// A program that the holder started itself (an editor started from the
// recorder bar, which waits for it) works on the project as the holder's
// guest: the holder does not touch the project meanwhile.
#include <optional>
#include <string>

namespace modProjectLock {

struct Holder {
  long pid = 0;
  std::string program;  // the holder's name for itself; "" when it has not written one yet
};

// The lock file of the project at mediaFile (a relative path is taken from
// the current folder); "" when the runtime folder cannot be used.
std::string LockFileOf(const std::string& mediaFile);

// Makes the project at mediaFile this program's open project: its lock is
// taken (the lock of the previous project goes) and nothing is answered.
// When another program holds it, that program is answered and the lock of
// the previous project stays.  Without a usable runtime folder there is no
// way to tell, and the project is opened.
std::optional<Holder> Take(const std::string& mediaFile);

// The program has no open project any more.
void Release();

// The message that the project is open in the holder.
std::string InUseText(const std::string& mediaFile, const Holder& holder);

// Take, and the message when another program holds the project: true when
// this program may open it.
bool TakeOrSay(const std::string& mediaFile);

}  // namespace modProjectLock
