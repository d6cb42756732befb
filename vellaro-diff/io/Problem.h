// What went wrong with a comparison, as a kind a program can act on and a
// line a person can read. The kinds are the C interface's VD_TROUBLE_*
// numbers, in the same order.
#pragma once

#include <string>
#include <utility>

enum class TroubleKind {
    kNone = 0,
    kLayoutDiff = 1,     // the pictures' sizes differ where they must not
    kFileNotExists = 2,  // an input's file is not there
    kUnreadable = 3,     // an input cannot be read or decoded
    kTooLarge = 4,       // an input, or what it needs, exceeds the limits
    kCannotWrite = 5,    // an output cannot be made or written
    kBadArgument = 6,    // the request itself is wrong
};

struct Problem {
    // Most of what a reader finds is a file it cannot read: a text given
    // alone keeps that kind; a reader names any other kind with Say().
    TroubleKind kind = TroubleKind::kUnreadable;
    std::string text;

    Problem& operator=(std::string line)
    {
        text = std::move(line);
        return *this;
    }
    // Sets both and returns false, for `return problem->Say(...)`.
    bool Say(TroubleKind k, std::string line)
    {
        kind = k;
        text = std::move(line);
        return false;
    }
    bool empty() const { return text.empty(); }
};

// "W x H", as sizes are written in every message.
inline std::string SizeText(long long width, long long height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}
