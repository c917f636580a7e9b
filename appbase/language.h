#pragma once
// Localised texts from the program folder's res.xml: sections named after
// forms (or "frmCommon"), texts keyed by name, with "\n" for a line break and
// "%p" for the product name.
#include <string>
#include <string_view>

class QWidget;

namespace modLanguage {

inline constexpr const char* kProductName = "Quorvel";

// The text of key in section, or def; "%p" is replaced in both, "\n" only in
// a found text.  res.xml is read on the first call of a run and kept.
std::string GetLangText(std::string_view section, std::string_view key, std::string_view def = "");

// Captions of the form and its labels, buttons, check and option boxes,
// frames, menu entries (separators kept) and toolbar buttons ("Toolbar" and
// the button's Key), from the section named after the form's objectName.
// A control whose key the file lacks keeps the caption it has.
void LoadFormLang(QWidget* form);

// Drops the loaded res.xml so that the next lookup reads it again (tests).
void ResetLanguageFile();

}  // namespace modLanguage
