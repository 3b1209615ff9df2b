// The XML format: an RBProject root holding one <block type="..." ID="...">
// per item, whose elements are its records. An element holding elements is
// a group; one holding text is a value; a value that XML cannot carry as
// text (tabs, line breaks, bytes that are not UTF-8) is <Hex bytes="n">
// with its bytes in hexadecimal.
//
// A small reader of this regular format: elements, attributes, text, the
// five predefined entities and character references, CDATA, comments and
// processing instructions. A document type is refused, so no entity of the
// file's own is ever expanded.

#include "core/xojo/ProjectItems.h"

#include "core/text/Utf8.h"

#include <charconv>
#include <new>
#include <string_view>
#include <utility>

namespace counting {

namespace {

// Attribute names are views into the bytes being read, so they live only as long as those bytes;
// values are decoded, with their references already replaced.
struct Attribute {
    std::string_view name;
    std::string value;
};

// Every method moves the one cursor m_at through m_s and returns false on error. setFailure
// records the reason, and read() turns it into a Result. Because setFailure keeps only the first
// reason, later calls that fail as the error unwinds cannot overwrite it.
class XmlReader {
public:
    explicit XmlReader(std::string_view bytes) : m_s(bytes) {}

    Result<ItemProject> read()
    {
        // Without skipping the byte-order mark, skipMisc would stop at its first byte and startTag
        // would fail with "an element was expected".
        if (m_s.substr(0, 3) == "\xEF\xBB\xBF")
            m_at = 3;
        ItemProject project;
        project.format = ItemFormat::Xml;
        // Prolog: declarations, comments, white space.
        if (!skipMisc())
            return failure();
        std::string_view name;
        std::vector<Attribute> attributes;
        bool empty = false;
        if (!startTag(name, attributes, empty))
            return failure();
        if (name != "RBProject")
            return fail("the root element is <" + std::string(name) + ">, not a Xojo project's <RBProject>");
        // If the root carries version more than once, the last value is the one kept.
        for (const Attribute &a : attributes) {
            if (a.name == "version")
                project.savedBy = a.value;
        }
        // A self-closed <RBProject/> is a project with no items.
        if (empty)
            return project;
        // Each turn discards the text between children, then reads either the root's end tag or
        // one whole child element.
        for (;;) {
            std::string text;
            if (!content(text))
                return failure();
            // content stops only at a '<' that opens no comment, CDATA or processing instruction,
            // so "</" here is an end tag; any name other than RBProject fails.
            if (m_s.substr(m_at, 2) == "</") {
                if (!endTag("RBProject"))
                    return failure();
                break;
            }
            std::string_view blockName;
            std::vector<Attribute> blockAttributes;
            bool blockEmpty = false;
            if (!startTag(blockName, blockAttributes, blockEmpty))
                return failure();
            ItemRecord block;
            // The child is read whole even when it is not a block, so the cursor moves past it.
            // The block counts as depth 1 toward kMaxItemDepth.
            if (!element(blockName, blockEmpty, block, 1))
                return failure();
            if (blockName != "block")
                continue; // not an item
            ProjectItem item;
            // Unknown attributes are ignored. An ID that is not a decimal number leaves item.id as
            // it was. Any Encrypted value other than "0" or "false" marks the item encrypted, so
            // "1", "true" and "" all count.
            for (const Attribute &a : blockAttributes) {
                if (a.name == "type")
                    item.type = a.value;
                else if (a.name == "ID")
                    std::from_chars(a.value.data(), a.value.data() + a.value.size(), item.id);
                else if (a.name == "Encrypted" || a.name == "encrypted")
                    item.encrypted = a.value != "0" && a.value != "false";
            }
            item.records = std::move(block.records);
            // ProjectSavedInVers is used only when the root had no version attribute.
            if (item.type == "Project" && project.savedBy.empty())
                project.savedBy = std::string(item.text("ProjectSavedInVers"));
            project.items.push_back(std::move(item));
        }
        // After the root, only space, comments and processing instructions may follow; a second
        // element ends in "text follows the end of the project".
        if (!skipMisc())
            return failure();
        if (m_at != m_s.size())
            return fail("text follows the end of the project");
        return project;
    }

private:
    Result<ItemProject> failure() { return Result<ItemProject>::failure(m_why); }
    Result<ItemProject> fail(const std::string &what)
    {
        setFailure(what);
        return failure();
    }
    bool setFailure(const std::string &what)
    {
        if (m_why.empty()) {
            std::size_t line = 1;
            for (std::size_t i = 0; i < m_at && i < m_s.size(); ++i)
                line += m_s[i] == '\n';
            m_why = "not well-formed XML: " + what + " (line " + std::to_string(line) + ")";
        }
        return false;
    }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    // Every byte of 0x80 or above passes, so UTF-8 names need no decoding. The rule applies to the
    // first character too.
    static bool isNameChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':'
            || c == '-' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
    }
    void skipSpace()
    {
        while (m_at < m_s.size() && isSpace(m_s[m_at]))
            ++m_at;
    }
    // When the terminator is missing, the cursor moves to the end so that nothing reads past it.
    bool skipPast(std::string_view end, const char *what)
    {
        const std::size_t found = m_s.find(end, m_at);
        if (found == std::string_view::npos) {
            m_at = m_s.size();
            return setFailure(std::string("an unclosed ") + what);
        }
        m_at = found + end.size();
        return true;
    }

    // Declarations, comments and white space outside the root.
    bool skipMisc()
    {
        for (;;) {
            skipSpace();
            if (m_s.substr(m_at, 2) == "<?") {
                if (!skipPast("?>", "processing instruction"))
                    return false;
            } else if (m_s.substr(m_at, 4) == "<!--") {
                if (!skipPast("-->", "comment"))
                    return false;
            } else if (m_s.substr(m_at, 2) == "<!") {
                // Any "<!" other than a comment is treated as a document type, so the file's own
                // entities are never read.
                return setFailure("a document type declaration, which a Xojo project never has, is not read");
            } else {
                return true;
            }
        }
    }

    bool name(std::string_view &out)
    {
        const std::size_t start = m_at;
        while (m_at < m_s.size() && isNameChar(m_s[m_at]))
            ++m_at;
        if (m_at == start)
            return setFailure("a name was expected");
        out = m_s.substr(start, m_at - start);
        return true;
    }

    // Text with its references replaced, up to the stop character.
    bool decodeInto(std::string &out, std::string_view raw)
    {
        // The decoded text is appended to out, so the pieces of one element's text join across
        // comments and CDATA.
        for (std::size_t i = 0; i < raw.size();) {
            const char c = raw[i];
            if (c == '<')
                return setFailure("'<' inside a value");
            if (c != '&') {
                out += c;
                ++i;
                continue;
            }
            // The ';' must lie within 12 bytes of the '&'. In "&amp;" it lies 4 bytes after, while
            // "&#x0000000041;" puts it 13 bytes after and fails.
            const std::size_t semi = raw.find(';', i);
            if (semi == std::string_view::npos || semi - i > 12)
                return setFailure("an '&' that starts no reference");
            const std::string_view ref = raw.substr(i + 1, semi - i - 1);
            if (ref == "amp")
                out += '&';
            else if (ref == "lt")
                out += '<';
            else if (ref == "gt")
                out += '>';
            else if (ref == "quot")
                out += '"';
            else if (ref == "apos")
                out += '\'';
            else if (ref.size() > 1 && ref[0] == '#') {
                // "#x41" and "#65" both give 'A'. from_chars must take every digit, so "#x" alone,
                // "#12a" or an overflowing number fails, as do zero, surrogates and values above
                // 0x10FFFF.
                const bool hex = ref[1] == 'x' || ref[1] == 'X';
                const std::string_view digits = ref.substr(hex ? 2 : 1);
                std::uint32_t code = 0;
                const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
                if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() || code == 0
                    || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                    return setFailure("a character reference to no character");
                text::appendUtf8(out, static_cast<char32_t>(code));
            } else {
                return setFailure("a reference to an entity '" + std::string(ref) + "' that XML does not define");
            }
            i = semi + 1;
        }
        return true;
    }

    // At '<' of a start tag: its name and attributes; empty for "/>".
    bool startTag(std::string_view &tagName, std::vector<Attribute> &attributes, bool &empty)
    {
        // The cursor must be at '<'. The tag name and the attribute names must follow it and each
        // '=' with no space before them.
        if (m_s.substr(m_at, 1) != "<")
            return setFailure("an element was expected");
        ++m_at;
        if (!name(tagName))
            return false;
        for (;;) {
            skipSpace();
            if (m_at >= m_s.size())
                return setFailure("a tag never closes");
            if (m_s[m_at] == '>') {
                ++m_at;
                empty = false;
                return true;
            }
            if (m_s.substr(m_at, 2) == "/>") {
                m_at += 2;
                empty = true;
                return true;
            }
            Attribute a;
            if (!name(a.name))
                return false;
            skipSpace();
            if (m_s.substr(m_at, 1) != "=")
                return setFailure("an attribute without a value");
            ++m_at;
            skipSpace();
            // A value runs to the next quote of the same kind, so "it's" fits inside double
            // quotes. A '<' inside the value fails in decodeInto.
            if (m_at >= m_s.size() || (m_s[m_at] != '"' && m_s[m_at] != '\''))
                return setFailure("an attribute's value is not quoted");
            const char quote = m_s[m_at++];
            const std::size_t close = m_s.find(quote, m_at);
            if (close == std::string_view::npos)
                return setFailure("an attribute's value never closes");
            if (!decodeInto(a.value, m_s.substr(m_at, close - m_at)))
                return false;
            m_at = close + 1;
            // Duplicate attributes are all kept, and read() lets the last one win.
            attributes.push_back(std::move(a));
        }
    }

    // The cursor must be at "</"; those two bytes are skipped without being checked.
    bool endTag(std::string_view expected)
    {
        m_at += 2;
        std::string_view n;
        if (!name(n))
            return false;
        skipSpace();
        if (m_s.substr(m_at, 1) != ">")
            return setFailure("an end tag never closes");
        ++m_at;
        if (n != expected)
            return setFailure("</" + std::string(n) + "> closes <" + std::string(expected) + ">");
        return true;
    }

    // Character data up to the next tag (comments skipped, CDATA taken).
    bool content(std::string &text)
    {
        // Comments and processing instructions split the text without ending it, so "a<!--x-->b"
        // gives "ab". CDATA is appended as it stands, without replacing references.
        for (;;) {
            const std::size_t lt = m_s.find('<', m_at);
            if (lt == std::string_view::npos) {
                m_at = m_s.size();
                return setFailure("the document ends inside an element");
            }
            if (!decodeInto(text, m_s.substr(m_at, lt - m_at)))
                return false;
            m_at = lt;
            if (m_s.substr(m_at, 4) == "<!--") {
                if (!skipPast("-->", "comment"))
                    return false;
            } else if (m_s.substr(m_at, 9) == "<![CDATA[") {
                const std::size_t start = m_at + 9;
                if (!skipPast("]]>", "CDATA section"))
                    return false;
                // m_at now lies past "]]>". For "<![CDATA[ab]]>" at offset 0, start is 9 and m_at
                // is 14, so bytes [9, 11) give "ab".
                text.append(m_s.substr(start, m_at - 3 - start));
            } else if (m_s.substr(m_at, 2) == "<?") {
                if (!skipPast("?>", "processing instruction"))
                    return false;
            } else if (m_s.substr(m_at, 2) == "<!") {
                return setFailure("a declaration inside an element");
            } else {
                return true;
            }
        }
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // White space among the digits is dropped, so "4 1" gives the byte 0x41. Each pair yields one
    // byte, high digit first, appended to out.
    bool decodeHex(std::string_view digits, std::string &out)
    {
        std::string clean;
        for (const char c : digits) {
            if (!isSpace(c))
                clean += c;
        }
        if (clean.size() % 2 != 0)
            return setFailure("a <Hex> value with an odd number of digits");
        for (std::size_t i = 0; i < clean.size(); i += 2) {
            const int hi = hexDigit(clean[i]);
            const int lo = hexDigit(clean[i + 1]);
            if (hi < 0 || lo < 0)
                return setFailure("a <Hex> value with a character that is no hexadecimal digit");
            out += static_cast<char>(hi * 16 + lo);
        }
        return true;
    }

    // The rest of an element whose start tag was read: its children into
    // record's records, or its text into record's value.
    bool element(std::string_view tagName, bool empty, ItemRecord &record, int depth)
    {
        // The check comes before any more reading, so deep nesting fails instead of growing the
        // stack without bound.
        if (depth > kMaxItemDepth)
            return setFailure("elements are nested too deep");
        record.tag = std::string(tagName);
        if (empty)
            return true;
        std::string text;
        bool hex = false;
        for (;;) {
            if (!content(text))
                return false;
            if (m_s.substr(m_at, 2) == "</")
                break;
            std::string_view childName;
            std::vector<Attribute> attributes;
            bool childEmpty = false;
            if (!startTag(childName, attributes, childEmpty))
                return false;
            ItemRecord child;
            if (!element(childName, childEmpty, child, depth + 1))
                return false;
            // <Hex> children become bytes of this record's value, not records of their own, and
            // several of them are joined in order. A bytes attribute must match the decoded count:
            // bytes="2" with "410A" passes.
            if (childName == "Hex") {
                std::string bytes;
                if (!decodeHex(child.value, bytes))
                    return false;
                for (const Attribute &a : attributes) {
                    if (a.name == "bytes" && a.value != std::to_string(bytes.size()))
                        return setFailure("a <Hex> value of " + std::to_string(bytes.size()) + " bytes that says it has "
                                          + a.value + " bytes");
                }
                record.value += bytes;
                hex = true;
                continue;
            }
            // Only a child's Name attribute is kept; the others are dropped.
            for (Attribute &a : attributes) {
                if (a.name == "Name")
                    child.name = std::move(a.value);
            }
            record.group = true;
            record.records.push_back(std::move(child));
        }
        if (!endTag(tagName))
            return false;
        // Text counts only in a record that has neither real children nor <Hex>. The text between
        // children, and any around <Hex>, is discarded.
        if (!record.group && !hex)
            record.value += text;
        return true;
    }

    // The bytes are viewed, not copied, so they must outlive the reader.
    std::string_view m_s;
    std::size_t m_at = 0;
    // Empty until the first failure; failure() returns it as the reason.
    std::string m_why;
};

} // namespace

// A new reader for each call. A bad_alloc from growing strings or vectors becomes a failure
// result; any other exception passes to the caller.
Result<ItemProject> readXmlProject(std::string_view bytes)
{
    try {
        return XmlReader(bytes).read();
    } catch (const std::bad_alloc &) {
        return Result<ItemProject>::failure("out of memory reading the XML project");
    }
}

} // namespace counting
