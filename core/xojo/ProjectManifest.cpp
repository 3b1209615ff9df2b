#include "core/xojo/ProjectManifest.h"

#include "core/text/Case.h"
#include "core/text/Utf8.h"
#include "core/xojo/ProjectFiles.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace counting {

namespace {

// "&h000000001F6EBFFF" as a number; 0 for anything else.
std::uint64_t itemId(std::string_view text)
{
    text = trimmedBytes(text);
    if (text.size() < 3 || (text.substr(0, 2) != "&h" && text.substr(0, 2) != "&H"))
        return 0;
    std::uint64_t id = 0;
    for (const char c : text.substr(2)) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
        if (digit < 0)
            return 0;
        id = id * 16 + std::uint64_t(digit);
    }
    return id;
}

// The item one manifest line describes, or nothing: Kind=Name;Path;&hID;&hParentID;...
std::optional<ManifestItem> itemOfLine(std::string_view bytes)
{
    // Most lines of a large project file are no items: those go without
    // being copied.
    const std::size_t rawEq = bytes.find('=');
    if (rawEq == std::string_view::npos || bytes.find(';', rawEq) == std::string_view::npos)
        return std::nullopt;
    const std::string decoded = text::validUtf8(bytes);
    const std::string_view line = trimmedBytes(decoded);
    const std::size_t eq = line.find('=');
    if (eq == 0 || eq == std::string_view::npos)
        return std::nullopt;
    std::vector<std::string_view> fields;
    text::forEachPart(line.substr(eq + 1), ';', [&fields](std::string_view f) { fields.push_back(trimmedBytes(f)); });
    if (fields.size() < 2)
        return std::nullopt;
    ManifestItem item;
    item.kind = std::string(trimmedBytes(line.substr(0, eq)));
    item.name = std::string(fields[0]);
    item.path = std::string(fields[1]);
    std::replace(item.path.begin(), item.path.end(), '\\', '/');
    if (fields.size() > 3) {
        item.id = itemId(fields[2]);
        item.parent = itemId(fields[3]);
    }
    return item;
}

// The project file one manifest line lists, or nothing.
std::string memberOfLine(std::string_view bytes)
{
    std::optional<ManifestItem> item = itemOfLine(bytes);
    if (!item || item->path.empty() || !isProjectFileName(item->path))
        return {};
    return std::move(item->path);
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
    std::optional<ManifestItem> item = itemOfLine(bytes);
    if (!item)
        return;
    if (!item->path.empty() && isProjectFileName(item->path))
        m_listing.members.push_back(item->path);
    if (item->id != 0)
        m_listing.items.push_back(std::move(*item));
}

std::unordered_map<std::string, std::shared_ptr<const std::string>> ownerQualifiers(
    const std::vector<ManifestItem> &items)
{
    std::unordered_map<std::uint64_t, const ManifestItem *> byId;
    for (const ManifestItem &item : items)
        byId.try_emplace(item.id, &item);
    const auto names = [](const ManifestItem &item) {
        return item.name.size() <= kMaxQualifyingName
            && (text::equalsAsciiNoCase(item.kind, "module") || text::equalsAsciiNoCase(item.kind, "class")
                || text::equalsAsciiNoCase(item.kind, "interface"));
    };
    // The qualifier each container gives what lies in it, made once and
    // shared by all its items: memory stays in proportion to the manifest.
    struct Container {
        std::shared_ptr<const std::string> qualifier;
        std::vector<std::uint64_t> chain; // the ids it passes, itself first
    };
    std::unordered_map<std::uint64_t, Container> ofContainer;
    // Folders are no part of a name. A chain ends where it comes back to an
    // item it has passed (the item it starts from included), so parents
    // that go round name nothing twice, and after 64 steps; a qualifier
    // ends at 1 KB.
    const auto walk = [&](std::uint64_t container, std::vector<std::uint64_t> passed) {
        std::vector<const ManifestItem *> chain;
        const std::size_t first = passed.size();
        for (std::uint64_t at = container; at != 0 && chain.size() < 64;) {
            const auto it = byId.find(at);
            if (it == byId.end() || std::find(passed.begin(), passed.end(), at) != passed.end())
                break;
            passed.push_back(at);
            chain.push_back(it->second);
            at = it->second->parent;
        }
        std::string qualifier;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if (!names(**it))
                continue;
            if (qualifier.size() + (*it)->name.size() + 1 > kMaxQualifier)
                break;
            qualifier += qualifier.empty() ? (*it)->name : '.' + (*it)->name;
        }
        passed.erase(passed.begin(), passed.begin() + std::ptrdiff_t(first));
        return Container{qualifier.empty() ? nullptr : std::make_shared<const std::string>(std::move(qualifier)),
                         std::move(passed)};
    };
    const auto qualifierOf = [&](const ManifestItem &item) {
        auto known = ofContainer.find(item.parent);
        if (known == ofContainer.end())
            known = ofContainer.emplace(item.parent, walk(item.parent, {})).first;
        const std::vector<std::uint64_t> &chain = known->second.chain;
        if (std::find(chain.begin(), chain.end(), item.id) == chain.end())
            return known->second.qualifier;
        return walk(item.parent, {item.id}).qualifier; // a chain that comes back to the item
    };
    std::unordered_map<std::string, std::shared_ptr<const std::string>> qualifiers;
    for (const ManifestItem &item : items) {
        if (item.path.empty() || !isProjectFileName(item.path) || item.parent == 0)
            continue;
        if (auto qualifier = qualifierOf(item))
            qualifiers.try_emplace(item.path, std::move(qualifier));
    }
    return qualifiers;
}

} // namespace counting
