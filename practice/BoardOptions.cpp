/*
 * Turns the board's command line into BoardOptions. Words splits the line into blank-separated
 * words, with double quotes grouping. ParseBoardOptions then walks those words left to right,
 * setting a field for each flag and taking the next word as the value of --rect, --scene or --log.
 * The first word it cannot use stops parsing and puts a message in problem. Options that are not
 * given keep the values the caller passed in, and a repeated option takes its last value.
 */
#include "practice/BoardOptions.h"

#include <cstdio>
#include <vector>

namespace {

// Splits at blanks; double quotes group (for paths with spaces).
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool any = false;
    for (char c : line) {
        // A quote toggles grouping and marks the word as present, so "" yields an empty word, and
        // an unclosed quote runs to the end of the line.
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) {
                words.push_back(word);
            }
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) {
        words.push_back(word);
    }
    return words;
}

}  // namespace

bool ParseBoardOptions(const std::string& commandLine, BoardOptions* options, std::string* problem)
{
    const std::vector<std::string> words = Words(commandLine);
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // A value flag given as the last word has no value, so it falls through to the
        // unknown-option error.
        const bool hasValue = i + 1 < words.size();
        if (w == "--minimized") {
            options->minimized = true;
        } else if (w == "--no-differences") {
            options->differences = false;
        } else if (w == "--rect" && hasValue) {
            int x = 0, y = 0, width = 0, height = 0;
            char tail = 0;
            // The trailing %c makes sscanf return 5 when anything follows the four numbers:
            // "0,0,800,600px" is refused, while "0,0,800,600" gives 4.
            if (std::sscanf(words[++i].c_str(), "%d,%d,%d,%d%c", &x, &y, &width, &height, &tail) != 4 ||
                width <= 0 || height <= 0 || width > 20000 || height > 20000) {
                *problem = "bad --rect: " + words[i];
                return false;
            }
            options->x = x;
            options->y = y;
            options->width = width;
            options->height = height;
        } else if (w == "--scene" && hasValue) {
            char tail = 0;
            if (std::sscanf(words[++i].c_str(), "%d%c", &options->scene, &tail) != 1) {
                *problem = "bad --scene: " + words[i];
                return false;
            }
        } else if (w == "--log" && hasValue) {
            options->clickLog = words[++i];
        } else {
            *problem = "unknown option: " + w;
            return false;
        }
    }
    return true;
}
