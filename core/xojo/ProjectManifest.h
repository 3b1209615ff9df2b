#pragma once
// The files a .xojo_project manifest lists. Each item of a text project is
// one line such as
//
//   Class=App;App.xojo_code;&h000000001F6EBFFF;&h0000000000000000;false
//
// whose second field is the item's path relative to the manifest. Lines
// whose second field is not a project file (folders, settings) list nothing.

#include "core/xojo/LineCounter.h"

#include <string>
#include <string_view>
#include <vector>

namespace counting {

// The listed paths, as written but with '/' separators, in manifest order
// (valid UTF-8).
std::vector<std::string> manifestMembers(std::string_view manifestText);

// A listed path as a path relative to the scanned folder, given the
// manifest's own relative path; empty when it leads outside that folder.
std::string resolveMember(std::string_view manifestRelativePath, std::string_view member);

// What a manifest lists, gathered from its lines as the counting pass reads
// them (the file is read once).
struct ManifestListing {
    std::vector<std::string> members; // as manifestMembers gives them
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
