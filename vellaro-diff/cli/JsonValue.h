// A JSON reader for what the command itself prints (the batch form's lines,
// read back when shards are merged): objects, arrays, strings, numbers,
// true, false and null, each with the text it was read from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class JsonValue {
public:
    enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };

    // Reads one value filling all of `text` (blanks around it allowed);
    // false with what is wrong and where.
    static bool Parse(const std::string& text, JsonValue* value, std::string* error);

    Kind kind() const { return m_kind; }
    // The member named `key` of an object, or a null value.
    const JsonValue& operator[](const char* key) const;
    const std::vector<JsonValue>& Items() const { return m_items; }
    const std::string& Text() const { return m_text; }  // a string's value
    double Number() const { return m_number; }
    int64_t Whole() const { return static_cast<int64_t>(m_number); }
    bool Bool() const { return m_bool; }
    bool Is(Kind kind) const { return m_kind == kind; }
    // The value as it stood in the text read.
    const std::string& Source() const { return m_source; }

private:
    friend class JsonReader;
    Kind m_kind = Kind::kNull;
    bool m_bool = false;
    double m_number = 0;
    std::string m_text;
    std::string m_source;
    std::vector<JsonValue> m_items;                         // an array's
    std::vector<std::pair<std::string, size_t>> m_members;  // an object's keys, by index into m_items
};
