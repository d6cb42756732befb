// The results of both rules as JSON, one object on one line, written by one
// writer. The version changes only when a field changes meaning or goes away.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vellaro-diff/compare/AssistantRule.h"
#include "vellaro-diff/compare/ColorRule.h"

constexpr int kJsonVersion = 1;

// One input as the JSON names it: its path (none for bytes in memory), its
// size, and the pages its file holds where they are more than the one
// compared (a TIFF's first).
struct JsonInput {
    const char* path = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pages = 1;
};

// Builds one JSON object, field by field, in the order they are added.
class JsonObject {
public:
    JsonObject& Raw(const char* key, const std::string& json);
    JsonObject& Text(const char* key, const std::string& text);
    JsonObject& Number(const char* key, int64_t value);
    JsonObject& Fixed(const char* key, double value, int decimals);
    JsonObject& Flag(const char* key, bool value);
    std::string Close() const { return m_text + "}"; }

private:
    std::string m_text = "{";
};

// A number with `decimals` places, as every output writes numbers.
std::string FixedText(double value, int decimals);

// JSON string quoting.
std::string JsonString(const std::string& text);

// Whole numbers with commas between them ("3,4,9"), as the JSON's arrays
// and the text's lines list them.
std::string JoinedNumbers(const int32_t* numbers, size_t count);

// A JSON array of items that are JSON already.
std::string JsonArray(const std::vector<std::string>& items);

// The colour rule's result, with its settings and inputs (`mask` may be null).
std::string ColorJson(const ColorResult& result, const ColorSettings& settings, const JsonInput& left,
                      const JsonInput& right, const char* mask);

// The game's rule's result: a capture (`right` null) or a pair.
std::string AssistantJson(const AssistantResult& result, const JsonInput& left, const JsonInput* right);
