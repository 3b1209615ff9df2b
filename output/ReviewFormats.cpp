/*
 * Renders a Review, the comparison of a before and an after ReviewSide, as Markdown, aligned text,
 * CSV, JSON, workflow-command annotations and SARIF. It also writes and reads the review base, the
 * JSON of one side that a later run compares with. reviewBaseJson and parseReviewBase are a pair:
 * 64-bit hashes travel as 16 lowercase hex digits, and each member's file index points into its
 * side's files list. The helpers in the anonymous namespaces group digits, work out percentages,
 * name statuses and resolve a member's path through that index into r.before or r.after. findings
 * merges gate failures and member growth into one list, which both the annotation and the SARIF
 * writers use.
 */
#include "output/ReviewFormats.h"

#include "output/InsightFormats.h"
#include "output/JsonSchema.h"
#include "output/ReportLayout.h"
#include "output/ResultFormats.h"
#include "output/Tables.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace report {

namespace {

// Always 16 zero-padded lowercase hex digits, the only shape fromHex accepts. For example 255
// becomes 00000000000000ff. buf holds the 16 digits and the terminator.
std::string hex(std::uint64_t v)
{
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
    return buf;
}

std::optional<std::uint64_t> fromHex(const json::Value &v)
{
    // Only a string of exactly 16 lowercase hex digits is accepted. Uppercase letters, other
    // lengths and non-strings give nullopt, so a damaged base file is refused rather than misread.
    if (!v.isString() || v.toString().size() != 16)
        return std::nullopt;
    std::uint64_t n = 0;
    for (const char c : v.toString()) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0)
            return std::nullopt;
        // Each digit shifts the value four bits; sixteen digits fill the 64 bits exactly, so no
        // digit is lost.
        n = n << 4 | std::uint64_t(d);
    }
    return n;
}

std::optional<std::int64_t> whole(const json::Value &v)
{
    // Beyond whatever wholeNumber refuses, negative numbers are refused too, since every count,
    // index and line read with this must be zero or more.
    const auto n = v.wholeNumber();
    return n && *n >= 0 ? n : std::nullopt;
}

std::optional<counting::MemberKind> kindNamed(std::string_view name)
{
    // This reverses memberKindName over these four kinds. A name that matches none gives nullopt,
    // and parseReviewBase then refuses the member.
    for (const auto k : {counting::MemberKind::Method, counting::MemberKind::Event,
                         counting::MemberKind::ComputedProperty, counting::MemberKind::MenuHandler}) {
        if (counting::memberKindName(k) == name)
            return k;
    }
    return std::nullopt;
}

// "1,204": figures people read at a glance.
std::string grouped(std::int64_t n)
{
    // The magnitude as unsigned: the least number has no positive twin.
    const std::uint64_t magnitude = n < 0 ? 0 - std::uint64_t(n) : std::uint64_t(n);
    const std::string digits = std::to_string(magnitude);
    std::string out = n < 0 ? "-" : "";
    // A comma goes before each digit that has a multiple of three digits from it to the end. For
    // 1204, the digit at i=1 has three left, giving 1,204. For -1234567 the result is -1,234,567.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string signedGrouped(std::int64_t n)
{
    // Only a positive number gains a plus; zero stays 0 and a negative number keeps the minus from
    // grouped. For example 5 becomes +5.
    return (n > 0 ? "+" : "") + grouped(n);
}

std::string percentChange(std::int64_t before, std::int64_t after)
{
    // Without a positive starting value a percentage means nothing. The result is "new" when
    // something appeared from nothing, and empty otherwise, including when before is negative.
    if (before <= 0)
        return after > 0 ? "new" : "";
    char buf[32];
    // The + flag forces a sign and %% prints a percent sign. For example 200 to 230 gives +15.0 %.
    std::snprintf(buf, sizeof buf, "%+.1f %%", 100.0 * double(after - before) / double(before));
    return buf;
}

std::string plural(std::int64_t n, std::string_view one, std::string_view many)
{
    // Only exactly 1 takes the singular, so zero reads "0 files added".
    return grouped(n) + " " + std::string(n == 1 ? one : many);
}

std::string qualified(const ReviewMember &m)
{
    // A member without an owner is shown by its name alone.
    return m.owner.empty() ? m.name : m.owner + "." + m.name;
}

std::string_view statusWord(MemberChange::Status s)
{
    switch (s) {
    case MemberChange::Status::Added: return "added";
    case MemberChange::Status::Removed: return "removed";
    case MemberChange::Status::Changed: return "changed";
    }
    // Reached only by a value outside the three listed statuses.
    return "";
}

std::string_view copyWord(CopyChange::Status s)
{
    switch (s) {
    case CopyChange::Status::New: return "new";
    case CopyChange::Status::Grown: return "grown";
    case CopyChange::Status::Shrunk: return "shrunk";
    case CopyChange::Status::Gone: return "gone";
    }
    return "";
}

std::string_view fileWord(ReviewFileChange::Status s)
{
    switch (s) {
    case ReviewFileChange::Status::Added: return "added";
    case ReviewFileChange::Status::Removed: return "removed";
    case ReviewFileChange::Status::Changed: return "changed";
    case ReviewFileChange::Status::Renamed: return "renamed";
    case ReviewFileChange::Status::Unchanged: return "unchanged";
    }
    return "";
}

const std::string &pathOf(const Review &r, const ReviewMember &m, bool after)
{
    // m.file indexes the files of the side chosen by after. The caller must pass the side the
    // member came from.
    return (after ? r.after : r.before)->files[std::size_t(m.file)].relativePath;
}

const std::string &memberPath(const Review &r, const MemberChange &c)
{
    // An added member has only an after side and a removed one only a before side. When both exist
    // the after side is used, so a changed member shows its current path.
    return c.after ? pathOf(r, *c.after, true) : pathOf(r, *c.before, false);
}

// "12 → 15" or "15" (added) or "12 → none".
std::string beforeAfter(const MemberChange &c, std::int64_t ReviewMember::*field, std::string_view arrow)
{
    // field is a pointer to member, so one helper serves both code and complexity. Added gives the
    // new value alone, removed gives "old → none", and an unchanged value is shown once.
    if (!c.before)
        return grouped(c.after->*field);
    if (!c.after)
        return grouped(c.before->*field) + std::string(arrow) + "none";
    if (c.before->*field == c.after->*field)
        return grouped(c.after->*field);
    return grouped(c.before->*field) + std::string(arrow) + grouped(c.after->*field);
}

// One row of the before-and-after table that the Markdown and text reports both print.
struct Measure {
    std::string title;
    std::int64_t before, after;
};

std::vector<Measure> measures(const Review &r)
{
    // The order here is the row order in both tables. Members are counted from each side's member
    // list, files from its filesProcessed.
    return {
        {"Method code", r.methodCodeBefore, r.methodCodeAfter},
        {"Layout and metadata", r.layoutBefore, r.layoutAfter},
        {"Complexity (all members)", r.complexityBefore, r.complexityAfter},
        {"Largest complexity", r.largestComplexityBefore, r.largestComplexityAfter},
        {"Copied code", r.redundantBefore, r.redundantAfter},
        {"Code lines (all)", r.totalsBefore.code, r.totalsAfter.code},
        {"Members", std::int64_t(r.before->members.size()), std::int64_t(r.after->members.size())},
        {"Files", r.before->filesProcessed, r.after->filesProcessed},
    };
}

std::string filesLine(const Review &r)
{
    // Only the first figure names its noun, e.g. "3 files added, 1 removed, 0 changed, 2 renamed
    // or moved".
    return plural(r.filesAdded, "file added", "files added") + ", " + grouped(r.filesRemoved) + " removed, "
        + grouped(r.filesChanged) + " changed, " + grouped(std::int64_t(r.renames.size())) + " renamed or moved";
}

std::string membersLine(const Review &r)
{
    return plural(r.membersAdded(), "member added", "members added") + ", " + grouped(r.membersRemoved())
        + " removed, " + grouped(r.membersChanged()) + " changed";
}

// The pointers point into gates, so the result is good only while the storage behind that span
// lives.
std::vector<const GateResult *> failedGates(std::span<const GateResult> gates)
{
    std::vector<const GateResult *> failed;
    for (const GateResult &g : gates)
        if (g.failed)
            failed.push_back(&g);
    return failed;
}

// Names at most the first `most` members and counts the rest. For example, five members with most
// 3 give "A.x, B.y, C.z and 2 more".
std::string memberNames(std::span<const ReviewMember *const> members, std::size_t most)
{
    std::string names;
    for (std::size_t i = 0; i < members.size() && i < most; ++i)
        names += (i ? ", " : "") + qualified(*members[i]);
    if (members.size() > most)
        names += " and " + std::to_string(members.size() - most) + " more";
    return names;
}

} // namespace

// Each file's total is written as code plus comment. Hashes go out as hex strings, which keeps all
// 64 bits for readers that hold JSON numbers as doubles.
json::Object reviewBaseJson(const ReviewSide &side)
{
    json::Array files;
    for (const ReviewFile &f : side.files) {
        files.push_back(json::Object{{key::input, f.input},
                                     {key::relativePath, f.relativePath},
                                     {key::code, f.counts.code},
                                     {key::comment, f.counts.comment},
                                     {key::total, f.counts.code + f.counts.comment},
                                     {key::error, f.error},
                                     {key::itemId, hex(f.itemId)}});
    }
    json::Array members;
    for (const ReviewMember &m : side.members) {
        members.push_back(json::Object{{key::file, m.file},
                                       {key::owner, m.owner},
                                       {key::name, m.name},
                                       {key::kind, counting::memberKindName(m.kind)},
                                       {key::line, m.line},
                                       {key::code, m.code},
                                       {key::comment, m.comment},
                                       {key::complexity, m.complexity},
                                       {key::signature, hex(m.signature)},
                                       {key::codeHash, hex(m.codeHash)},
                                       {key::fingerprint, hex(m.fingerprint)}});
    }
    return json::Object{{key::filesProcessed, side.filesProcessed},
                        {key::breakdown, categoriesJson(side.categories)},
                        {key::files, std::move(files)},
                        {key::members, std::move(members)}};
}

std::optional<ReviewSide> parseReviewBase(const json::Value &document, std::string *error)
{
    // error may be null. The first problem found ends the parse, and its message goes into *error
    // when one was given.
    const auto fail = [&](const std::string &why) -> std::optional<ReviewSide> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const json::Value &review = document[key::review];
    // The message tells the user how to produce a file this parser accepts.
    if (!review.isObject())
        return fail("it holds no members to compare with: write it with --review --format json");
    ReviewSide side;
    // A missing or invalid filesProcessed becomes 0 instead of failing, unlike every other field.
    side.filesProcessed = whole(review[key::filesProcessed]).value_or(0);
    const json::Value &breakdown = review[key::breakdown];
    // Each category needs whole code and comment counts; one missing value refuses the whole file.
    for (int i = 0; i < counting::kCategoryCount; ++i) {
        const json::Value &c = breakdown[counting::categoryKey(counting::Category(i))];
        const auto code = whole(c[key::code]);
        const auto comment = whole(c[key::comment]);
        if (!code || !comment)
            return fail("its review has no whole lines by category");
        side.categories.code[std::size_t(i)] = *code;
        side.categories.comment[std::size_t(i)] = *comment;
    }
    const json::Value &files = review[key::files];
    const json::Value &members = review[key::members];
    if (!files.isArray() || !members.isArray())
        return fail("its review has no \"files\" or \"members\" list");
    // Files are read before members, so each member's file index can be checked against
    // side.files.size().
    for (std::size_t i = 0; i < files.toArray().size(); ++i) {
        const json::Value &f = files.toArray()[i];
        const auto input = whole(f[key::input]);
        const auto code = whole(f[key::code]);
        const auto comment = whole(f[key::comment]);
        const auto total = whole(f[key::total]);
        const auto id = fromHex(f[key::itemId]);
        if (!input || !code || !comment || !total || !id || !f[key::relativePath].isString())
            return fail("review.files[" + std::to_string(i) + "] is not a file of a review");
        ReviewFile file;
        // The input index is capped at 1 << 20 (1,048,576), so it always fits in an int.
        file.input = int(std::min<std::int64_t>(*input, 1 << 20));
        file.relativePath = f[key::relativePath].toString();
        // The total is stored as read and is not checked against code plus comment.
        file.counts = {*code, *comment, *total};
        file.error = f[key::error].toBool();
        file.itemId = *id;
        side.files.push_back(std::move(file));
    }
    for (std::size_t i = 0; i < members.toArray().size(); ++i) {
        const json::Value &m = members.toArray()[i];
        const auto file = whole(m[key::file]);
        const auto line = whole(m[key::line]);
        const auto code = whole(m[key::code]);
        const auto comment = whole(m[key::comment]);
        const auto complexity = whole(m[key::complexity]);
        const auto signature = fromHex(m[key::signature]);
        const auto codeHash = fromHex(m[key::codeHash]);
        const auto fingerprint = fromHex(m[key::fingerprint]);
        const auto kind = m[key::kind].isString() ? kindNamed(m[key::kind].toString()) : std::nullopt;
        // A member's file index must be below the number of files read, so pathOf and
        // annotationPlace can index side.files without going out of range.
        if (!file || *file >= std::int64_t(side.files.size()) || !line || !code || !comment || !complexity
            || !signature || !codeHash || !fingerprint || !kind || !m[key::owner].isString() || !m[key::name].isString())
            return fail("review.members[" + std::to_string(i) + "] is not a member of a review");
        ReviewMember r;
        r.file = int(*file);
        r.owner = m[key::owner].toString();
        r.name = m[key::name].toString();
        r.kind = *kind;
        r.line = *line;
        r.code = *code;
        r.comment = *comment;
        r.complexity = *complexity;
        r.signature = *signature;
        r.codeHash = *codeHash;
        r.fingerprint = *fingerprint;
        side.members.push_back(std::move(r));
    }
    return side;
}

std::string methodCodeSplitLine(const counting::CategoryCounts &before, const counting::CategoryCounts &after,
                                bool markdown)
{
    // Markdown gets a real arrow character; plain text keeps to ASCII.
    const std::string arrow = markdown ? " → " : " -> ";
    const auto part = [&](std::int64_t was, std::int64_t now) {
        // Each part is the old and new value with grouped digits, then the signed difference from
        // signedNumber in parentheses.
        return grouped(was) + arrow + grouped(now) + " (" + signedNumber(now - was) + ")";
    };
    return "Method code: " + part(methodCodeLines(before), methodCodeLines(after)) + "; layout and metadata: "
        + part(layoutAndMetadataLines(before), layoutAndMetadataLines(after)) + ".";
}

std::string reviewVerdict(const Review &r)
{
    const auto change = [](std::string_view what, std::int64_t before, std::int64_t after, bool lines) {
        // Complexity passes lines=false, so it gets no "lines" word. Example: method code 1000 to
        // 1100 reads "method code +100 lines (+10.0 %)".
        std::string text = std::string(what) + " " + (after == before ? "unchanged" : signedGrouped(after - before));
        if (after != before && lines)
            text += " lines";
        const std::string pct = percentChange(before, after);
        // The percentage is left out when there is no change or no positive starting value. "new"
        // is never written here.
        if (after != before && !pct.empty() && pct != "new")
            text += " (" + pct + ")";
        return text;
    };
    std::string verdict = change("method code", r.methodCodeBefore, r.methodCodeAfter, true) + ", "
        + change("complexity", r.complexityBefore, r.complexityAfter, false) + ", "
        + change("copied code", r.redundantBefore, r.redundantAfter, true);
    // The layout part never carries a percentage.
    verdict += "; layout and metadata " + (r.layoutAfter == r.layoutBefore ? std::string("unchanged")
                                                                           : signedGrouped(r.layoutAfter - r.layoutBefore) + " lines");
    return verdict;
}

Lines reviewMarkdownLines(const Review &r, std::span<const GateResult> gates, const ReviewHeading &heading)
{
    Lines lines;
    std::string verdict = reviewVerdict(r);
    // Capitalises the first letter for the bold heading. The verdict always starts with "method
    // code", so verdict[0] exists. The cast keeps std::toupper away from negative char values.
    verdict[0] = char(std::toupper(static_cast<unsigned char>(verdict[0])));
    lines.push_back("**" + markdownText(verdict) + "**");
    lines.emplace_back();
    const std::vector<const GateResult *> failed = failedGates(gates);
    // One line for each failed gate, naming up to three of the members that tripped it.
    for (const GateResult *g : failed) {
        std::string line = ":x: **Gate failed:** `" + g->gate->text + "`: " + markdownText(g->why);
        if (!g->members.empty())
            line += " (" + markdownText(memberNames(g->members, 3)) + ")";
        lines.push_back(line);
    }
    // The all-passed line appears only when gates were given. With no gates there is no gate line
    // and no blank line.
    if (!gates.empty() && failed.empty())
        lines.push_back(":white_check_mark: Every gate passed (" + std::to_string(gates.size())
                        + (gates.size() == 1 ? " condition" : " conditions") + ").");
    if (!gates.empty())
        lines.emplace_back();

    std::vector<Row> rows;
    for (const Measure &m : measures(r)) {
        const std::string pct = percentChange(m.before, m.after);
        // A zero change shows a bare "0". Otherwise it shows the signed difference, then the
        // percentage or "new" when percentChange gives one.
        rows.push_back({m.title, grouped(m.before), grouped(m.after),
                        m.after == m.before ? "0" : signedGrouped(m.after - m.before) + (pct.empty() ? "" : " (" + pct + ")")});
    }
    append(lines, markdownTable({"", "Before", "After", "Change"}, {false, true, true, true}, rows));
    lines.emplace_back();
    lines.push_back(markdownText(membersLine(r)) + "; " + markdownText(filesLine(r)) + ".");

    // Shared by the top table and the folded full list, so both show the same five columns.
    const auto memberRow = [&](const MemberChange &c) {
        const ReviewMember &m = c.shown();
        return Row{markdownText(qualified(m)), std::string(statusWord(c.status)),
                   c.codeDiff() == 0 ? "0" : signedGrouped(c.codeDiff()), markdownText(beforeAfter(c, &ReviewMember::complexity, " → ")),
                   markdownText(memberPath(r, c))};
    };
    const Row memberHeadings{"Member", "Status", "Code lines", "Complexity", "File"};
    const std::vector<bool> memberAlign{false, false, true, true, false};
    // Shows the first heading.top entries of r.members in the order given. With top 0 there is no
    // top table.
    if (!r.members.empty() && heading.top > 0) {
        lines.emplace_back();
        lines.push_back("**Largest changes**");
        lines.emplace_back();
        std::vector<Row> top;
        for (std::size_t i = 0; i < r.members.size() && i < heading.top; ++i)
            top.push_back(memberRow(r.members[i]));
        append(lines, markdownTable(memberHeadings, memberAlign, top));
    }
    for (const CopyChange &c : r.copies) {
        // Only new or grown copy groups get a warning line; shrunk and gone groups appear only in
        // the folded table.
        if (c.status != CopyChange::Status::New && c.status != CopyChange::Status::Grown)
            continue;
        lines.emplace_back();
        lines.push_back(":warning: " + std::string(c.status == CopyChange::Status::New ? "New copies" : "More copies")
                        + ": " + markdownText(memberNames(c.members, 4)) + " share "
                        + plural(c.codeLines, "code line", "code lines") + ".");
    }

    // Wraps body in an HTML details element, which GitHub Markdown shows collapsed. The blank
    // lines around the body let the Markdown table inside be parsed.
    const auto fold = [&](const std::string &summary, Lines body) {
        lines.emplace_back();
        lines.push_back("<details><summary>" + summary + "</summary>");
        lines.emplace_back();
        append(lines, std::move(body));
        lines.emplace_back();
        lines.push_back("</details>");
    };
    // The full list is folded in only when there are more member changes than the top table shows.
    // With top 0, any member change puts the whole list here.
    if (r.members.size() > heading.top) {
        std::vector<Row> all;
        for (const MemberChange &c : r.members)
            all.push_back(memberRow(c));
        fold("All " + plural(std::int64_t(r.members.size()), "member change", "member changes"),
             markdownTable(memberHeadings, memberAlign, all));
    }
    if (!r.owners.empty()) {
        std::vector<Row> rows2;
        for (const OwnerChange &o : r.owners) {
            rows2.push_back({markdownText(o.owner), grouped(o.membersBefore) + " → " + grouped(o.membersAfter),
                             grouped(o.methodCodeBefore) + " → " + grouped(o.methodCodeAfter) + " ("
                                 + signedNumber(o.methodCodeAfter - o.methodCodeBefore) + ")",
                             grouped(o.complexityBefore) + " → " + grouped(o.complexityAfter)});
        }
        fold("Owners (" + std::to_string(r.owners.size()) + ")",
             markdownTable({"Owner", "Members", "Method code", "Complexity"}, {false, true, true, true}, rows2));
    }
    if (!r.copies.empty()) {
        std::vector<Row> rows2;
        for (const CopyChange &c : r.copies) {
            rows2.push_back({std::string(copyWord(c.status)), grouped(c.codeLines),
                             grouped(c.membersBefore) + " → " + grouped(c.membersAfter),
                             signedNumber(c.redundantAfter() - c.redundantBefore()),
                             markdownText(memberNames(c.members, 6))});
        }
        fold("Copied code (" + std::to_string(r.copies.size()) + (r.copies.size() == 1 ? " group" : " groups") + ")",
             markdownTable({"Group", "Code lines each", "Members", "Copied lines", "Members"},
                           {false, true, true, true, false}, rows2));
    }
    if (!r.renames.empty()) {
        std::vector<Row> rows2;
        for (const FileRename &n : r.renames)
            rows2.push_back({markdownText(r.before->files[std::size_t(n.before)].relativePath),
                             markdownText(r.after->files[std::size_t(n.after)].relativePath),
                             n.byItemId ? "its project item" : "its content or name"});
        fold("Renamed or moved (" + std::to_string(r.renames.size()) + ")",
             markdownTable({"From", "To", "Matched by"}, {false, false, false}, rows2));
    }
    {
        std::vector<Row> rows2;
        for (const ReviewFileChange &f : r.files) {
            // Unchanged files are skipped, and the Files fold appears only when at least one file
            // is left.
            if (f.status == ReviewFileChange::Status::Unchanged)
                continue;
            // A negative index means the file is absent on that side: an added file has no before,
            // a removed one no after.
            const ReviewFile *b = f.before >= 0 ? &r.before->files[std::size_t(f.before)] : nullptr;
            const ReviewFile *a = f.after >= 0 ? &r.after->files[std::size_t(f.after)] : nullptr;
            const auto cell = [](const ReviewFile *x, const ReviewFile *y, std::int64_t counting::RunTotals::*field) {
                // A missing side counts as 0 for the difference but is shown as "-".
                const std::int64_t was = x ? x->counts.*field : 0, now = y ? y->counts.*field : 0;
                return (x ? grouped(was) : std::string("-")) + " → " + (y ? grouped(now) : std::string("-")) + " ("
                    + signedNumber(now - was) + ")";
            };
            // The current path is preferred; a removed file falls back to its old one.
            std::string name = markdownText((a ? a : b)->relativePath);
            if (f.status == ReviewFileChange::Status::Renamed)
                name += " (was " + markdownText(b->relativePath) + ")";
            rows2.push_back({name, std::string(fileWord(f.status)), cell(b, a, &counting::RunTotals::code),
                             cell(b, a, &counting::RunTotals::comment)});
        }
        if (!rows2.empty())
            fold("Files (" + filesLine(r) + ")",
                 markdownTable({"File", "Status", "Code lines", "Comment lines"}, {false, false, true, true}, rows2));
    }
    lines.emplace_back();
    lines.push_back("<sub>Method code: the lines of methods, events, menu handlers and accessors. Layout and "
                    "metadata: the design and inspector lines the IDE writes. Copied code: the lines of members "
                    "alike but for names and literals, beyond the first of each group.</sub>");
    return lines;
}

Lines reviewTextLines(const Review &r, std::span<const GateResult> gates, const ReviewHeading &heading)
{
    // The text report starts with its own title over the same rule line the results report uses.
    Lines lines{"Tallywick - Review of a change", std::string(kTitleRule)};
    // visibleText is applied to every name, path and gate text from input, so no control character
    // in them can break a line.
    if (!heading.base.empty())
        lines.push_back("Compared with: " + visibleText(heading.base));
    lines.push_back("Verdict: " + visibleText(reviewVerdict(r)));
    // Every gate is listed, passed or failed, but members are named only for failures.
    for (const GateResult &g : gates)
        lines.push_back(std::string(g.failed ? "FAILED" : "passed") + ": " + visibleText(g.gate->text) + ": "
                        + visibleText(g.why)
                        + (g.failed && !g.members.empty() ? " (" + visibleText(memberNames(g.members, 3)) + ")" : ""));
    lines.emplace_back();
    std::vector<Row> rows;
    for (const Measure &m : measures(r)) {
        const std::string pct = percentChange(m.before, m.after);
        // Unlike Markdown, figures here come from number. A zero change still shows signedNumber's
        // output, without a percentage.
        rows.push_back({m.title, number(m.before), number(m.after),
                        signedNumber(m.after - m.before) + (pct.empty() || m.after == m.before ? "" : " (" + pct + ")")});
    }
    append(lines, alignedTable({"Measure", "Before", "After", "Change"}, rows));
    lines.emplace_back();
    lines.push_back(membersLine(r) + "; " + filesLine(r) + ".");
    // Here top 0 means show every member, unlike Markdown, where it means no top table. For
    // example, 40 changes with top 10 give "LARGEST MEMBER CHANGES (10 of 40)".
    const std::size_t shown = heading.top == 0 ? r.members.size() : std::min(heading.top, r.members.size());
    if (shown > 0) {
        lines.emplace_back();
        lines.push_back(shown < r.members.size() ? "LARGEST MEMBER CHANGES (" + std::to_string(shown) + " of "
                                                        + std::to_string(r.members.size()) + ")"
                                                  : std::string("MEMBER CHANGES"));
        std::vector<Row> rows2;
        for (std::size_t i = 0; i < shown; ++i) {
            const MemberChange &c = r.members[i];
            rows2.push_back({visibleText(qualified(c.shown())), std::string(statusWord(c.status)),
                             beforeAfter(c, &ReviewMember::code, " -> "), signedNumber(c.codeDiff()),
                             beforeAfter(c, &ReviewMember::complexity, " -> "), visibleText(memberPath(r, c))});
        }
        append(lines, alignedTable({"Member", "Status", "Code Lines", "Change", "Complexity", "File"}, rows2));
    }
    if (!r.copies.empty()) {
        lines.emplace_back();
        lines.push_back("COPIED CODE");
        std::vector<Row> rows2;
        for (const CopyChange &c : r.copies)
            rows2.push_back({std::string(copyWord(c.status)), number(c.codeLines),
                             number(c.membersBefore) + " -> " + number(c.membersAfter),
                             signedNumber(c.redundantAfter() - c.redundantBefore()), visibleText(memberNames(c.members, 6))});
        append(lines, alignedTable({"Group", "Code Lines Each", "Members", "Copied Lines", "Members"}, rows2));
    }
    if (!r.renames.empty()) {
        lines.emplace_back();
        lines.push_back("RENAMED OR MOVED");
        std::vector<Row> rows2;
        for (const FileRename &n : r.renames)
            rows2.push_back({visibleText(r.before->files[std::size_t(n.before)].relativePath),
                             visibleText(r.after->files[std::size_t(n.after)].relativePath)});
        append(lines, alignedTable({"From", "To"}, rows2));
    }
    return lines;
}

Lines reviewCsvLines(const Review &r)
{
    // One row per member change. Owner, name and path go through csvField; status, kind and
    // numbers are written as they are.
    Lines lines{"Status,Owner,Member,Kind,Relative Path,Line,Code Before,Code After,Code Diff,Complexity Before,"
                "Complexity After,Complexity Diff"};
    // A side the member lacks gives an empty cell, so an added member has no Code Before.
    const auto opt = [](const ReviewMember *m, std::int64_t ReviewMember::*f) { return m ? number(m->*f) : std::string(); };
    for (const MemberChange &c : r.members) {
        const ReviewMember &m = c.shown();
        // The owner, name, kind and line come from the shown side of the change.
        lines.push_back(join({std::string(statusWord(c.status)), csvField(m.owner), csvField(m.name),
                              std::string(counting::memberKindName(m.kind)), csvField(memberPath(r, c)), number(m.line),
                              opt(c.before, &ReviewMember::code), opt(c.after, &ReviewMember::code),
                              number(c.codeDiff()), opt(c.before, &ReviewMember::complexity),
                              opt(c.after, &ReviewMember::complexity), number(c.complexityDiff())},
                             ","));
    }
    return lines;
}

json::Object reviewJson(const Review &r, std::span<const GateResult> gates)
{
    // Every before/after figure becomes an object with before, after and diff = after − before.
    const auto pair = [](std::int64_t before, std::int64_t after) {
        return json::Object{{key::before, before}, {key::after, after}, {key::diff, after - before}};
    };
    const auto memberJson = [](const ReviewMember &m) {
        return json::Object{{key::code, m.code}, {key::comment, m.comment}, {key::complexity, m.complexity},
                            {key::line, m.line}};
    };
    json::Array members;
    for (const MemberChange &c : r.members) {
        json::Object o{{key::status, statusWord(c.status)},
                       {key::owner, c.shown().owner},
                       {key::name, c.shown().name},
                       {key::kind, counting::memberKindName(c.shown().kind)},
                       {key::relativePath, memberPath(r, c)}};
        // The before and after objects appear only for the sides the member exists on.
        if (c.before)
            o.emplace(key::before, memberJson(*c.before));
        if (c.after)
            o.emplace(key::after, memberJson(*c.after));
        members.push_back(std::move(o));
    }
    json::Array owners;
    for (const OwnerChange &o : r.owners)
        owners.push_back(json::Object{{key::owner, o.owner},
                                      {key::members, pair(o.membersBefore, o.membersAfter)},
                                      {key::methodCode, pair(o.methodCodeBefore, o.methodCodeAfter)},
                                      {key::complexity, pair(o.complexityBefore, o.complexityAfter)}});
    json::Array copies;
    for (const CopyChange &c : r.copies) {
        json::Array names;
        // Members of a copy group are listed by qualified name under the name key.
        for (const ReviewMember *m : c.members)
            names.push_back(qualified(*m));
        copies.push_back(json::Object{{key::status, copyWord(c.status)},
                                      {key::codeLines, c.codeLines},
                                      {key::members, pair(c.membersBefore, c.membersAfter)},
                                      {key::redundantLines, pair(c.redundantBefore(), c.redundantAfter())},
                                      {key::name, std::move(names)}});
    }
    json::Array renamed;
    for (const FileRename &n : r.renames)
        renamed.push_back(json::Object{{key::from, r.before->files[std::size_t(n.before)].relativePath},
                                       {key::to, r.after->files[std::size_t(n.after)].relativePath}});
    json::Array gateList;
    for (const GateResult &g : gates) {
        json::Array names;
        for (const ReviewMember *m : g.members)
            names.push_back(qualified(*m));
        // Each gate keeps its condition text, its result, the reason and the members it names.
        gateList.push_back(json::Object{{key::condition, g.gate->text}, {key::failed, g.failed}, {key::why, g.why},
                                        {key::members, std::move(names)}});
    }
    return json::Object{
        {key::methodCode, pair(r.methodCodeBefore, r.methodCodeAfter)},
        {key::layoutAndMetadata, pair(r.layoutBefore, r.layoutAfter)},
        {key::complexity, pair(r.complexityBefore, r.complexityAfter)},
        {key::largestComplexity, pair(r.largestComplexityBefore, r.largestComplexityAfter)},
        {key::redundantLines, pair(r.redundantBefore, r.redundantAfter)},
        {key::code, pair(r.totalsBefore.code, r.totalsAfter.code)},
        {key::files, json::Object{{key::added, r.filesAdded}, {key::removed, r.filesRemoved},
                                  {key::changed, r.filesChanged}, {key::renamed, std::move(renamed)}}},
        {key::members, std::move(members)},
        {key::owners, std::move(owners)},
        {key::copies, std::move(copies)},
        {key::gates, std::move(gateList)},
    };
}

AnnotationPlace annotationPlace(const ReviewSide &side, const ReviewMember &m, const std::string &prefix)
{
    // m.file must index side.files, and the caller passes r.after for findings.
    const std::string &relative = side.files[std::size_t(m.file)].relativePath;
    // An item of a project kept in XML or binary format: the project file.
    for (const std::string_view ext : {".xojo_xml_project/", ".xojo_binary_project/"}) {
        // For an item inside a project folder with one of these two suffixes, the annotation
        // points at that folder's path with no line.
        const std::size_t at = relative.find(ext);
        if (at != std::string::npos)
            return {prefix + relative.substr(0, at + ext.size() - 1), std::nullopt};
    }
    // The line after its "#tag" line is its signature.
    return {prefix + relative, m.line + 1};
}

namespace {

// A workflow command's property value and message, escaped as GitHub reads them.
std::string commandData(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        // % is replaced in the same pass as CR and LF, so an escape is never escaped again. For
        // example "50%" then a newline gives 50%25%0A.
        if (c == '%')
            out += "%25";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

// A property value also escapes ':' and ','. It works on commandData's output, so '%' is escaped
// only once.
std::string commandProperty(std::string_view text)
{
    std::string out;
    for (const char c : commandData(text)) {
        if (c == ':')
            out += "%3A";
        else if (c == ',')
            out += "%2C";
        else
            out += c;
    }
    return out;
}

// One annotation to write. error is true for gate findings and false for growth, and rule is the
// SARIF ruleId, "gate" or "growth", matching the two rules sarifJson declares.
struct Finding {
    const ReviewMember *member;
    bool error;
    std::string title;
    std::string message;
    std::string rule;
};

std::vector<Finding> findings(const Review &r, std::span<const GateResult> gates, std::size_t top)
{
    // One finding a member: every gate it tripped together.
    std::vector<Finding> out;
    // Each further gate a member tripped is appended to its existing finding's title and message,
    // found by comparing member pointers.
    for (const GateResult &g : gates) {
        if (!g.failed)
            continue;
        for (const ReviewMember *m : g.members) {
            auto it = std::find_if(out.begin(), out.end(), [&](const Finding &f) { return f.member == m; });
            if (it == out.end()) {
                out.push_back({m, true, "Tallywick gate " + g.gate->text,
                               qualified(*m) + ": " + std::to_string(m->code) + " code lines, complexity "
                                   + std::to_string(m->complexity) + ". Failed " + g.gate->text + " (" + g.why + ")",
                               "gate"});
            } else {
                it->title += ", " + g.gate->text;
                it->message += "; failed " + g.gate->text + " (" + g.why + ")";
            }
        }
    }
    // Gate findings fill the front of the list. Growth findings are checked only against those, so
    // a member already reported by a gate is not reported again for growth.
    const std::size_t gated = out.size();
    std::size_t shown = 0;
    for (const MemberChange &c : r.members) {
        if (shown >= top)
            break;
        // Growth findings are only for members present after the change whose code grew. top caps
        // only these findings, so top 0 leaves gate findings alone.
        if (!c.after || c.codeDiff() <= 0
            || std::any_of(out.begin(), out.begin() + std::ptrdiff_t(gated), [&](const Finding &f) { return f.member == c.after; }))
            continue;
        ++shown;
        // The message gives the signed growth, the new code size and the complexity, with "before
        // -> " only when complexity changed.
        out.push_back({c.after, false, "Tallywick: " + std::string(c.status == MemberChange::Status::Added ? "new member" : "member grew"),
                       qualified(*c.after) + ": " + signedNumber(c.codeDiff()) + " code lines (now "
                           + std::to_string(c.after->code) + "), complexity "
                           + (c.before && c.before->complexity != c.after->complexity
                                  ? std::to_string(c.before->complexity) + " -> " : std::string())
                           + std::to_string(c.after->complexity),
                       "growth"});
    }
    return out;
}

} // namespace

// Writes one workflow command per finding: ::error for gate failures, ::notice for growth. The
// line property is left out when annotationPlace gives no line.
Lines githubAnnotationLines(const Review &r, std::span<const GateResult> gates, const std::string &prefix,
                            std::size_t top)
{
    Lines lines;
    for (const Finding &f : findings(r, gates, top)) {
        const AnnotationPlace place = annotationPlace(*r.after, *f.member, prefix);
        std::string props = "file=" + commandProperty(place.path);
        if (place.line)
            props += ",line=" + std::to_string(*place.line);
        props += ",title=" + commandProperty(f.title);
        lines.push_back(std::string(f.error ? "::error " : "::notice ") + props + "::" + commandData(f.message));
    }
    return lines;
}

// A SARIF 2.1.0 log with one run. Each finding becomes a result with its rule id, an error or note
// level, the message and a location whose uri is relative to the %SRCROOT% base.
json::Object sarifJson(const Review &r, std::span<const GateResult> gates, const std::string &prefix, std::size_t top,
                       const std::string &version)
{
    json::Array results;
    for (const Finding &f : findings(r, gates, top)) {
        const AnnotationPlace place = annotationPlace(*r.after, *f.member, prefix);
        json::Object location{{"artifactLocation", json::Object{{"uri", place.path}, {"uriBaseId", "%SRCROOT%"}}}};
        // A region is written only when there is a line, matching the annotations' missing line
        // property.
        if (place.line)
            location.emplace("region", json::Object{{"startLine", *place.line}});
        results.push_back(json::Object{
            {"ruleId", f.rule},
            {"level", f.error ? "error" : "note"},
            {"message", json::Object{{"text", f.message}}},
            {"locations", json::Array{json::Object{{"physicalLocation", std::move(location)}}}},
        });
    }
    // Builds one rule descriptor. Its id must equal the rule string findings sets, so each result
    // matches a declared rule.
    const auto rule = [](const char *id, const char *name, const char *text) {
        return json::Object{{"id", id}, {"name", name}, {"shortDescription", json::Object{{"text", text}}}};
    };
    json::Object driver{{"name", "Tallywick"},
                        {"version", version},
                        {"informationUri", "https://tallywick.example.com"},
                        {"rules", json::Array{rule("gate", "GateFailed", "A member tripped a gate the team set"),
                                              rule("growth", "MemberGrew", "A member the change added or grew")}}};
    return json::Object{
        {"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
        {"version", "2.1.0"},
        {"runs", json::Array{json::Object{{"tool", json::Object{{"driver", std::move(driver)}}},
                                          {"results", std::move(results)}}}},
    };
}

} // namespace report
