#pragma once
// The project a program works on: its working folder, its media file and
// that file's folder, and the loaded project description.  Each program's
// start-up builds one and hands it to every dialog it opens, so that a
// dialog's inputs are in its constructor.  A session is a handle: its copies
// see the same project, also one the program opens later.  UI thread only.
#include <string>

class CProjectFile;

namespace appbase {

class ProjectSession {
 public:
  // Over the given values, which must outlive the session and its copies.
  ProjectSession(const std::string& folder, const std::string& mediaFile, const std::string& mediaFolder,
                 const std::string& projectFileName, CProjectFile& project);

  // Over the program's own values: modGlobal's ProjectFolder, MediaFile,
  // MediaFolder, ProjectFileName and CurrentProject().
  static ProjectSession Program();

  const std::string& Folder() const { return *folder_; }
  const std::string& MediaFile() const { return *mediaFile_; }
  const std::string& MediaFolder() const { return *mediaFolder_; }
  const std::string& ProjectFileName() const { return *projectFileName_; }
  CProjectFile& Project() const { return *project_; }
  // The project description in the working folder: "<Folder>/<ProjectFileName>".
  std::string ProjectFilePath() const;

 private:
  const std::string* folder_;
  const std::string* mediaFile_;
  const std::string* mediaFolder_;
  const std::string* projectFileName_;
  CProjectFile* project_;
};

}  // namespace appbase
