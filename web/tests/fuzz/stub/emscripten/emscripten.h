#pragma once
// The one macro the page's player module takes from emscripten, for its
// native build under the fuzzer.
#define EMSCRIPTEN_KEEPALIVE
