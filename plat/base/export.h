#pragma once
// What a shared library built with hidden visibility (brv_library HIDDEN)
// shows to its users: its documented entry points, marked with BRV_EXPORT.
// Everything else stays inside the library.
#define BRV_EXPORT __attribute__((visibility("default")))
