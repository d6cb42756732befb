// What is wrong with one of a comparison's inputs, for the caller to name.
#pragma once

#include "vellaro-diff/io/Picture.h"
#include "vellaro-diff/io/Problem.h"

enum class Input { kNone, kLeft, kRight, kMask };

struct InputTrouble {
    Input input = Input::kNone;
    Problem problem;

    bool Say(Input in, TroubleKind kind, std::string text)
    {
        input = in;
        return problem.Say(kind, std::move(text));
    }
};

// Both rules compare pictures of one size where they are asked to: the
// right picture's size differing is trouble of its own kind.
inline bool SameSizes(const Picture& left, const Picture& right, InputTrouble* trouble)
{
    if (left.width == right.width && left.height == right.height) {
        return true;
    }
    return trouble->Say(Input::kRight, TroubleKind::kLayoutDiff,
                        "size " + SizeText(right.width, right.height) + " differs from the left picture's " +
                            SizeText(left.width, left.height));
}
