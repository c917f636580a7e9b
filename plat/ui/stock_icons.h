#pragma once
// Pictures of toolbars, menus and dialogs.  The desktop's icon theme gives
// them by their freedesktop names, so the programs look at home on the
// desktop; where the theme has no such picture (or there is no theme) our
// own picture "icons/<fallback>.png" in the program folder is used.
#include <QIcon>
#include <QPixmap>

#include <string>

#include "plat/base/export.h"

namespace ui {

struct StockName {
  const char* theme;     // freedesktop icon name, e.g. "media-record"
  const char* fallback;  // file name under the program folder's icons/, without ".png"
};

BRV_EXPORT QIcon StockIcon(const StockName& name);
// The picture at w x h; a null pixmap only when neither the theme nor the
// program folder has one.
BRV_EXPORT QPixmap StockPicture(const StockName& name, int w, int h);
// Our own picture alone (tests, and where the design's look matters more
// than the desktop's).
BRV_EXPORT QIcon OwnIcon(const std::string& fallback);

}  // namespace ui
