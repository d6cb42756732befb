/*
 * Holds the module's one decoder note, and copies a message into it before trapping.
 */
#include "vellaro-diff/io/DecoderEnd.h"

#include <cstring>

DecoderEnd& TheDecoderEnd()
{
    static DecoderEnd end;
    return end;
}

void EndDecoding(const char* text)
{
    DecoderEnd& end = TheDecoderEnd();
    std::strncpy(end.text, text, sizeof end.text - 1);
    end.text[sizeof end.text - 1] = '\0';
    __builtin_trap();
}
