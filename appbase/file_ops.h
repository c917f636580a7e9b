#pragma once
// Files, folders, sizes and free space for the programs.  All take full
// paths; failures are results, and only MoveFileTo shows messages.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace modGlobal {

// Renames Source over Target (never deleting Target first, so a failed move
// keeps it); across file systems copies to a temporary name beside Target
// and renames that.
bool MoveFileTo(std::string_view source, std::string_view target, bool bQuiet);
// MoveFileTo for a new version of the user's file: Target keeps its
// permission bits (a new Target gets what the umask gives), not Source's.
bool ReplaceFileWith(std::string_view source, std::string_view target, bool bQuiet);
// Overwrites Target (also a read-only one) through a temporary file.
bool CopyFileTo(std::string_view source, std::string_view target);
// True when the file / folder is gone afterwards (also when it was absent).
bool RemoveFile(std::string_view path);
bool RemoveFolder(std::string_view path);
// 0 done, 1 parent missing, 2 the old folder could not be deleted, 3 not created.
int RecreateFolder(std::string_view path);
int64_t GetFileSizeKB(std::string_view path);
// Size in bytes; 0 when missing; nullopt for files of 2 GiB or more.
std::optional<int32_t> GetFileLength(std::string_view path);
// Free megabytes available to this user on the path's file system; 101 for a
// network path; 0 when the query fails.
int64_t GetFreeSpaceMB(std::string_view path);
// Asks while there is too little space (Retry/Cancel with bRetry, else OK).
bool CheckDiskSpace(std::string_view path, double requiredBytes, bool bRetry);
// Runs a command line unseen (split into arguments, no shell) and waits,
// letting window messages run.  False when it cannot be started.
bool ShellAndWait(std::string_view commandLine);

// The first call of every GUI program: version, temp folder, AppDataFolder,
// and the program configuration unless AppIdentity is "zqeditor".
void InitGlobals();

}  // namespace modGlobal
