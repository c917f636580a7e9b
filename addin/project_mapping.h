#pragma once
// The presentation's single-file project beside it, and a fresh working
// folder for one command.
#include <functional>
#include <string>
#include <vector>

#include "plat/office/office_model.h"

namespace addin {

// True when MediaFile, MediaFolder and ProjectFolder are set for the active
// presentation and the working folder exists.  An older project folder
// beside the presentation is upgraded first through run (the converter).
bool MapPresentationProject(office::Application& app,
                            const std::function<void(const std::string&, const std::vector<std::string>&)>& run);

}  // namespace addin
