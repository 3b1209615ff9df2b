#include "core/xojo/ProjectFiles.h"

#include <array>

namespace counting {

namespace {

bool equalsAsciiNoCase(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? char(c + 32) : c) != lower[i])
            return false;
    }
    return true;
}

std::string_view extensionOf(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

} // namespace

bool isProjectFileName(std::string_view name)
{
    static constexpr std::array<std::string_view, 6> kExtensions{
        "xojo_code", "xojo_window", "xojo_menu", "xojo_project", "xojo_toolbar", "xojo_report",
    };
    const std::string_view ext = extensionOf(name);
    if (ext.size() < 9 || ext.size() > 12)
        return false;
    for (const std::string_view e : kExtensions) {
        if (equalsAsciiNoCase(ext, e))
            return true;
    }
    return false;
}

bool isManifestName(std::string_view name)
{
    return equalsAsciiNoCase(extensionOf(name), "xojo_project");
}

} // namespace counting
