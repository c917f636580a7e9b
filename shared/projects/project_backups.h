#pragma once
// Backups of an open project that an import, a save or the index repair
// makes before it replaces the media file or the project file, and their
// restore while a project opens.
//
// The backups of an import or save lie beside the media file
// ("<media>.__" and "<media>.zqp.__"), so that a run that crashed midway is
// rolled back at the next opening, whose working folder is a new one.  The
// working folder's "media.zq.__" and "project.zqp.__" are still honoured
// for a working folder that is opened again.
#include <string>

namespace modInit {

struct BackupFiles {
  std::string media;    // the media file as it was
  std::string project;  // the project file as it was
};

// Beside MediaFile.
BackupFiles BesideMediaBackups();
// In ProjectFolder.
BackupFiles WorkingFolderBackups();
// MediaFile + ".move": an import was swapping the media files.
std::string MoveMarkerFile();

// Called by OpenProject once the project data are unpacked, before the
// project file's version is read.
void RestoreBackup();

}  // namespace modInit
