#include "plat/ui/stock_icons.h"

#include "plat/base/paths.h"

namespace ui {

QIcon OwnIcon(const std::string& fallback) {
  return QIcon(QString::fromStdString(plat::PathJoin(plat::ProgramFolder(), "icons/" + fallback + ".png")));
}

QIcon StockIcon(const StockName& name) {
  // Current themes often carry only the symbolic picture of an action.
  for (const QString& themeName : {QString(name.theme), QString(name.theme) + "-symbolic"})
    if (QIcon::hasThemeIcon(themeName)) return QIcon::fromTheme(themeName);
  return OwnIcon(name.fallback);
}

QPixmap StockPicture(const StockName& name, int w, int h) {
  QPixmap p = StockIcon(name).pixmap(QSize(w, h));
  if (p.isNull()) p = OwnIcon(name.fallback).pixmap(QSize(w, h));
  return p;
}

}  // namespace ui
