/*
 * Reads Xojo item projects: it picks the binary or XML reader from a file's opening bytes and
 * turns stored item text into UTF-8. Record lookups on items and groups share one linear search.
 * That search returns the first record whose tag matches, or nothing. The text conversion leaves
 * bytes untouched unless the encoding is none (Mac Roman) or a Latin-1 one.
 */
#include "core/xojo/ProjectItems.h"

#include "core/text/Utf8.h"

#include <array>
#include <charconv>

namespace counting {

namespace {

// A linear scan in record order, so with duplicate tags the first one wins. The returned pointer
// stays valid only while the vector is left unchanged.
const ItemRecord *findIn(const std::vector<ItemRecord> &records, std::string_view wanted)
{
    for (const ItemRecord &r : records) {
        if (r.tag == wanted)
            return &r;
    }
    return nullptr;
}

std::string_view textIn(const std::vector<ItemRecord> &records, std::string_view wanted)
{
    const ItemRecord *r = findIn(records, wanted);
    return r ? std::string_view(r->value) : std::string_view();
}

} // namespace

const ItemRecord *ItemRecord::find(std::string_view wanted) const { return findIn(records, wanted); }
std::string_view ItemRecord::text(std::string_view wanted) const { return textIn(records, wanted); }
const ItemRecord *ProjectItem::find(std::string_view wanted) const { return findIn(records, wanted); }
std::string_view ProjectItem::text(std::string_view wanted) const { return textIn(records, wanted); }

std::int64_t ProjectItem::container() const
{
    // The id is decimal text. An absent record, text with no leading digits, or a value out of
    // int64 range all leave id at 0, since from_chars then stores nothing. "12ab" gives 12.
    const std::string_view v = text("ObjContainerID");
    std::int64_t id = 0;
    std::from_chars(v.data(), v.data() + v.size(), id);
    return id;
}

Result<ItemProject> readItemProject(std::string_view bytes)
{
    // The binary mark is tested on the raw bytes, before any byte-order mark is skipped.
    if (bytes.substr(0, 4) == "RbBF")
        return readBinaryProject(bytes);
    std::size_t start = 0;
    // Only the sniffing skips the byte-order mark and white space; readXmlProject is still handed
    // the whole text. At the end of the text, substr gives "", so text that is all white space
    // fails.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        start = 3;
    while (start < bytes.size() && (bytes[start] == ' ' || bytes[start] == '\t' || bytes[start] == '\r'
                                     || bytes[start] == '\n'))
        ++start;
    if (bytes.substr(start, 1) == "<")
        return readXmlProject(bytes);
    return Result<ItemProject>::failure("not a Xojo project in XML or binary format");
}

namespace {

// Mac Roman's upper half as Unicode.
constexpr std::array<char16_t, 128> kMacRoman{
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// Xojo's numbers for the encodings whose bytes are Latin-1's code points.
bool isLatin1(std::int64_t encoding)
{
    return encoding == 0x0201 || encoding == 0x0500 || encoding == 0x0600;
}

} // namespace

std::string itemTextAsUtf8(std::string_view bytes, std::int64_t encoding)
{
    bool ascii = true;
    for (const char c : bytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // Pure ASCII reads the same in every encoding. UTF-8, and any named encoding that is neither
    // Latin-1 nor none, is passed through unconverted.
    if (ascii || encoding == kUtf8Encoding || (encoding != 0 && !isLatin1(encoding)))
        return std::string(bytes);
    std::string out;
    // Half the size again suits a few high bytes; each Latin-1 byte grows to two and a Mac Roman
    // one to up to three, and the string grows past the reserve when needed.
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else
            text::appendUtf8(out, isLatin1(encoding) ? char32_t(c) : char32_t(kMacRoman[c - 0x80]));
    }
    return out;
}

} // namespace counting
