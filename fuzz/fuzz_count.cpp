// Differential fuzz target for the counting rule.
//
// Every input is counted twice: by the fast byte counter (countText) and by
// the plain reference below, which decodes the whole text, splits it at LF,
// trims Unicode white space and classifies each line by the table. The input
// is also tried with every LF turned into CR LF, which must not change any
// count, and fed in pieces to the bounded-memory LineScanner with its
// smallest keep size, so lines longer than the kept start are common, with
// the structure pass watching, whose categories must add up to the counts;
// and its structure, copies included, must be the same whole and in pieces.
// Any difference, or a crash, is a finding.

#include "core/xojo/LineCounter.h"
#include "core/xojo/Structure.h"

#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Counts {
    long long code = 0, comment = 0, total = 0;
    bool operator==(const Counts &o) const { return code == o.code && comment == o.comment && total == o.total; }
};

bool startsNoCase(const QString &s, const char *prefix)
{
    return s.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

Counts reference(std::string bytes)
{
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    Counts c;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString t = raw.trimmed();
        if (t.isEmpty())
            continue;
        if (t.startsWith(QLatin1String("//")) || t.startsWith(QLatin1Char('\'')))
            ++c.comment;
        else if (startsNoCase(t, "#tag") || startsNoCase(t, "Begin ") || startsNoCase(t, "End")
                 || startsNoCase(t, "Inherits ") || startsNoCase(t, "Implements "))
            continue;
        else
            ++c.code;
    }
    c.total = c.code + c.comment;
    return c;
}

Counts fast(const std::string &bytes)
{
    const counting::LineCounts lc = counting::countText(bytes);
    return {lc.code, lc.comment, lc.total()};
}

// The scanner, fed in pieces whose sizes come from the text's own length,
// with the structure pass seeing its lines: the categories must add up to
// the counts, and the members to the method code.
Counts scanned(const std::string &bytes)
{
    counting::StructureScanner structure;
    counting::LineScanner scanner(&structure, counting::LineScanner::kMinKeepBytes);
    const std::size_t piece = 1 + bytes.size() % 97;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        scanner.feed(std::string_view(bytes).substr(at, piece));
    const counting::LineCounts lc = scanner.finish();
    const counting::FileStructure fs = structure.finish();
    qint64 memberCode = 0;
    for (const counting::Member &m : fs.members)
        memberCode += m.code;
    if (fs.categories.codeSum() != lc.code || fs.categories.commentSum() != lc.comment
        || memberCode != fs.categories.code[std::size_t(counting::Category::MethodCode)]) {
        std::fprintf(stderr, "structure: categories do not add up to the counts\n");
        std::abort();
    }
    return {lc.code, lc.comment, lc.total()};
}

// The structure of the whole text at once, and of the same text fed to
// the scanner in pieces (so lines split between pieces go their own way),
// with fingerprints: they must be the same in every member and category.
void sameStructure(const std::string &bytes)
{
    using counting::StructureDetail;
    const counting::FileStructure whole = counting::scanText(bytes, "F", StructureDetail::Copies);
    counting::StructureScanner structure("F", StructureDetail::Copies);
    counting::LineScanner scanner(&structure);
    const std::size_t piece = 1 + bytes.size() % 13;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        scanner.feed(std::string_view(bytes).substr(at, piece));
    scanner.finish();
    const counting::FileStructure pieces = structure.finish();
    bool same = whole.categories == pieces.categories && whole.members.size() == pieces.members.size();
    for (std::size_t i = 0; same && i < whole.members.size(); ++i) {
        const counting::Member &a = whole.members[i];
        const counting::Member &b = pieces.members[i];
        same = whole.name(a) == pieces.name(b) && whole.owner(a) == pieces.owner(b) && a.firstLine == b.firstLine
            && a.code == b.code && a.comment == b.comment && a.complexity == b.complexity
            && a.fingerprint == b.fingerprint && a.kind == b.kind;
    }
    if (!same) {
        std::fprintf(stderr, "structure: the whole text and its pieces differ\n");
        std::abort();
    }
}

void check(const std::string &bytes, const char *what)
{
    sameStructure(bytes);
    const Counts s = scanned(bytes);
    const Counts r = fast(bytes);
    if (!(s == r)) {
        std::fprintf(stderr, "%s: scanner code=%lld comment=%lld total=%lld, fast code=%lld comment=%lld total=%lld\n",
                     what, s.code, s.comment, s.total, r.code, r.comment, r.total);
        std::abort();
    }
    const Counts a = fast(bytes);
    const Counts b = reference(bytes);
    if (!(a == b)) {
        std::fprintf(stderr, "%s: fast code=%lld comment=%lld total=%lld, reference code=%lld comment=%lld total=%lld\n",
                     what, a.code, a.comment, a.total, b.code, b.comment, b.total);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string lf(reinterpret_cast<const char *>(data), size);
    check(lf, "as given");

    std::string crlf;
    crlf.reserve(size + size / 8);
    for (const char ch : lf) {
        if (ch == '\n')
            crlf += '\r';
        crlf += ch;
    }
    check(crlf, "CR LF");
    if (!(fast(lf) == fast(crlf))) {
        std::fprintf(stderr, "CR LF changed the counts\n");
        std::abort();
    }
    return 0;
}
