#pragma once
// Program-wide state of every GUI program.  Set by the program (the open
// project) or by modGlobal::InitGlobals; read everywhere on the UI thread.
#include <string>

namespace modGlobal {

inline int WinVersion = 0;
inline std::string AppDataFolder;
inline std::string AppIdentity;   // "zqeditor" in the editors
inline std::string HostMode;      // "PPT" inside the presentation add-in
inline std::string ProjectFolder;
inline std::string MediaFile;
inline std::string MediaFolder;
inline std::string ProjectFileName = "project.zqp";
inline bool UseHttps = false;

}  // namespace modGlobal

namespace modDebug {

// The step a long procedure is in, shown behind unexpected failures.
inline std::string DebugStep;

}  // namespace modDebug
