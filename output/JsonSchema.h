#pragma once
// Every key of Tallywick's JSON output, in one place: the writers of every
// run, analysis and history, and the reader of an earlier run (--compare),
// name keys only through these, so a key cannot be spelt one way where it
// is written and another where it is read. The lines by category use
// counting::categoryKey ("method", "declarations", ...).
//
// The document of a folder run:
//   formatVersion, folder, folders, filesProcessed,
//   files: [{name, relativePath, folder, code, comment, total, error,
//            reason?, estimated?, project?, breakdown?}],
//   totals: {code, comment, total, breakdown?},
//   subtotals?, comparison?, members?, memberCount?, unlistedMembers?,
//   owners?, duplicates?, review?
// The base of a review (--review --format json, in the document above):
//   review: {filesProcessed, breakdown, files: [{input, relativePath, code,
//            comment, total, error, itemId}], members: [{file, owner, name,
//            kind, line, code, comment, complexity, signature, codeHash,
//            fingerprint}]} (the hashes as 16 hexadecimal digits)
// A review (--review --compare OLD.json): formatVersion, base, verdict,
//   review: {methodCode, layoutAndMetadata, complexity, largestComplexity,
//            redundantLines, code: each {before, after}, files: {added,
//            removed, changed, renamed: [{from, to}]}, members: [{status,
//            owner, name, kind, relativePath, line, before?, after?}],
//            owners: [...], copies: [...], gates: [{condition, failed, why}]}
// History: formatVersion, folder, history: {commits: [{commit, date, files,
//   code, comment, total, breakdown?}], shallow, links, submodules,
//   complete, notInHead, unreadable: [{relativePath, object, commit, reason}]}
// Hotspots: formatVersion, folder, hotspots: {members: [{owner, name, kind,
//   relativePath, line, complexity, code, changes, authors, lastChanged,
//   score}], memberCount, commits, shallow, complete, unreadable}

namespace report::key {

// The document.
inline constexpr const char *formatVersion = "formatVersion";
inline constexpr const char *folder = "folder";
inline constexpr const char *folders = "folders";
inline constexpr const char *files = "files";
inline constexpr const char *filesProcessed = "filesProcessed";
inline constexpr const char *totals = "totals";
// A file, and counts anywhere.
inline constexpr const char *name = "name";
inline constexpr const char *relativePath = "relativePath";
inline constexpr const char *code = "code";
inline constexpr const char *comment = "comment";
inline constexpr const char *total = "total";
inline constexpr const char *error = "error";
inline constexpr const char *reason = "reason";
// An item of an XML or binary project whose layout and metadata are estimated.
inline constexpr const char *estimated = "estimated";
inline constexpr const char *project = "project";
inline constexpr const char *breakdown = "breakdown";
// Subtotals and comparisons.
inline constexpr const char *subtotals = "subtotals";
inline constexpr const char *by = "by";
inline constexpr const char *comparison = "comparison";
inline constexpr const char *before = "before";
inline constexpr const char *after = "after";
inline constexpr const char *diff = "diff";
inline constexpr const char *status = "status";
inline constexpr const char *added = "added";
inline constexpr const char *removed = "removed";
inline constexpr const char *changed = "changed";
inline constexpr const char *unchanged = "unchanged";
// Members, owners and copies.
inline constexpr const char *members = "members";
inline constexpr const char *memberCount = "memberCount";
inline constexpr const char *unlistedMembers = "unlistedMembers";
inline constexpr const char *owner = "owner";
inline constexpr const char *owners = "owners";
inline constexpr const char *kind = "kind";
inline constexpr const char *line = "line";
inline constexpr const char *codeLines = "codeLines";
inline constexpr const char *complexity = "complexity";
inline constexpr const char *largestComplexity = "largestComplexity";
inline constexpr const char *methodCode = "methodCode";
inline constexpr const char *redundantLines = "redundantLines";
inline constexpr const char *duplicates = "duplicates";
inline constexpr const char *groups = "groups";
inline constexpr const char *groupCount = "groupCount";
inline constexpr const char *minLines = "minLines";
// History and hotspots.
inline constexpr const char *history = "history";
inline constexpr const char *hotspots = "hotspots";
inline constexpr const char *commits = "commits";
inline constexpr const char *commit = "commit";
inline constexpr const char *date = "date";
inline constexpr const char *shallow = "shallow";
inline constexpr const char *links = "links";
inline constexpr const char *submodules = "submodules";
inline constexpr const char *complete = "complete";
inline constexpr const char *notInHead = "notInHead";
inline constexpr const char *unreadable = "unreadable";
inline constexpr const char *object = "object";
inline constexpr const char *changes = "changes";
inline constexpr const char *authors = "authors";
inline constexpr const char *lastChanged = "lastChanged";
inline constexpr const char *score = "score";

// Reviews.
inline constexpr const char *review = "review";
inline constexpr const char *base = "base";
inline constexpr const char *verdict = "verdict";
inline constexpr const char *input = "input";
inline constexpr const char *file = "file";
inline constexpr const char *itemId = "itemId";
inline constexpr const char *signature = "signature";
inline constexpr const char *codeHash = "codeHash";
inline constexpr const char *fingerprint = "fingerprint";
inline constexpr const char *layoutAndMetadata = "layoutAndMetadata";
inline constexpr const char *renamed = "renamed";
inline constexpr const char *from = "from";
inline constexpr const char *to = "to";
inline constexpr const char *copies = "copies";
inline constexpr const char *gates = "gates";
inline constexpr const char *condition = "condition";
inline constexpr const char *failed = "failed";
inline constexpr const char *why = "why";

} // namespace report::key
