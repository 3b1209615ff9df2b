#include "core/walk/Exclusions.h"

#include "core/text/Case.h"
#include "core/text/Utf8.h"
#include "core/xojo/LineCounter.h"

#include <vector>

namespace counting {

namespace {

const std::u16string kAnyFolders = u"**";

using Units = std::u16string_view;

// One UTF-16 unit folded; a surrogate is itself.
char32_t folded(char16_t c) { return text::foldCase(c); }

bool sameChar(char16_t a, char16_t b, LetterCase cs)
{
    return a == b || (cs == LetterCase::Ignored && folded(a) == folded(b));
}

// Reads a "[...]" set that starts at pat[i] == '['. Returns the index just
// past its ']' or -1 when the set is not closed; when c is given, sets
// matched to whether c belongs to the set.
std::ptrdiff_t readSet(Units pat, std::ptrdiff_t i, const char16_t *c, bool *matched, LetterCase cs)
{
    const auto size = std::ptrdiff_t(pat.size());
    const auto at = [&pat](std::ptrdiff_t k) { return pat[std::size_t(k)]; };
    ++i;
    bool negate = false;
    if (i < size && (at(i) == u'!' || at(i) == u'^')) {
        negate = true;
        ++i;
    }
    bool hit = false;
    bool first = true;
    while (i < size && (first || at(i) != u']')) {
        first = false;
        char16_t lo = at(i);
        if (lo == u'\\') {
            if (++i >= size)
                return -1;
            lo = at(i);
        }
        ++i;
        char16_t hi = lo;
        if (i + 1 < size && at(i) == u'-' && at(i + 1) != u']') {
            hi = at(i + 1);
            i += 2;
            if (hi == u'\\') {
                if (i >= size)
                    return -1;
                hi = at(i++);
            }
        }
        if (c) {
            const char32_t lower = text::toLowerSimple(*c);
            const char32_t upper = text::toUpperSimple(*c);
            if (lo == hi ? sameChar(*c, lo, cs)
                         : ((*c >= lo && *c <= hi)
                            || (cs == LetterCase::Ignored
                                && ((lower >= lo && lower <= hi) || (upper >= lo && upper <= hi)))))
                hit = true;
        }
    }
    if (i >= size)
        return -1;
    if (matched)
        *matched = hit != negate;
    return i + 1;
}

// One pattern component against one path component: '*' any run, '?' any
// one character, "[...]" a set, '\' escapes. Greedy with a single backtrack
// point, so the cost stays near linear.
bool componentMatches(Units pat, Units name, LetterCase cs)
{
    std::size_t p = 0;
    std::size_t n = 0;
    std::ptrdiff_t starP = -1;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pat.size()) {
            const char16_t pc = pat[p];
            if (pc == u'*') {
                while (p < pat.size() && pat[p] == u'*')
                    ++p;
                starP = std::ptrdiff_t(p);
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
                const char16_t c = name[n];
                const std::ptrdiff_t next = readSet(pat, std::ptrdiff_t(p), &c, &matched, cs);
                if (next > 0 && matched) {
                    p = std::size_t(next);
                    ++n;
                    continue;
                }
            } else {
                char16_t lit = pc;
                std::size_t next = p + 1;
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
        p = std::size_t(starP);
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
bool componentsMatch(const std::vector<std::u16string> &pat, const std::vector<Units> &path, LetterCase cs)
{
    const std::ptrdiff_t np = std::ptrdiff_t(pat.size());
    const std::ptrdiff_t nt = std::ptrdiff_t(path.size());
    // matched[pi * (nt + 1) + ti]: pattern from pi matches path from ti.
    std::vector<char> matched(std::size_t((np + 1) * (nt + 1)));
    const auto at = [&](std::ptrdiff_t pi, std::ptrdiff_t ti) -> char & { return matched[std::size_t(pi * (nt + 1) + ti)]; };
    for (std::ptrdiff_t ti = 0; ti <= nt; ++ti)
        at(np, ti) = ti == nt;
    for (std::ptrdiff_t pi = np - 1; pi >= 0; --pi) {
        const bool anyFolders = pat[std::size_t(pi)] == kAnyFolders;
        const bool last = pi + 1 == np;
        at(pi, nt) = anyFolders && !last && at(pi + 1, nt);
        for (std::ptrdiff_t ti = nt - 1; ti >= 0; --ti) {
            if (anyFolders)
                at(pi, ti) = last || at(pi + 1, ti) || at(pi, ti + 1);
            else
                at(pi, ti) = at(pi + 1, ti + 1) && componentMatches(pat[std::size_t(pi)], path[std::size_t(ti)], cs);
        }
    }
    return at(0, 0) != 0;
}

// Checks that every "[" is closed and no '\' is left at the end.
bool wellFormed(Units component)
{
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(component.size()); ++i) {
        if (component[std::size_t(i)] == u'\\') {
            if (++i >= std::ptrdiff_t(component.size()))
                return false;
        } else if (component[std::size_t(i)] == u'[') {
            const std::ptrdiff_t next = readSet(component, i, nullptr, nullptr, LetterCase::Matters);
            if (next < 0)
                return false;
            i = next - 1;
        }
    }
    return true;
}

// Trailing blanks are dropped unless the last one is escaped, as .gitignore
// does.
std::string_view withoutTrailingBlanks(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') {
        std::size_t slashes = 0;
        for (std::size_t i = end - 1; i > 0 && text[i - 1] == '\\'; --i)
            ++slashes;
        if (slashes % 2 == 1)
            break;
        --end;
    }
    return text.substr(0, end);
}

// The parts of a path or pattern between '/', empty ones left out.
std::vector<std::string_view> steps(std::string_view text)
{
    std::vector<std::string_view> out;
    text::forEachPart(text, '/', [&out](std::string_view step) {
        if (!step.empty())
            out.push_back(step);
    });
    return out;
}

} // namespace

LetterCase Exclusions::platformCase()
{
#if defined(_WIN32) || defined(__APPLE__)
    return LetterCase::Ignored;
#else
    return LetterCase::Matters;
#endif
}

std::optional<Exclusions> Exclusions::compile(const std::vector<std::string> &patterns, std::string *error,
                                              LetterCase cs, const std::vector<std::string> &origins)
{
    Exclusions set;
    set.m_case = cs;
    std::size_t index = 0;
    auto fail = [&](const std::string &pattern, const char *why) {
        const std::string origin = index < origins.size() ? origins[index] : std::string();
        if (error)
            *error = "invalid exclusion pattern '" + pattern + "'" + (origin.empty() ? "" : " (" + origin + ")") + ": "
                + why;
        return std::nullopt;
    };
    for (; index < patterns.size(); ++index) {
        const std::string &given = patterns[index];
        Pattern p;
        p.text = given;
        std::string_view body = withoutTrailingBlanks(given);
        if (body.starts_with('!')) {
            p.negated = true;
            body.remove_prefix(1);
        }
        if (body.ends_with('/') && !body.ends_with("\\/")) {
            p.folderOnly = true;
            while (body.ends_with('/'))
                body.remove_suffix(1);
        }
        const bool anchored = body.find('/') != std::string_view::npos;
        std::vector<std::u16string> parts;
        for (const std::string_view part : steps(body)) {
            if (part == ".")
                continue;
            if (part == "..")
                return fail(given, "'..' cannot name anything inside the folder");
            std::u16string units = text::utf16Units(part);
            if (!wellFormed(units))
                return fail(given, part.find('[') != std::string_view::npos ? "a '[' set is not closed"
                                                                             : "it ends in a lone '\\'");
            if (units == kAnyFolders && !parts.empty() && parts.back() == kAnyFolders)
                continue;
            parts.push_back(std::move(units));
        }
        if (parts.empty())
            return fail(given, "it matches no name");
        if (!anchored)
            parts.insert(parts.begin(), kAnyFolders);
        p.components = std::move(parts);
        set.m_anyNegated = set.m_anyNegated || p.negated;
        set.m_patterns.push_back(std::move(p));
    }
    return set;
}

std::vector<Exclusions::NumberedPattern> Exclusions::numberedPatternsFromText(std::string_view text)
{
    std::vector<NumberedPattern> patterns;
    std::size_t number = 0;
    text::forEachPart(text, '\n', [&](std::string_view line) {
        ++number;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.starts_with("\xEF\xBB\xBF"))
            line.remove_prefix(3);
        if (!trimmedBytes(line).empty() && !line.starts_with('#'))
            patterns.push_back({std::string(line), number});
    });
    return patterns;
}

std::vector<std::string> Exclusions::patternsFromText(std::string_view text)
{
    std::vector<std::string> patterns;
    for (NumberedPattern &p : numberedPatternsFromText(text))
        patterns.push_back(std::move(p.text));
    return patterns;
}

bool Exclusions::excludes(std::string_view relativePath, bool folder) const
{
    if (m_patterns.empty())
        return false;
    std::vector<std::u16string> parts;
    for (const std::string_view step : steps(relativePath))
        parts.push_back(text::utf16Units(step));
    const std::vector<Units> path(parts.begin(), parts.end());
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
            if (p.components.size() > 1 && p.components.back() == kAnyFolders) {
                const std::vector<std::u16string> inside(p.components.begin(), p.components.end() - 1);
                if (componentsMatch(inside, path, m_case))
                    return true;
            }
        }
    }
    return false;
}

} // namespace counting
