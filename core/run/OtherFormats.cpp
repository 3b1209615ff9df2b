#include "core/run/OtherFormats.h"

#include "core/walk/NativeFiles.h"
#include "core/walk/WholeFile.h"
#include "core/xojo/ProjectFiles.h"
#include "core/xojo/TextRebuild.h"

#include <memory>
#include <new>

namespace counting {

namespace {

bool isXml(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && name.size() - dot > 8 && (name[dot + 6] == 'x' || name[dot + 6] == 'X');
}

std::string stem(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

ProjectFile row(const ProjectFile &file, const std::string &relative)
{
    ProjectFile r;
    r.path = file.path;
    r.relativePath = relative;
    const std::size_t slash = relative.rfind('/');
    r.name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    return r;
}

} // namespace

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
        std::vector<RebuiltItem> items = rebuildItems(*project, stem(file.name) + ".xojo_project");
        // The folder the file lies in, from the folder walked.
        const std::size_t slash = file.relativePath.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : file.relativePath.substr(0, slash + 1);
        for (RebuiltItem &item : items) {
            if (!wholeProject && item.path.ends_with(".xojo_project"))
                continue; // an external item has no manifest of its own
            // A project's items lie under its name; an external item takes
            // the place of its file.
            const std::string relative = wholeProject ? file.relativePath + "/" + item.path
                                                      : folder + stem(file.name) + item.path.substr(item.path.rfind('.'));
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
        return rows;
    } catch (const std::bad_alloc &) {
        return unreadable("Out of memory");
    } catch (const std::exception &e) {
        return unreadable(e.what());
    }
}

} // namespace counting
