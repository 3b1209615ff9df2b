#pragma once
// Which files belong to a Xojo project kept in text format.

#include <span>
#include <string_view>

namespace counting {

// True when the text after the last '.' of name, in lower case, is one of
// the project extensions: xojo_code, xojo_window, xojo_menu, xojo_project,
// xojo_toolbar or xojo_report. (No character outside ASCII lowers to a
// letter of these, so the test is one of ASCII letters.)
bool isProjectFileName(std::string_view name);

// The project extensions above, in lower case, without the dot.
std::span<const std::string_view> projectFileExtensions();

// True when name is a project or an item kept in Xojo's XML or binary
// format: xojo_xml_project, xojo_binary_project, xojo_xml_code or
// xojo_binary_code (letter case ignored).
bool isOtherFormatFileName(std::string_view name);
// True for a whole project in one of those formats (not an external item).
bool isOtherFormatProjectName(std::string_view name);

// True for a project's manifest, the .xojo_project file.
bool isManifestName(std::string_view name);

} // namespace counting
