#pragma once
// The standard arrow cursor, for key pictures of editions that kept no
// cursor picture: a full CURSOR_PIC payload (its info and zlib picture).
#include <cstdint>
#include <string>

namespace morlet {

std::string StandardCursorPicPayload(int16_t x, int16_t y);

}  // namespace morlet
