// Where a decoding library's error cannot return to its caller. libjpeg's
// error exit must not return, and WebAssembly has no setjmp to leave it by:
// there the module notes what went wrong and ends (a trap), and its host
// reads the note from the ended instance's memory and starts a new one.
#pragma once

#include <cstddef>

struct DecoderEnd {
    int input = 0;        // the C interface's VD_INPUT_* of the picture being decoded
    char text[200] = {};  // empty until a decoder ends the module
};

// The one note of this module instance (WebAssembly runs one thread).
DecoderEnd& TheDecoderEnd();

// Notes `text` and ends the module. Only where there is no setjmp.
[[noreturn]] void EndDecoding(const char* text);
