// What is wrong with one of a comparison's inputs, for the caller to name.
#pragma once

#include <string>

enum class Input { kNone, kLeft, kRight, kMask };

struct InputTrouble {
    Input input = Input::kNone;
    std::string problem;
};

// "W x H", as sizes are written in every message.
inline std::string SizeText(long long width, long long height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}
