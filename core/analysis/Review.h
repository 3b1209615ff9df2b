#pragma once
// What a change did to a project, for the people who review it and the
// gates that guard it: the method code apart from the layout and inspector
// metadata, the members added, removed and changed (their code lines and
// complexity before and after), the owners' totals, the copied code the
// change brought in or took out, and the files renamed or moved. Both
// sides are "review sides": the members of a run with their owners,
// signatures and hashes, made from this run's results or read back from
// an earlier run's JSON (--review --format json). Computations only; the
// formats are in output/ReviewFormats.

#include "core/analysis/Duplicates.h"
#include "core/run/RunResults.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace report {

struct ReviewMember {
    std::string owner; // qualified by its manifest ("Tools.Helper")
    std::string name;
    int file = -1;     // index into its side's files
    counting::MemberKind kind = counting::MemberKind::Method;
    std::int64_t line = 0; // the line of its "#tag" line
    std::int64_t code = 0;
    std::int64_t comment = 0;
    std::int64_t complexity = 1;
    std::uint64_t signature = 0;   // its first code line's exact hash: tells overloads apart
    std::uint64_t codeHash = 0;    // its code lines' exact hash: tells whether it changed
    std::uint64_t fingerprint = 0; // its code without names and literals: copies share it
};

struct ReviewFile {
    int input = 0;
    std::string relativePath;
    counting::RunTotals counts;
    bool error = false;
    std::uint64_t itemId = 0; // the id its project's manifest gives it (0: none)
};

struct ReviewSide {
    std::vector<ReviewFile> files;
    std::vector<ReviewMember> members;
    counting::CategoryCounts categories; // of the whole run
    std::int64_t filesProcessed = 0;
};

// This run's side. The results must hold each file's structure in Review
// detail; the manifests give the files' item ids.
ReviewSide reviewSide(const RunResults &results, std::span<const ManifestMet> manifests);
// Adds the members of one file of the side (its index in side.files).
void addReviewMembers(ReviewSide &side, const counting::FileStructure &structure, int file);

// The lines a summary calls method code, and layout and metadata (the
// design blocks and the inspector's), from lines by category.
std::int64_t methodCodeLines(const counting::CategoryCounts &c);
std::int64_t layoutAndMetadataLines(const counting::CategoryCounts &c);

struct FileRename {
    int before = -1; // file indexes on either side
    int after = -1;
    bool byItemId = false; // matched by the manifest's id, else by content or name
};

struct ReviewFileChange {
    enum class Status { Added, Removed, Changed, Renamed, Unchanged };
    Status status = Status::Unchanged;
    int before = -1; // file indexes on either side (-1: none)
    int after = -1;
};

struct MemberChange {
    enum class Status { Added, Removed, Changed };
    Status status = Status::Changed;
    const ReviewMember *before = nullptr;
    const ReviewMember *after = nullptr;
    std::int64_t codeDiff() const { return (after ? after->code : 0) - (before ? before->code : 0); }
    std::int64_t complexityDiff() const { return (after ? after->complexity : 0) - (before ? before->complexity : 0); }
    const ReviewMember &shown() const { return after ? *after : *before; }
};

struct OwnerChange {
    std::string owner;
    std::int64_t membersBefore = 0, membersAfter = 0;
    std::int64_t methodCodeBefore = 0, methodCodeAfter = 0;
    std::int64_t complexityBefore = 0, complexityAfter = 0; // summed over its members
};

struct CopyChange {
    enum class Status { New, Grown, Shrunk, Gone };
    Status status = Status::New;
    std::int64_t codeLines = 0; // of each member
    std::int64_t membersBefore = 0, membersAfter = 0;
    std::vector<const ReviewMember *> members; // as they stand after (before, for a group gone)
    std::int64_t redundantBefore() const { return membersBefore > 1 ? codeLines * (membersBefore - 1) : 0; }
    std::int64_t redundantAfter() const { return membersAfter > 1 ? codeLines * (membersAfter - 1) : 0; }
};

struct Review {
    const ReviewSide *before = nullptr;
    const ReviewSide *after = nullptr;
    counting::RunTotals totalsBefore, totalsAfter;
    std::int64_t methodCodeBefore = 0, methodCodeAfter = 0;
    std::int64_t layoutBefore = 0, layoutAfter = 0; // layout and inspector metadata lines
    std::int64_t complexityBefore = 0, complexityAfter = 0;       // summed over every member
    std::int64_t largestComplexityBefore = 0, largestComplexityAfter = 0;
    std::int64_t redundantBefore = 0, redundantAfter = 0;          // code lines copied
    std::int64_t filesAdded = 0, filesRemoved = 0, filesChanged = 0;
    std::vector<FileRename> renames;
    // Every file: this run's order, then those removed; a file renamed
    // once, as renamed (its counts may have changed too).
    std::vector<ReviewFileChange> files;
    // Largest first: by the code lines they added or took away, then by
    // their complexity's change.
    std::vector<MemberChange> members;
    // The owners whose method code, members or complexity changed, largest
    // change of method code first.
    std::vector<OwnerChange> owners;
    // New and grown groups first, by the copied lines they added.
    std::vector<CopyChange> copies;
    std::int64_t minCopyLines = kDefaultDuplicateMinLines;

    std::int64_t membersAdded() const;
    std::int64_t membersRemoved() const;
    std::int64_t membersChanged() const;
};

// The review of the change from before to after. Members are matched by
// their file (following renames), owner, kind, name and signature; a file
// is renamed when a file gone and a file new share their manifest's item
// id, or else the same members' code, or else the same name alone.
Review reviewChange(const ReviewSide &before, const ReviewSide &after,
                    std::int64_t minCopyLines = kDefaultDuplicateMinLines);

// A condition a team gates a change on (--fail-if), such as
// "method-code>200", "method-code>10%", "complexity>15", "new-copies".
struct Gate {
    enum class Measure {
        MethodCode,  // method code grown by more than the limit (lines or percent)
        Code,        // code lines grown by more than the limit
        Complexity,  // a member the change added or changed is more complex than the limit
        MemberCode,  // a member the change added or changed has more code lines than the limit
        Copies,      // copied lines grown by more than the limit
        NewCopies,   // a group of copies the change made, or one it made larger ("new-copies")
    };
    Measure measure = Measure::MethodCode;
    std::int64_t limit = 0;
    bool percent = false;
    std::string text; // as written
};
// Reads a condition; nothing, with error set, when it is not one.
std::optional<Gate> parseGate(std::string_view text, std::string &error);

struct GateResult {
    const Gate *gate = nullptr;
    bool failed = false;
    std::string why; // what was measured, for people: "method code grew by 240 lines (+12.0 %)"
    // The members that tripped it (Complexity, MemberCode) or copied (Copies).
    std::vector<const ReviewMember *> members;
};
std::vector<GateResult> checkGates(const Review &review, std::span<const Gate> gates);

} // namespace report
