#pragma once
// What a page row's page may load: files inside its own page folder (and
// inline data and its own object addresses), never a remote address or a
// file elsewhere.
#include <string>

namespace editorPages {

// url as the page view asks for it; pageFolder the page's own folder.
bool PageRequestAllowed(const std::string& url, const std::string& pageFolder);
// The page folder of a row's address ("html3/index.html" -> <project>/html3).
std::string PageFolderOf(const std::string& projectFolder, const std::string& rowUrl);

}  // namespace editorPages
