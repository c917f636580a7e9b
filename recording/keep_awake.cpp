#include "recording/keep_awake.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace keepAwake {
namespace {

xcb_connection_t* g_conn = nullptr;
uint32_t g_cookie = 0;
bool g_dbus = false;

bool SuspendX11(bool on) {
  if (on && !g_conn) {
    g_conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(g_conn)) {
      xcb_disconnect(g_conn);
      g_conn = nullptr;
      return false;
    }
  }
  if (!g_conn) return false;
  xcb_generic_error_t* err =
      xcb_request_check(g_conn, xcb_screensaver_suspend_checked(g_conn, on ? 1 : 0));
  const bool ok = err == nullptr;
  free(err);
  // The suspension lasts as long as this connection.
  if (!on) {
    xcb_disconnect(g_conn);
    g_conn = nullptr;
  } else if (!ok) {
    xcb_disconnect(g_conn);
    g_conn = nullptr;
  }
  return ok;
}

bool InhibitDBus() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusInterface saver("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                       bus);
  if (!saver.isValid()) return false;
  QDBusReply<uint32_t> reply = saver.call("Inhibit", "Quorvel", "Recording");
  if (!reply.isValid()) return false;
  g_cookie = reply.value();
  return true;
}

void UnInhibitDBus() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  QDBusInterface saver("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                       bus);
  if (saver.isValid()) saver.call("UnInhibit", g_cookie);
}

}  // namespace

bool Hold() {
  if (Held()) return true;
  g_dbus = InhibitDBus();
  const bool x11 = SuspendX11(true);
  return g_dbus || x11;
}

void Release() {
  if (g_dbus) UnInhibitDBus();
  g_dbus = false;
  if (g_conn) SuspendX11(false);
}

bool Held() { return g_dbus || g_conn != nullptr; }

}  // namespace keepAwake
