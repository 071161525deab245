// A small JSON writer for the command line's output: one object or array at a time,
// written straight to a string. Texts are escaped; bytes above 0x7F come out as \u00XX.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class Json {
public:
    Json& BeginObject() { Sep(); m_out += '{'; m_first = true; return *this; }
    Json& EndObject() { m_out += '}'; m_first = false; return *this; }
    Json& BeginArray() { Sep(); m_out += '['; m_first = true; return *this; }
    Json& EndArray() { m_out += ']'; m_first = false; return *this; }

    // A key inside an object; the next value belongs to it.
    Json& Key(std::string_view k)
    {
        Sep();
        String(k, false);
        m_out += ": ";
        m_afterKey = true;
        return *this;
    }
    Json& Value(std::string_view s) { Sep(); String(s, false); return *this; }
    Json& Value(const char* s) { return Value(std::string_view(s)); }
    // Text in UTF-8 whose multi-byte characters are kept (paths, language texts).
    Json& Utf8(std::string_view s) { Sep(); String(s, true); return *this; }
    Json& Value(bool b) { Sep(); m_out += b ? "true" : "false"; return *this; }
    Json& Value(int v) { return Raw(std::to_string(v)); }
    Json& Value(unsigned v) { return Raw(std::to_string(v)); }
    Json& Value(long v) { return Raw(std::to_string(v)); }
    Json& Value(unsigned long v) { return Raw(std::to_string(v)); }
    Json& Value(long long v) { return Raw(std::to_string(v)); }
    Json& Value(unsigned long long v) { return Raw(std::to_string(v)); }
    Json& Null() { return Raw("null"); }

    template <typename T> Json& Field(std::string_view k, const T& v) { Key(k); return Value(v); }

    const std::string& Str() const { return m_out; }

private:
    Json& Raw(const std::string& s) { Sep(); m_out += s; return *this; }
    void Sep()
    {
        if (m_afterKey) {
            m_afterKey = false;
            return;
        }
        if (!m_first && !m_out.empty())
            m_out += ", ";
        m_first = false;
    }
    void String(std::string_view s, bool keepUtf8)
    {
        static const char hex[] = "0123456789abcdef";
        m_out += '"';
        for (unsigned char c : s) {
            switch (c) {
            case '"': m_out += "\\\""; break;
            case '\\': m_out += "\\\\"; break;
            case '\n': m_out += "\\n"; break;
            case '\r': m_out += "\\r"; break;
            case '\t': m_out += "\\t"; break;
            default:
                if (c < 0x20 || (c > 0x7F && !keepUtf8)) {
                    m_out += "\\u00";
                    m_out += hex[c >> 4];
                    m_out += hex[c & 15];
                } else {
                    m_out += char(c);
                }
            }
        }
        m_out += '"';
    }

    std::string m_out;
    bool m_first = true;
    bool m_afterKey = false;
};
