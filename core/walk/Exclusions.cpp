#include "core/walk/Exclusions.h"

#include <QVarLengthArray>

namespace counting {

namespace {

const QString kAnyFolders = QStringLiteral("**");

bool sameChar(QChar a, QChar b, Qt::CaseSensitivity cs)
{
    return a == b || (cs == Qt::CaseInsensitive && a.toCaseFolded() == b.toCaseFolded());
}

// Reads a "[...]" set that starts at pat[i] == '['. Returns the index just
// past its ']' or -1 when the set is not closed; when c is given, sets
// matched to whether c belongs to the set.
qsizetype readSet(QStringView pat, qsizetype i, const QChar *c, bool *matched, Qt::CaseSensitivity cs)
{
    ++i;
    bool negate = false;
    if (i < pat.size() && (pat[i] == u'!' || pat[i] == u'^')) {
        negate = true;
        ++i;
    }
    bool hit = false;
    bool first = true;
    while (i < pat.size() && (first || pat[i] != u']')) {
        first = false;
        QChar lo = pat[i];
        if (lo == u'\\') {
            if (++i >= pat.size())
                return -1;
            lo = pat[i];
        }
        ++i;
        QChar hi = lo;
        if (i + 1 < pat.size() && pat[i] == u'-' && pat[i + 1] != u']') {
            hi = pat[i + 1];
            i += 2;
            if (hi == u'\\') {
                if (i >= pat.size())
                    return -1;
                hi = pat[i++];
            }
        }
        if (c) {
            if (lo == hi ? sameChar(*c, lo, cs)
                         : ((*c >= lo && *c <= hi)
                            || (cs == Qt::CaseInsensitive
                                && ((c->toLower() >= lo && c->toLower() <= hi)
                                    || (c->toUpper() >= lo && c->toUpper() <= hi)))))
                hit = true;
        }
    }
    if (i >= pat.size())
        return -1;
    if (matched)
        *matched = hit != negate;
    return i + 1;
}

// One pattern component against one path component: '*' any run, '?' any
// one character, "[...]" a set, '\' escapes. Greedy with a single backtrack
// point, so the cost stays near linear.
bool componentMatches(QStringView pat, QStringView name, Qt::CaseSensitivity cs)
{
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (p < pat.size()) {
            const QChar pc = pat[p];
            if (pc == u'*') {
                while (p < pat.size() && pat[p] == u'*')
                    ++p;
                starP = p;
                starN = n;
                continue;
            }
            if (pc == u'?') {
                ++p;
                ++n;
                continue;
            }
            if (pc == u'[') {
                bool matched = false;
                const QChar c = name[n];
                const qsizetype next = readSet(pat, p, &c, &matched, cs);
                if (next > 0 && matched) {
                    p = next;
                    ++n;
                    continue;
                }
            } else {
                QChar lit = pc;
                qsizetype next = p + 1;
                if (pc == u'\\' && p + 1 < pat.size()) {
                    lit = pat[p + 1];
                    next = p + 2;
                }
                if (sameChar(lit, name[n], cs)) {
                    p = next;
                    ++n;
                    continue;
                }
            }
        }
        if (starP < 0)
            return false;
        p = starP;
        n = ++starN;
    }
    while (p < pat.size() && pat[p] == u'*')
        ++p;
    return p == pat.size();
}

// The pattern's components against the path's components. "**" stands for
// any number of folders; as the last component it needs at least one, so
// "Lib/**" matches what is inside Lib but not Lib itself. Matched as a table
// of (pattern position, path position) filled from the end, so the cost is
// bounded by the product of the two lengths whatever the pattern holds.
bool componentsMatch(const QStringList &pat, const QVarLengthArray<QStringView, 16> &path, Qt::CaseSensitivity cs)
{
    const qsizetype np = pat.size();
    const qsizetype nt = path.size();
    // matched[pi * (nt + 1) + ti]: pattern from pi matches path from ti.
    QVarLengthArray<bool, 256> matched((np + 1) * (nt + 1));
    const auto at = [&](qsizetype pi, qsizetype ti) -> bool & { return matched[pi * (nt + 1) + ti]; };
    for (qsizetype ti = 0; ti <= nt; ++ti)
        at(np, ti) = ti == nt;
    for (qsizetype pi = np - 1; pi >= 0; --pi) {
        const bool anyFolders = pat[pi] == kAnyFolders;
        const bool last = pi + 1 == np;
        at(pi, nt) = anyFolders && !last && at(pi + 1, nt);
        for (qsizetype ti = nt - 1; ti >= 0; --ti) {
            if (anyFolders)
                at(pi, ti) = last || at(pi + 1, ti) || at(pi, ti + 1);
            else
                at(pi, ti) = at(pi + 1, ti + 1) && componentMatches(pat[pi], path[ti], cs);
        }
    }
    return at(0, 0);
}

// Checks that every "[" is closed and no '\' is left at the end.
bool wellFormed(QStringView component)
{
    for (qsizetype i = 0; i < component.size(); ++i) {
        if (component[i] == u'\\') {
            if (++i >= component.size())
                return false;
        } else if (component[i] == u'[') {
            const qsizetype next = readSet(component, i, nullptr, nullptr, Qt::CaseSensitive);
            if (next < 0)
                return false;
            i = next - 1;
        }
    }
    return true;
}

// Trailing blanks are dropped unless the last one is escaped, as .gitignore
// does.
QString withoutTrailingBlanks(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ') {
        qsizetype slashes = 0;
        for (qsizetype i = end - 2; i >= 0 && text[i] == u'\\'; --i)
            ++slashes;
        if (slashes % 2 == 1)
            break;
        --end;
    }
    return text.left(end);
}

} // namespace

Qt::CaseSensitivity Exclusions::platformCase()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

std::optional<Exclusions> Exclusions::compile(const QStringList &patterns, QString *error, Qt::CaseSensitivity cs,
                                              const QStringList &origins)
{
    Exclusions set;
    set.m_case = cs;
    qsizetype index = 0;
    auto fail = [&](const QString &pattern, const QString &why) {
        const QString origin = index < origins.size() ? origins.at(index) : QString();
        if (error)
            *error = QStringLiteral("invalid exclusion pattern '%1'%2: %3")
                         .arg(pattern, origin.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(origin), why);
        return std::nullopt;
    };
    for (; index < patterns.size(); ++index) {
        const QString &given = patterns.at(index);
        Pattern p;
        p.text = given;
        QString body = withoutTrailingBlanks(given);
        if (body.startsWith(u'!')) {
            p.negated = true;
            body.remove(0, 1);
        }
        if (body.endsWith(u'/') && !body.endsWith(QStringLiteral("\\/"))) {
            p.folderOnly = true;
            while (body.endsWith(u'/'))
                body.chop(1);
        }
        const bool anchored = body.contains(u'/');
        QStringList parts;
        for (const QString &part : body.split(u'/', Qt::SkipEmptyParts)) {
            if (part == u'.')
                continue;
            if (part == QStringLiteral(".."))
                return fail(given, QStringLiteral("'..' cannot name anything inside the folder"));
            if (!wellFormed(part))
                return fail(given, part.contains(u'[') ? QStringLiteral("a '[' set is not closed")
                                                       : QStringLiteral("it ends in a lone '\\'"));
            if (part == kAnyFolders && !parts.isEmpty() && parts.last() == kAnyFolders)
                continue;
            parts << part;
        }
        if (parts.isEmpty())
            return fail(given, QStringLiteral("it matches no name"));
        if (!anchored)
            parts.prepend(kAnyFolders);
        p.components = std::move(parts);
        set.m_anyNegated = set.m_anyNegated || p.negated;
        set.m_patterns.push_back(std::move(p));
    }
    return set;
}

std::vector<Exclusions::NumberedPattern> Exclusions::numberedPatternsFromText(QStringView text)
{
    std::vector<NumberedPattern> patterns;
    qsizetype number = 0;
    for (QStringView line : text.split(u'\n')) {
        ++number;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.startsWith(u'\uFEFF'))
            line = line.mid(1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        patterns.push_back({line.toString(), number});
    }
    return patterns;
}

QStringList Exclusions::patternsFromText(QStringView text)
{
    QStringList patterns;
    for (NumberedPattern &p : numberedPatternsFromText(text))
        patterns << std::move(p.text);
    return patterns;
}

bool Exclusions::excludes(QStringView relativePath, bool folder) const
{
    if (m_patterns.empty())
        return false;
    QVarLengthArray<QStringView, 16> path;
    for (QStringView part : relativePath.split(u'/', Qt::SkipEmptyParts))
        path.push_back(part);
    for (auto it = m_patterns.rbegin(); it != m_patterns.rend(); ++it) {
        if (it->folderOnly && !folder)
            continue;
        if (componentsMatch(it->components, path, m_case))
            return !it->negated;
    }
    // "X/**" leaves out everything inside X; with nothing to take back, X
    // need not be opened at all.
    if (folder && !m_anyNegated) {
        for (const Pattern &p : m_patterns) {
            if (p.components.size() > 1 && p.components.last() == kAnyFolders) {
                const QStringList inside = p.components.mid(0, p.components.size() - 1);
                if (componentsMatch(inside, path, m_case))
                    return true;
            }
        }
    }
    return false;
}

} // namespace counting
