#include "addin/slide_helpers.h"

#include <cctype>
#include <map>

#include "appbase/debug_log.h"
#include "appbase/project_file.h"
#include "appbase/project_media.h"
#include "appbase/project_session.h"

namespace modSlide {

std::string GetSlideTitle(office::Application& app, int slideIndex, const std::string& defaultTitle) {
  std::string title = defaultTitle;
  try {
    title = app.SlideTitle(slideIndex);
    if (title.empty()) title = defaultTitle;
  } catch (const office::Error&) {
    title = defaultTitle;
  }
  if (title != defaultTitle) return title;
  try {
    const double height = app.SlideHeight();
    for (const office::SlideText& t : app.SlideTexts(slideIndex)) {
      // A slide whose height cannot be used ends the scan with the text at hand.
      if (height <= 0) return t.text;
      if (t.top / height < 0.2 && t.fontSize > 20) return t.text;
    }
  } catch (const office::Error&) {
  }
  return defaultTitle;
}

std::string GetDocumentProperty(office::Application& app, const std::string& name) {
  // The host's names for the abstract's fields; the others it does not keep.
  static const std::map<std::string, std::string> hostName{
      {"title", "Title"}, {"author", "Author"}, {"comments", "Comments"}, {"keywords", "Keywords"},
      {"subject", "Subject"}};
  auto it = hostName.find(name);
  if (it == hostName.end()) return "";
  std::string v;
  try {
    v = app.DocumentProperty(it->second);
  } catch (const office::Error&) {
    return "";
  }
  size_t b = 0, e = v.size();
  while (b < e && std::isspace(static_cast<unsigned char>(v[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(v[e - 1]))) --e;
  return v.substr(b, e - b);
}

bool WriteAbstract(office::Application& app, const appbase::ProjectSession& session) {
  try {
    CProjectFile& p = session.Project();
    p.title = GetDocumentProperty(app, "title");
    p.Author = GetDocumentProperty(app, "author");
    p.Manager = GetDocumentProperty(app, "manager");
    p.company = GetDocumentProperty(app, "company");
    p.Category = GetDocumentProperty(app, "category");
    p.Comments = GetDocumentProperty(app, "comments");
    p.Keywords = GetDocumentProperty(app, "keywords");
    if (modGlobal::SaveProject(session)) return true;
    modDebug::ShowDebugMsg("the project could not be saved", "WriteAbstract");
  } catch (const std::exception& e) {
    modDebug::ShowDebugMsg(e.what(), "WriteAbstract");
  }
  return false;
}

bool WriteAbstract(office::Application& app) { return WriteAbstract(app, appbase::ProjectSession::Program()); }

bool IsPresentationInShow(office::Application& app) {
  try {
    return app.SlideShowRunning();
  } catch (const office::Error&) {
    return false;
  }
}

unsigned NextPenColor(unsigned rgb) {
  switch (rgb & 0xFFFFFFu) {
    case 0xFF0000: return 0x00FF00;
    case 0x00FF00: return 0x0000FF;
    case 0x0000FF: return 0xFFFF00;
    default: return 0xFF0000;
  }
}

void SwitchPenColor(office::Application& app) {
  if (!IsPresentationInShow(app)) return;
  if (!app.PenPointer()) {
    app.SetPenPointer(true);
    return;
  }
  app.SetPenPointer(false);
  app.SetPenColor(NextPenColor(app.PenColor()));
  app.SetPenPointer(true);
}

}  // namespace modSlide
