#include "recording/options/preview_target.h"

#include <qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWidget>

namespace recorder {

uint32_t PreviewTarget(QWidget* box) {
  const auto id = static_cast<uint32_t>(box->winId());
#if QT_CONFIG(xcb)
  // Other platforms (the tests' offscreen one) may answer without a connection.
  auto* x11 = qGuiApp && QGuiApplication::platformName() == "xcb"
                  ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                  : nullptr;
  if (xcb_connection_t* c = x11 ? x11->connection() : nullptr) xcb_flush(c);
#endif
  return id;
}

}  // namespace recorder
