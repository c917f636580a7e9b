#pragma once
// The presentation program's object model as the add-in uses it: the
// application, its presentations, the document window's selection, the
// slide show, slides and their titles, and the command bars.  One backend
// drives LibreOffice Impress over UNO (uno_office.h); tests use a twin.
//
// A call that the host cannot answer (no presentation open, a closed show)
// throws office::Error: the callers decide, as the add-in's procedures do,
// whether a failing step ends them or is skipped.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace office {

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One entry of a command bar: a button (no children) or a pop-up menu.
struct CommandBarItem {
  std::string command;  // the id the click reports ("rec", "mnuEdit", ...)
  std::string caption;
  std::string tag;
  std::string picture;  // a PNG file; empty: caption only
  bool beginGroup = false;
  bool enabled = true;  // false: shown greyed, its click never arrives
  std::vector<CommandBarItem> children;
};

// A slide's shape with text, for finding a title where the slide's title
// placeholder gives none.
struct SlideText {
  std::string text;
  double top = 0;       // points from the slide's top edge
  double fontSize = 0;  // points, of the text's first character
};

// What the add-in puts into every presentation window.
struct CommandBars {
  std::string toolbarTitle;  // the toolbar's name in the host's View menu
  std::vector<CommandBarItem> toolbar;
  CommandBarItem menu;  // a pop-up added to the menu bar
};

// The host's application events, delivered on the add-in's UI thread.
struct Events {
  // A slide show began; every slide it shows, the first one too; it ended.
  std::function<void()> SlideShowBegin;
  std::function<void()> SlideShowNextSlide;
  std::function<void()> SlideShowEnd;
  std::function<void(const std::string& fullName)> PresentationClose;
  std::function<void(const std::string& command)> CommandClick;
  // The host is gone (it closed, or the bridge broke).
  std::function<void()> Disconnected;
};

class Application {
 public:
  virtual ~Application() = default;

  // "7.4" and the like: the major version is the text before the first ".".
  virtual std::string Version() = 0;
  virtual int PresentationCount() = 0;

  // The active presentation.  Its file path, empty for one never saved.
  virtual std::string FullName() = 0;
  virtual bool Saved() = 0;
  virtual void SetSaved(bool saved) = 0;
  // Slide size in points.
  virtual double SlideWidth() = 0;
  virtual double SlideHeight() = 0;
  // A built-in document property ("Title", "Author", "Subject", "Keywords",
  // "Comments"); empty when it has none.
  virtual std::string DocumentProperty(const std::string& name) = 0;
  // Sets the active presentation's "Title" or "Author".
  virtual void SetDocumentProperty(const std::string& name, const std::string& value) {
    (void)name, (void)value;
    throw Error("the host's document properties cannot be changed");
  }
  virtual int SlideCount() = 0;
  // The text of slide index's (1-based) title placeholder; empty without one.
  virtual std::string SlideTitle(int index) = 0;

  // The shapes of slide index that hold text, in the slide's order.
  virtual std::vector<SlideText> SlideTexts(int index) {
    (void)index;
    throw Error("the host gives no slide texts");
  }

  // The slides selected in the document window (1-based indexes; the slide
  // being edited when the slide sorter has no selection).
  virtual std::vector<int> SelectedSlides() = 0;

  // Starts the full-screen show at slide index; a running show is kept.
  virtual void RunSlideShow(int index) = 0;
  virtual bool SlideShowRunning() = 0;
  // The running show: its 1-based position, going to a slide, ending it.
  virtual int CurrentShowPosition() = 0;
  virtual void GotoSlide(int index) = 0;
  // The slide index (1-based, as SlideTitle takes it) that the show shows.
  virtual int CurrentShowSlide() { return CurrentShowPosition(); }
  virtual void ExitSlideShow() = 0;
  // Brings the running show's window to the front with the input focus.
  virtual void ActivateShowWindow() { throw Error("the host's show window cannot be activated"); }
  // The pointer as the pen (true) or the arrow, and the pen's colour (RGB).
  virtual void SetPenPointer(bool pen) = 0;
  virtual bool PenPointer() = 0;
  virtual void SetPenColor(unsigned rgb) = 0;
  virtual unsigned PenColor() { throw Error("the host gives no pen colour"); }

  // Puts the command bars into every presentation window, now and whenever
  // one opens; clicks arrive as Events::CommandClick.  Bars of an earlier
  // run are replaced.
  virtual void InstallCommandBars(const CommandBars& bars) = 0;
  virtual void RemoveCommandBars() = 0;
  // Hides the add-in's toolbar in every window, or shows it again (a show
  // being recorded must not have it over its slides).
  virtual void ShowToolbar(bool visible) { (void)visible; }
};

// The major version: the integer before the first "." ("16.0" gives 16);
// throws office::Error when the text has no "." or no number before it.
int MajorVersion(const std::string& versionText);

}  // namespace office
