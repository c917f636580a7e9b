#include "audioeditor/program/basAdvMain.h"

#include "shared/projects/basMain.h"

namespace basAdvMain {

bool Main() { return basMain::Main(kProgramTitle); }

}  // namespace basAdvMain
