#include "audioeditor/program/basAdvMain.h"

#include "editor/program/basMain.h"

namespace basAdvMain {

bool Main() { return basMain::Main(kProgramTitle); }

}  // namespace basAdvMain
