#pragma once
// The files a .xojo_project manifest lists. Each item of a text project is
// one line such as
//
//   Class=App;App.xojo_code;&h000000001F6EBFFF;&h0000000000000000;false
//
// whose second field is the item's path relative to the manifest. Lines
// whose second field is not a project file (folders, settings) list nothing.

#include "core/xojo/LineCounter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace counting {

// The listed paths, as written but with '/' separators, in manifest order
// (valid UTF-8).
std::vector<std::string> manifestMembers(std::string_view manifestText);

// A listed path as a path relative to the scanned folder, given the
// manifest's own relative path; empty when it leads outside that folder.
std::string resolveMember(std::string_view manifestRelativePath, std::string_view member);

// One item of a manifest: "Class=App;App.xojo_code;&h1F6EBFFF;&h0;false"
// is kind Class, name App, path App.xojo_code, its id and its parent's id
// (0: at the top).
struct ManifestItem {
    std::string kind;
    std::string name;
    std::string path; // as written, '/' separators
    std::uint64_t id = 0;
    std::uint64_t parent = 0;
};

// For each project file the manifest lists (by its path as written), the
// modules, classes and interfaces it lies in, outermost first and joined
// by '.': "Shared.Tools" for a class in module Tools in module Shared.
// Folders are no part of a name. Files at the top are not listed. The
// items of one container share its qualifier; a name longer than
// kMaxQualifyingName (no Xojo name is) qualifies nothing, and a qualifier
// stops before it would pass kMaxQualifier bytes.
inline constexpr std::size_t kMaxQualifyingName = 255;
inline constexpr std::size_t kMaxQualifier = 1024;
std::unordered_map<std::string, std::shared_ptr<const std::string>> ownerQualifiers(
    const std::vector<ManifestItem> &items);

// What a manifest lists, gathered from its lines as the counting pass reads
// them (the file is read once).
struct ManifestListing {
    std::vector<std::string> members; // as manifestMembers gives them
    std::vector<ManifestItem> items;  // every item with an id, folders included
    // A line was longer than the counting pass keeps, so what it lists may
    // be cut short; such a line lists nothing.
    bool longLine = false;
};

class ManifestReader final : public LineSink {
public:
    void line(std::string_view bytes, LineClass cls, bool cut) override;
    ManifestListing finish() { return std::move(m_listing); }

private:
    ManifestListing m_listing;
};

} // namespace counting
