#include "core/xojo/ProjectManifest.h"

#include "core/text/Utf8.h"
#include "core/xojo/ProjectFiles.h"

#include <algorithm>

namespace counting {

namespace {

// The project file one manifest line lists, or nothing.
std::string memberOfLine(std::string_view bytes)
{
    const std::string decoded = text::validUtf8(bytes);
    const std::string_view line = trimmedBytes(decoded);
    const std::size_t eq = line.find('=');
    if (eq == 0 || eq == std::string_view::npos)
        return {};
    const std::string_view value = line.substr(eq + 1);
    const std::size_t first = value.find(';');
    if (first == std::string_view::npos)
        return {};
    const std::size_t second = value.find(';', first + 1);
    std::string path(trimmedBytes(value.substr(first + 1, second == std::string_view::npos ? std::string_view::npos
                                                                                             : second - first - 1)));
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || !isProjectFileName(path))
        return {};
    return path;
}

// The path without empty, "." and resolvable ".." steps, as a relative path
// with '/' separators; "" for the folder itself.
std::string cleanRelative(std::string_view path)
{
    std::vector<std::string_view> steps;
    text::forEachPart(path, '/', [&steps](std::string_view step) {
        if (step == "..") {
            if (!steps.empty() && steps.back() != "..")
                steps.pop_back();
            else
                steps.push_back(step);
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
    });
    std::string out;
    for (const std::string_view step : steps) {
        if (!out.empty())
            out += '/';
        out += step;
    }
    return out;
}

} // namespace

std::vector<std::string> manifestMembers(std::string_view manifestText)
{
    std::vector<std::string> members;
    text::forEachPart(manifestText, '\n', [&members](std::string_view line) {
        if (std::string member = memberOfLine(line); !member.empty())
            members.push_back(std::move(member));
    });
    return members;
}

std::string resolveMember(std::string_view manifestRelativePath, std::string_view member)
{
    if (member.starts_with('/'))
        return {};
    const std::size_t slash = manifestRelativePath.rfind('/');
    std::string joined(slash == std::string_view::npos ? std::string_view() : manifestRelativePath.substr(0, slash + 1));
    joined += member;
    const std::string clean = cleanRelative(joined);
    if (clean.empty() || clean == ".." || clean.starts_with("../"))
        return {};
    return clean;
}

void ManifestReader::line(std::string_view bytes, LineClass, bool cut)
{
    if (cut) {
        m_listing.longLine = true;
        return;
    }
    if (bytes.find('=') == std::string_view::npos)
        return;
    if (std::string member = memberOfLine(bytes); !member.empty())
        m_listing.members.push_back(std::move(member));
}

} // namespace counting
