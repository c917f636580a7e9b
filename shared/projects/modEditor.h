#pragma once
// Procedures several parts of the editor's main window share: choosing a
// project to import or export to, tidying the working folder before it is
// removed, disabling the window during a seek, the index point types, and
// two small text and XML helpers.
#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "plat/ui/dialogs.h"
#include "shared/model/CGrid.h"

class QWidget;

namespace modEditor {

// The chosen ".qvm" to import, or "" (after a message for a file that is no
// project or is the open project itself).
std::string SelectImportProject(ui::FileDialogOptions& dialog);
// The ".qvm" to export to (the extension added when missing), or "" after a
// message for the open project or an existing file.
std::string SelectExportProject(ui::FileDialogOptions& dialog, const std::string& startFolder);
// Deletes every file of folder whose name is not in keep; nothing when keep
// is empty.
void DeleteUnlistedFiles(const std::string& folder, const std::vector<std::string>& keep);
void EnableForms(QWidget* form, bool enabled);
// Entry 0 is "(None)" with no keywords; then the types of the file.
void ReadInteTypes(const std::string& path, std::vector<std::string>& names, std::vector<std::string>& keywords);
std::string TextAfterFirstBlank(std::string_view text);
// Whether path and MediaFile name the same file.
bool IsCurrentProject(const std::string& path);

}  // namespace modEditor

// Run once while the main window closes, before the working folder goes:
// puts back a media file an unsaved import replaced, and removes the page
// folders and thumbnails no row names any more.
void ClearFolder(const CGrid& grid);

pugi::xml_node AppendXmlElement(pugi::xml_node parent, std::string_view name, std::string_view text,
                                std::string_view attributeName);
