#pragma once
// A hidden library linked to plat_base as the suite's libraries are: what it
// reads of plat_base's process-wide settings.
#include <string>

#include "plat/base/export.h"

BRV_EXPORT std::string FixtureProgramFolder();
BRV_EXPORT int FixtureWinVersion();
BRV_EXPORT bool FixtureTraceEnabled();
BRV_EXPORT void FixtureTrace(const char* text);
