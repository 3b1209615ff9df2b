#include "output/Json.h"

#include "core/text/Utf8.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace json {

namespace {

// The Value accessors return these by reference when the held type differs. Because they are
// namespace-scope objects, the references stay valid for the whole program.
const Value kNull;
const std::string kEmptyString;
const Array kEmptyArray;
const Object kEmptyObject;

constexpr char kHex[] = "0123456789abcdef";

void appendEscape(std::string &out, unsigned unit)
{
    out += "\\u";
    out += kHex[(unit >> 12) & 0xF];
    out += kHex[(unit >> 8) & 0xF];
    out += kHex[(unit >> 4) & 0xF];
    out += kHex[unit & 0xF];
}

// ASCII bytes are escaped by JSON's rules. Any other byte must start a sequence that
// text::validSequence accepts; it returns the sequence's length (0 when invalid) and sets code.
void appendQuoted(std::string &out, std::string_view text)
{
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            switch (b) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (b < 0x20)
                    appendEscape(out, b);
                else
                    out += char(b);
            }
            ++i;
            continue;
        }
        char32_t code = 0;
        const std::size_t n = text::validSequence(text.substr(i), code);
        if (n == 0) {
            appendEscape(out, 0xDC00 + b); // a byte that is not UTF-8
            ++i;
        } else if (code == 0xFEFF) {
            appendEscape(out, code); // some readers drop it where it stands as itself
            i += n;
        } else {
            // A valid sequence is copied as its raw UTF-8 bytes, not escaped.
            out.append(text.substr(i, n));
            i += n;
        }
    }
    out += '"';
}

// Writes values line by line: each line is complete when the next one
// begins, so a comma can still be added to it.
class Writer {
public:
    // The sink is held by reference, so a Writer must not outlive the function it was given.
    explicit Writer(const std::function<void(std::string_view)> &sink) : m_sink(sink) {}
    ~Writer() = default;

    // Appends v to m_line. indent is the nesting depth, four spaces per level. A container opens
    // on the current line, puts each member on its own line and closes at the parent's indent. An
    // empty object or array therefore takes two lines: "{" and then "}".
    void value(const Value &v, int indent)
    {
        const auto &d = v.data();
        if (const auto *o = std::get_if<Object>(&d)) {
            m_line += '{';
            newLine();
            std::size_t left = o->size();
            // Object is a std::map, so keys come out in byte order.
            for (const auto &[key, member] : *o) {
                m_line.append(std::size_t(4 * (indent + 1)), ' ');
                appendQuoted(m_line, key);
                m_line += ": ";
                value(member, indent + 1);
                // left counts the members still to write, so only the last member goes without a
                // comma.
                if (--left > 0)
                    m_line += ',';
                newLine();
            }
            m_line.append(std::size_t(4 * indent), ' ');
            m_line += '}';
        } else if (const auto *a = std::get_if<Array>(&d)) {
            m_line += '[';
            newLine();
            for (std::size_t i = 0; i < a->size(); ++i) {
                m_line.append(std::size_t(4 * (indent + 1)), ' ');
                value((*a)[i], indent + 1);
                if (i + 1 < a->size())
                    m_line += ',';
                newLine();
            }
            m_line.append(std::size_t(4 * indent), ' ');
            m_line += ']';
        } else if (const auto *g = std::get_if<std::shared_ptr<Generator>>(&d)) {
            // Each element is written when the next one arrives (or the
            // array ends), so it is known whether a comma follows.
            m_line += '[';
            newLine();
            bool first = true;
            (**g)([&](const Value &element) {
                if (!first) {
                    m_line += ',';
                    newLine();
                }
                first = false;
                m_line.append(std::size_t(4 * (indent + 1)), ' ');
                value(element, indent + 1);
            });
            // With no elements, m_line is already empty after the "[" line. Skipping newLine here
            // avoids writing a blank line.
            if (!first)
                newLine();
            m_line.append(std::size_t(4 * indent), ' ');
            m_line += ']';
        } else if (const auto *s = std::get_if<std::string>(&d)) {
            appendQuoted(m_line, *s);
        } else if (const auto *i = std::get_if<std::int64_t>(&d)) {
            m_line += std::to_string(*i);
        } else if (const auto *f = std::get_if<double>(&d)) {
            // NaN and the infinities have no JSON form, so they are written as null. to_chars
            // gives the shortest text that reads back as the same double.
            if (std::isfinite(*f)) {
                char buffer[32];
                const auto r = std::to_chars(buffer, buffer + sizeof buffer, *f);
                m_line.append(buffer, r.ptr);
            } else {
                m_line += "null";
            }
        } else if (const auto *b = std::get_if<bool>(&d)) {
            m_line += *b ? "true" : "false";
        } else {
            m_line += "null";
        }
    }

    // The outermost closing bracket, or a lone scalar, stays in m_line until this flush. write
    // relies on it for the last line.
    void finish()
    {
        if (!m_line.empty())
            newLine();
    }

private:
    // The line is passed without a line end, and m_line is then cleared for the next one.
    void newLine()
    {
        m_sink(m_line);
        m_line.clear();
    }

    const std::function<void(std::string_view)> &m_sink;
    std::string m_line;
};

// A recursive-descent reader with a bound on nesting.
class Reader {
public:
    // m_text is only a view, so the caller's text must stay alive while the Reader parses it.
    explicit Reader(std::string_view text) : m_text(text) {}

    // Parses one value, then allows only whitespace after it. For example, "1 2" fails at offset
    // 2. error is filled in only when parsing fails, and only when it is non-null.
    std::optional<Value> document(ParseError *error)
    {
        std::optional<Value> v = value(0);
        if (v) {
            skipSpace();
            if (m_at != m_text.size()) {
                fail("garbage at the end of the document");
                v.reset();
            }
        }
        if (!v && error)
            *error = {m_error, m_errorAt};
        return v;
    }

private:
    static constexpr int kMaxDepth = 1024;

    // Only the first message and offset are kept. The callers that fail in turn as the recursion
    // unwinds cannot overwrite the real cause. Returning nullopt lets callers write "return
    // fail(...)".
    std::optional<Value> fail(const char *what)
    {
        if (m_error.empty()) {
            m_error = what;
            m_errorAt = m_at;
        }
        return std::nullopt;
    }

    // Skips only JSON's four whitespace characters.
    void skipSpace()
    {
        while (m_at < m_text.size()
               && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r'))
            ++m_at;
    }

    // substr stops at the end of the text, so a remainder shorter than word simply compares
    // unequal.
    bool literal(std::string_view word)
    {
        if (m_text.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }

    // depth counts the containers around this value. Checking it only when a '{' or '[' opens is
    // enough to bound the recursion. Text that is not a string, container or literal goes to
    // number, which reports it.
    std::optional<Value> value(int depth)
    {
        skipSpace();
        if (m_at >= m_text.size())
            return fail("the document ends early");
        const char c = m_text[m_at];
        if (c == '{' || c == '[') {
            if (depth >= kMaxDepth)
                return fail("too deeply nested");
            return c == '{' ? object(depth) : array(depth);
        }
        if (c == '"') {
            std::string s;
            if (!string(s))
                return std::nullopt;
            return Value(std::move(s));
        }
        if (literal("true"))
            return Value(true);
        if (literal("false"))
            return Value(false);
        if (literal("null"))
            return Value();
        return number();
    }

    // Steps over c when it comes next.
    bool accept(char c)
    {
        if (m_at >= m_text.size() || m_text[m_at] != c)
            return false;
        ++m_at;
        return true;
    }

    // Called with m_at on '{'. With duplicate keys, insert_or_assign keeps the last value. A
    // trailing comma, as in {"a":1,}, fails with "a member's name is missing".
    std::optional<Value> object(int depth)
    {
        ++m_at;
        Object o;
        skipSpace();
        if (accept('}')) {
            return Value(std::move(o));
        }
        for (;;) {
            skipSpace();
            if (m_at >= m_text.size() || m_text[m_at] != '"')
                return fail("a member's name is missing");
            std::string key;
            if (!string(key))
                return std::nullopt;
            skipSpace();
            if (!accept(':'))
                return fail("a ':' is missing");
            std::optional<Value> v = value(depth + 1);
            if (!v)
                return std::nullopt;
            o.insert_or_assign(std::move(key), std::move(*v));
            skipSpace();
            if (accept(',')) {
                continue;
            }
            if (accept('}')) {
                return Value(std::move(o));
            }
            return fail("a ',' or '}' is missing");
        }
    }

    // Called with m_at on '['. A trailing comma, as in [1,], sends ']' to number, which fails with
    // "a value is not JSON".
    std::optional<Value> array(int depth)
    {
        ++m_at;
        Array a;
        skipSpace();
        if (accept(']')) {
            return Value(std::move(a));
        }
        for (;;) {
            std::optional<Value> v = value(depth + 1);
            if (!v)
                return std::nullopt;
            a.push_back(std::move(*v));
            skipSpace();
            if (accept(',')) {
                continue;
            }
            if (accept(']')) {
                return Value(std::move(a));
            }
            return fail("a ',' or ']' is missing");
        }
    }

    // Fails when fewer than four characters remain. m_at moves forward even when a digit is bad.
    bool hex4(unsigned &unit)
    {
        if (m_at + 4 > m_text.size())
            return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = m_text[m_at++];
            unit <<= 4;
            if (h >= '0' && h <= '9')
                unit |= unsigned(h - '0');
            else if (h >= 'a' && h <= 'f')
                unit |= unsigned(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                unit |= unsigned(h - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // Called with m_at on the opening quote; on success m_at ends just past the closing quote.
    // Bytes at or above 0x80 are copied as they are.
    bool string(std::string &out)
    {
        ++m_at; // the opening quote
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == '"') {
                ++m_at;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                fail("a control character stands in a string");
                return false;
            }
            if (c != '\\') {
                out += c;
                ++m_at;
                continue;
            }
            ++m_at;
            // A backslash as the last character falls through to the "not closed" failure.
            if (m_at >= m_text.size())
                break;
            const char e = m_text[m_at++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned unit = 0;
                if (!hex4(unit)) {
                    fail("a \\u escape is not four hex digits");
                    return false;
                }
                if (unit >= 0xD800 && unit <= 0xDBFF && m_text.substr(m_at, 2) == "\\u") {
                    const std::size_t back = m_at;
                    m_at += 2;
                    unsigned low = 0;
                    if (hex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
                        text::appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (low - 0xDC00));
                        break;
                    }
                    m_at = back;
                }
                if (unit >= 0xDC80 && unit <= 0xDCFF)
                    out += char(unit - 0xDC00); // a byte that was not UTF-8
                else if (unit >= 0xD800 && unit <= 0xDFFF)
                    text::appendUtf8(out, 0xFFFD);
                else
                    text::appendUtf8(out, unit);
                break;
            }
            default:
                fail("an unknown escape stands in a string");
                return false;
            }
        }
        fail("a string is not closed");
        return false;
    }

    // Scans a token shaped like JSON: an optional minus, digits, an optional fraction and an
    // optional exponent. A token without '.' or an exponent tries int64 first. One that is out of
    // range, such as 9223372036854775808, falls through to strtod and becomes a double.
    std::optional<Value> number()
    {
        const std::size_t start = m_at;
        if (m_at < m_text.size() && m_text[m_at] == '-')
            ++m_at;
        const std::size_t digits = m_at;
        while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
            ++m_at;
        if (m_at == digits)
            return fail("a value is not JSON");
        bool whole = true;
        if (m_at < m_text.size() && m_text[m_at] == '.') {
            whole = false;
            ++m_at;
            while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
                ++m_at;
        }
        if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
            whole = false;
            ++m_at;
            if (m_at < m_text.size() && (m_text[m_at] == '+' || m_text[m_at] == '-'))
                ++m_at;
            while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
                ++m_at;
        }
        const std::string_view token = m_text.substr(start, m_at - start);
        if (whole) {
            std::int64_t i = 0;
            const auto r = std::from_chars(token.data(), token.data() + token.size(), i);
            if (r.ec == std::errc() && r.ptr == token.data() + token.size())
                return Value(i);
        }
        // strtod needs a NUL-terminated string, so the token is copied. It must consume the whole
        // token: "1e" stops after "1" and is rejected.
        const std::string copy(token);
        char *end = nullptr;
        const double d = std::strtod(copy.c_str(), &end);
        if (end != copy.c_str() + copy.size())
            return fail("a number is not JSON");
        return Value(d);
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    std::string m_error;
    std::size_t m_errorAt = 0;
};

} // namespace

// An int64 is returned as it is. A double is returned only when it is finite, integral and within
// ±2^53; for example, 3.0 gives 3, while 3.5 and 1e300 give nullopt. Any other type gives nullopt.
std::optional<std::int64_t> Value::wholeNumber() const
{
    if (const auto *i = std::get_if<std::int64_t>(&m_v))
        return *i;
    if (const auto *d = std::get_if<double>(&m_v)) {
        // Whole numbers up to 2^53 survive a trip through a double exactly.
        constexpr double kLargestExact = 9007199254740992.0;
        if (std::isfinite(*d) && std::floor(*d) == *d && std::fabs(*d) <= kLargestExact)
            return static_cast<std::int64_t>(*d);
    }
    return std::nullopt;
}

// These accessors never throw. On a type mismatch they return the shared empty constant.
const std::string &Value::toString() const
{
    const auto *s = std::get_if<std::string>(&m_v);
    return s ? *s : kEmptyString;
}

const Array &Value::toArray() const
{
    const auto *a = std::get_if<Array>(&m_v);
    return a ? *a : kEmptyArray;
}

const Object &Value::toObject() const
{
    const auto *o = std::get_if<Object>(&m_v);
    return o ? *o : kEmptyObject;
}

// Returns the shared null for a non-object or a missing key, so chained lookups such as
// v["a"]["b"] never throw.
const Value &Value::operator[](std::string_view key) const
{
    const auto *o = std::get_if<Object>(&m_v);
    if (!o)
        return kNull;
    const auto it = o->find(key);
    return it == o->end() ? kNull : it->second;
}

// Every line, the last included, goes through line; finish flushes the one still pending.
void write(const Value &value, const std::function<void(std::string_view line)> &line)
{
    Writer w(line);
    w.value(value, 0);
    w.finish();
}

// Uses the same escaping as the writer, so the text matches what write would emit for this string.
std::string quoted(std::string_view text)
{
    std::string out;
    appendQuoted(out, text);
    return out;
}

std::optional<Value> parse(std::string_view text, ParseError *error)
{
    return Reader(text).document(error);
}

} // namespace json
