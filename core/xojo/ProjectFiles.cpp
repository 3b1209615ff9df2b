/*
 * Tells Xojo file kinds apart by the text after a name's last dot, compared without regard to
 * ASCII letter case. The six project extensions live in one table that serves both the name test
 * and the listing. The other-format and manifest tests compare against fixed names.
 */
#include "core/xojo/ProjectFiles.h"

#include "core/text/Case.h"

#include <array>

namespace counting {

namespace {

std::string_view extensionOf(std::string_view name)
{
    // A name with no dot has no extension, and one ending in a dot has an empty one:
    // "a.b.xojo_code" gives "xojo_code", "Makefile" gives "".
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

constexpr std::array<std::string_view, 6> kExtensions{
    "xojo_code", "xojo_window", "xojo_menu", "xojo_project", "xojo_toolbar", "xojo_report",
};

} // namespace

std::span<const std::string_view> projectFileExtensions()
{
    return kExtensions;
}

bool isProjectFileName(std::string_view name)
{
    const std::string_view ext = extensionOf(name);
    // The table's extensions run from 9 bytes ("xojo_code", "xojo_menu") to 12 ("xojo_project",
    // "xojo_toolbar"), so any other length fails without comparing.
    if (ext.size() < 9 || ext.size() > 12)
        return false;
    for (const std::string_view e : kExtensions) {
        if (text::equalsAsciiNoCase(ext, e))
            return true;
    }
    return false;
}

bool isOtherFormatFileName(std::string_view name)
{
    const std::string_view ext = extensionOf(name);
    for (const std::string_view e : {"xojo_xml_project", "xojo_binary_project", "xojo_xml_code", "xojo_binary_code"}) {
        if (text::equalsAsciiNoCase(ext, e))
            return true;
    }
    return false;
}

bool isOtherFormatProjectName(std::string_view name)
{
    const std::string_view ext = extensionOf(name);
    return text::equalsAsciiNoCase(ext, "xojo_xml_project") || text::equalsAsciiNoCase(ext, "xojo_binary_project");
}

bool isManifestName(std::string_view name)
{
    return text::equalsAsciiNoCase(extensionOf(name), "xojo_project");
}

} // namespace counting
