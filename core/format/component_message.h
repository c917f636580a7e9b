#pragma once
#include "plat/base/export.h"
// Messages of the library's outside components ("Library component ...
// missing").  The library has no windows: the program that hosts it installs
// a handler that shows the text in its message box; without one the text
// goes to the debugger output and standard error.
namespace zqcore {

using ComponentMessageHandler = void (*)(const char* text);

// Any thread; null restores the default.
BRV_EXPORT void SetComponentMessageHandler(ComponentMessageHandler handler);
BRV_EXPORT void ShowComponentMessage(const char* text);

}  // namespace zqcore
