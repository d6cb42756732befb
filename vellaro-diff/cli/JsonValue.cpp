/*
 * Parses JSON into JsonValue trees by recursive descent. Parse builds a JsonReader over the text,
 * Value dispatches on the first character to Object, Array, String, Number or the literal words,
 * and End checks that only blanks follow. The reader keeps one position, m_at, and the first error
 * message. Every routine advances m_at and, on a mistake, returns false through Fail, which
 * unwinds the whole parse. Each value records the slice of text it came from as its Source.
 */
#include "vellaro-diff/cli/JsonValue.h"

#include <cstdlib>
#include <cstring>

// Reads values out of one text, depth first; the first mistake stops it.
class JsonReader {
public:
    // Holds only a reference to the text, so the reader must not outlive it; Parse uses it within
    // its own call.
    explicit JsonReader(const std::string& text) : m_text(text) {}

    bool Value(JsonValue* v, int depth)
    {
        SkipBlanks();
        // The outermost value is depth 0 and each object or array adds one, so 64 levels of
        // nesting are accepted and the next fails, which bounds the recursion.
        if (depth > kMaxDepth) {
            return Fail("nested too deeply");
        }
        const size_t start = m_at;
        bool ok = false;
        const char c = Peek();
        if (c == '{') {
            ok = Object(v, depth);
        } else if (c == '[') {
            ok = Array(v, depth);
        } else if (c == '"') {
            v->m_kind = JsonValue::Kind::kString;
            ok = String(&v->m_text);
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            ok = Number(v);
        } else if (Word("true") || Word("false")) {
            v->m_kind = JsonValue::Kind::kBool;
            // Word has already moved past the word, so the value is read from the character where
            // it began.
            v->m_bool = m_text[start] == 't';
            ok = true;
        } else if (Word("null")) {
            // null needs nothing set: the value was reset by Parse or freshly made by Object or
            // Array, and its kind starts as kNull.
            ok = true;
        } else {
            ok = Fail("a value was expected");
        }
        if (ok) {
            // Blanks before the value were skipped above, so Source starts at its first character
            // and ends just after its last, e.g. "[1, 2]" for an array.
            v->m_source = m_text.substr(start, m_at - start);
        }
        return ok;
    }

    bool End()
    {
        SkipBlanks();
        return m_at == m_text.size() || Fail("text after the value");
    }

    const std::string& Error() const { return m_error; }

private:
    static constexpr int kMaxDepth = 64;

    char Peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }
    void SkipBlanks()
    {
        // Only space, tab, CR and LF count as blanks; the bound check comes first, since strchr
        // would also match the terminating '\0'.
        while (m_at < m_text.size() && std::strchr(" \t\r\n", m_text[m_at]) != nullptr) {
            ++m_at;
        }
    }
    bool Take(char c)
    {
        SkipBlanks();
        if (Peek() != c) {
            return false;
        }
        ++m_at;
        return true;
    }
    bool Word(const char* word)
    {
        const size_t n = std::strlen(word);
        // compare clamps the length at the end of the text, so a word cut short, such as "tru" at
        // the very end, simply does not match.
        if (m_text.compare(m_at, n, word) != 0) {
            return false;
        }
        m_at += n;
        return true;
    }
    bool Fail(const char* what)
    {
        // The position is counted from 1, at the point where reading stopped: a missing ':' after
        // {"a" reports character 5.
        m_error = std::string(what) + " at character " + std::to_string(m_at + 1);
        return false;
    }

    bool Object(JsonValue* v, int depth)
    {
        v->m_kind = JsonValue::Kind::kObject;
        ++m_at;
        if (Take('}')) {
            return true;
        }
        do {
            SkipBlanks();
            std::string key;
            if (Peek() != '"' || !String(&key)) {
                return Fail("a member's name was expected");
            }
            if (!Take(':')) {
                return Fail("':' was expected");
            }
            // The member's slot is added before its value is read so Value can fill it in place,
            // and the key is stored with that slot's index afterwards. A repeated key gets a
            // second entry, and operator[] returns the first.
            v->m_items.emplace_back();
            if (!Value(&v->m_items.back(), depth + 1)) {
                return false;
            }
            v->m_members.emplace_back(std::move(key), v->m_items.size() - 1);
        } while (Take(','));
        return Take('}') || Fail("'}' was expected");
    }

    bool Array(JsonValue* v, int depth)
    {
        v->m_kind = JsonValue::Kind::kArray;
        ++m_at;
        if (Take(']')) {
            return true;
        }
        do {
            v->m_items.emplace_back();
            if (!Value(&v->m_items.back(), depth + 1)) {
                return false;
            }
        } while (Take(','));
        return Take(']') || Fail("']' was expected");
    }

    bool Number(JsonValue* v)
    {
        const char* begin = m_text.c_str() + m_at;
        char* end = nullptr;
        v->m_kind = JsonValue::Kind::kNumber;
        // strtod decides how far the number runs; end equal to begin means nothing was read, as
        // for a lone "-".
        v->m_number = std::strtod(begin, &end);
        if (end == begin) {
            return Fail("a number was expected");
        }
        m_at += static_cast<size_t>(end - begin);
        return true;
    }

    static void PutUtf8(uint32_t code, std::string* out)
    {
        // Writes the code point as one to four UTF-8 bytes: 0xE9 becomes 0xC3 0xA9.
        if (code < 0x80) {
            *out += static_cast<char>(code);
        } else if (code < 0x800) {
            *out += static_cast<char>(0xc0 | (code >> 6));
            *out += static_cast<char>(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            *out += static_cast<char>(0xe0 | (code >> 12));
            *out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            *out += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            *out += static_cast<char>(0xf0 | (code >> 18));
            *out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
            *out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            *out += static_cast<char>(0x80 | (code & 0x3f));
        }
    }

    bool Hex4(uint32_t* code)
    {
        // Four characters must remain before any digit is read, so the loop never reads past the
        // end.
        if (m_at + 4 > m_text.size()) {
            return Fail("an escape is cut short");
        }
        *code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_at++];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) {
                return Fail("a \\u escape needs four hex digits");
            }
            *code = *code * 16 + static_cast<uint32_t>(digit);
        }
        return true;
    }

    bool Escape(std::string* out)
    {
        const char c = m_text[m_at++];
        const char* from = "\"\\/bfnrt";
        const char* to = "\"\\/\b\f\n\r\t";
        // '\0' is excluded because strchr would otherwise find the table's terminator and treat it
        // as a known escape.
        if (const char* at = c != '\0' ? std::strchr(from, c) : nullptr) {
            *out += to[at - from];
            return true;
        }
        uint32_t code = 0;
        if (c != 'u' || !Hex4(&code)) {
            // For 'u', Hex4 has already set the message.
            return c == 'u' ? false : Fail("an unknown escape");
        }
        if (code >= 0xd800 && code < 0xdc00 && m_text.compare(m_at, 2, "\\u") == 0) {
            m_at += 2;
            uint32_t low = 0;
            if (!Hex4(&low)) {
                return false;
            }
            code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
        }
        PutUtf8(code, out);
        return true;
    }

    bool String(std::string* out)
    {
        ++m_at;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"') {
                return true;
            }
            if (c == '\\') {
                if (m_at >= m_text.size() || !Escape(out)) {
                    // Keeps a message Escape has already given; only a backslash at the very end
                    // of the text gets the generic one here.
                    return m_error.empty() ? Fail("an escape is cut short") : false;
                }
            } else {
                *out += c;
            }
        }
        return Fail("a string is not closed");
    }

    const std::string& m_text;
    size_t m_at = 0;
    std::string m_error;
};

bool JsonValue::Parse(const std::string& text, JsonValue* value, std::string* error)
{
    JsonReader reader(text);
    *value = JsonValue();
    if (reader.Value(value, 0) && reader.End()) {
        return true;
    }
    *error = reader.Error();
    return false;
}

const JsonValue& JsonValue::operator[](const char* key) const
{
    // A missing key, or any lookup on a value that is not an object, yields one shared null value
    // whose Bool, Number and Text are false, 0 and empty, so chained lookups such as
    // j["left"]["width"] still give 0.
    static const JsonValue kNull;
    for (const auto& member : m_members) {
        if (member.first == key) {
            return m_items[member.second];
        }
    }
    return kNull;
}
