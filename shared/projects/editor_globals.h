#pragma once
// State of the open project that the start screen, the opening and the
// editors share (UI thread only), beside appbase's globals.
#include <cstdint>

namespace modGlobal {

// The number behind the next default index title.
inline int32_t IndexCounter = 0;
// The project being opened does not exist yet.
inline bool bNewProject = false;
// The upload dialog keeps a content-server login.
inline bool UploadLoggedIn = false;
// 9999 once the command line has been examined in this run.
inline int32_t CmdLineChecked = 0;

}  // namespace modGlobal
