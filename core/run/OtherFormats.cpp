/*
 * Turns a project or item file in the XML or binary format into the rows a run counts. The file is
 * read whole up to kMaxOtherFormatBytes, parsed into an ItemProject, and its items are rebuilt as
 * text, each becoming a row that carries its text in memory. The tally is updated along the way:
 * the format's file count once per file, then items, encrypted items, estimated items, unreadable
 * files and external items not counted.
 */
#include "core/run/OtherFormats.h"

#include "core/walk/NativeFiles.h"
#include "core/walk/WholeFile.h"
#include "core/xojo/ProjectFiles.h"
#include "core/xojo/TextRebuild.h"

#include <memory>
#include <optional>
#include <new>

namespace counting {

namespace {

// Tells the XML format from the binary one by the seventh character of the extension, counted from
// the dot and taken in either case. For ".xojo_xml_code" that is 'x', but for ".xojo_binary_code"
// it is 'b'. The extension must be longer than eight characters, so a short extension counts as
// binary.
bool isXml(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && name.size() - dot > 8 && (name[dot + 6] == 'x' || name[dot + 6] == 'X');
}

// Copies only the path of the file; every other field keeps its default. The name is whatever
// follows the last '/' of relative, or the whole of relative when it has no '/'.
ProjectFile row(const ProjectFile &file, const std::string &relative)
{
    ProjectFile r;
    r.path = file.path;
    r.relativePath = relative;
    const std::size_t slash = relative.rfind('/');
    r.name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    return r;
}

// The path from the folder walked of an external item that the project in
// folder (from the folder walked, ending in '/') names by path; none when it
// lies outside the folder walked (or is given from the root of a disk).
std::optional<std::string> insideWalk(const std::string &folder, const std::string &path)
{
    if (path.empty() || path.front() == '/' || (path.size() > 1 && path[1] == ':'))
        return std::nullopt;
    // Resolves "." and ".." over folder and path joined, the way the walk would name the result.
    // For example, folder "a/b/" with "../c" gives "a/c". A ".." that would climb above the walked
    // folder gives nothing.
    std::vector<std::string> parts;
    const std::string joined = folder + path;
    std::size_t at = 0;
    // The loop runs while at is at most the size of joined, so the last part is read even when no
    // '/' follows it. Empty parts from a doubled or trailing '/' are dropped.
    while (at <= joined.size()) {
        std::size_t end = joined.find('/', at);
        if (end == std::string::npos)
            end = joined.size();
        const std::string part = joined.substr(at, end - at);
        if (part == "..") {
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string inside;
    for (const std::string &part : parts)
        inside += (inside.empty() ? "" : "/") + part;
    return inside;
}

} // namespace

// Unlike otherFormatItems, this adds to the file count and to leftOut, and opens nothing.
void noteOtherFormat(const ProjectFile &file, OtherFormatTally &tally)
{
    (isXml(file.name) ? tally.xmlFiles : tally.binaryFiles) += 1;
    tally.leftOut.push_back(file.relativePath);
}

std::vector<ProjectFile> otherFormatItems(const ProjectFile &file, OtherFormatTally &tally)
{
    const bool xml = isXml(file.name);
    (xml ? tally.xmlFiles : tally.binaryFiles) += 1;
    std::vector<ProjectFile> rows;
    // Replaces any rows built so far with a single row giving the reason, so a failure partway
    // through drops the items already rebuilt.
    const auto unreadable = [&](const std::string &why) {
        ++tally.unreadable;
        ProjectFile r = row(file, file.relativePath);
        r.name = file.name;
        r.error = why;
        rows.assign(1, std::move(r));
        return rows;
    };
    try {
        const WholeFile whole = readWholeFile(nameOfPath(std::filesystem::path(file.path)), kMaxOtherFormatBytes);
        if (!whole.ok)
            return unreadable(whole.tooLong ? "Too large to be a Xojo project" : whole.error);
        const Result<ItemProject> project = readItemProject(whole.bytes);
        if (!project)
            return unreadable(project.reason());
        const bool wholeProject = isOtherFormatProjectName(file.name);
        std::vector<RebuiltItem> items = rebuildFileItems(*project, file.name);
        // The folder the file lies in, from the folder walked.
        const std::size_t slash = file.relativePath.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : file.relativePath.substr(0, slash + 1);
        for (RebuiltItem &item : items) {
            // A project's items lie under its name; an external item takes
            // the place of its file.
            const std::string relative = wholeProject ? file.relativePath + "/" + item.path
                                                      : folder + fileStem(file.name) + item.path.substr(item.path.rfind('.'));
            // Takes the item's extension from its last '.', so an item path with no '.' would make
            // substr throw; the catch below then makes the whole file one unreadable row.
            ProjectFile r = row(file, relative);
            if (!item.error.empty()) {
                ++tally.encrypted;
                r.error = item.error;
            } else {
                r.text = std::make_shared<const std::string>(std::move(item.text));
                r.estimated = item.estimated;
                tally.estimated += item.estimated;
                ++(xml ? tally.xmlItems : tally.binaryItems);
            }
            rows.push_back(std::move(r));
        }
        // External items inside the folder are counted where the walk
        // finds them; the others are named, never read.
        for (const ProjectItem &item : project->items) {
            const std::string path = externalItemPath(item);
            if (path.empty())
                continue;
            const std::optional<std::string> inside = insideWalk(folder, path);
            // A path that resolves back to this same file is reported, not skipped, so it is not
            // taken as counted somewhere else.
            if (inside && *inside != file.relativePath)
                continue;
            ProjectFile r = row(file, file.relativePath + "/" + std::string(item.name().empty() ? path : item.name()));
            r.error = inside ? "External item names its own project: not counted"
                             : "External item outside the folder: not counted (" + path + ")";
            ++tally.outside;
            rows.push_back(std::move(r));
        }
        return rows;
    } catch (const std::bad_alloc &) {
        return unreadable("Out of memory");
    } catch (const std::exception &e) {
        return unreadable(e.what());
    }
}

} // namespace counting
