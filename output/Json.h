#pragma once
// JSON as tallywick-cli writes and reads it, in one place: a small value
// type, a writer and a reader.
//
// The writer lays a value out four spaces an indent, every member and
// element on a line of its own, an object's keys in byte order. Text is
// written as UTF-8; a byte of a name that is not UTF-8 is written as the
// escape \udc80..\udcff (byte 0x80..0xff), U+FEFF as \ufeff, control
// characters as escapes, so every name comes back byte for byte. An array
// may be given as a generator whose elements are written as they are made,
// so an output of any size never stands in memory whole.
//
// The reader takes what the writer writes (and any other JSON): numbers
// as whole numbers where they are whole, text with its escapes undone (a
// \udc80..\udcff escape that stands alone becomes its byte again).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace json {

class Value;
using Array = std::vector<Value>;
using Object = std::map<std::string, Value, std::less<>>;
// Makes an array's elements one at a time: it calls add with each.
using Generator = std::function<void(const std::function<void(const Value &)> &add)>;

class Value {
public:
    Value() = default; // null
    Value(std::nullptr_t) {}
    Value(bool b) : m_v(b) {}
    Value(int i) : m_v(std::int64_t(i)) {}
    Value(long i) : m_v(std::int64_t(i)) {}
    Value(long long i) : m_v(std::int64_t(i)) {}
    Value(double d) : m_v(d) {}
    Value(std::string s) : m_v(std::move(s)) {}
    Value(std::string_view s) : m_v(std::string(s)) {}
    Value(const char *s) : m_v(std::string(s)) {}
    Value(Array a) : m_v(std::move(a)) {}
    Value(Object o) : m_v(std::move(o)) {}
    static Value generated(Generator g)
    {
        Value v;
        v.m_v = std::make_shared<Generator>(std::move(g));
        return v;
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(m_v); }
    bool isBool() const { return std::holds_alternative<bool>(m_v); }
    bool isNumber() const { return std::holds_alternative<std::int64_t>(m_v) || std::holds_alternative<double>(m_v); }
    bool isString() const { return std::holds_alternative<std::string>(m_v); }
    bool isArray() const { return std::holds_alternative<Array>(m_v); }
    bool isObject() const { return std::holds_alternative<Object>(m_v); }

    bool toBool() const { return isBool() && std::get<bool>(m_v); }
    // The number when it is a whole one (a double only when it is whole and
    // at most 2^53, where doubles are exact).
    std::optional<std::int64_t> wholeNumber() const;
    const std::string &toString() const;
    const Array &toArray() const;
    const Object &toObject() const;
    Object &object() { return std::get<Object>(m_v); }
    Array &array() { return std::get<Array>(m_v); }
    // The member of an object, or null.
    const Value &operator[](std::string_view key) const;

    const std::variant<std::monostate, bool, std::int64_t, double, std::string, Array, Object,
                       std::shared_ptr<Generator>> &data() const
    {
        return m_v;
    }

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Array, Object, std::shared_ptr<Generator>>
        m_v;
};

// Writes the value, one line at a time, without line ends; the last line
// is its closing brace or bracket (or the value itself).
void write(const Value &value, const std::function<void(std::string_view line)> &line);

// The text of a string as written, quotes included.
std::string quoted(std::string_view text);

struct ParseError {
    std::string what; // "unterminated string", ...
    std::size_t offset = 0;
};

// Reads one JSON text; nesting deeper than 1,024 levels is an error.
std::optional<Value> parse(std::string_view text, ParseError *error = nullptr);

} // namespace json
