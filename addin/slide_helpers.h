#pragma once
// The slides and the show as the slide-show recorder reads and drives
// them: a slide's title, the presentation's properties copied into the
// project, whether the presentation is being shown, the pen and its colour.
#include <string>

#include "plat/office/office_model.h"

namespace appbase {
class ProjectSession;
}

namespace modSlide {

// The title placeholder's text; else the first text starting in the top
// fifth of the slide in type larger than 20 points; else defaultTitle.
std::string GetSlideTitle(office::Application& app, int slideIndex, const std::string& defaultTitle);
// A built-in property of the active presentation, trimmed; "" when it
// cannot be read.  Names as the project's abstract knows them ("title",
// "author", "keywords", ...).
std::string GetDocumentProperty(office::Application& app, const std::string& name);
// The presentation's properties into the session's project's abstract, and
// the project saved into its media file.
bool WriteAbstract(office::Application& app, const appbase::ProjectSession& session);
// The same for the program's own project.
bool WriteAbstract(office::Application& app);
bool IsPresentationInShow(office::Application& app);
// The pen colours in turn (0xRRGGBB): red, green, blue, yellow; any other
// colour gives red.
unsigned NextPenColor(unsigned rgb);
// The arrow becomes the pen; the pen takes its next colour.
void SwitchPenColor(office::Application& app);

}  // namespace modSlide
