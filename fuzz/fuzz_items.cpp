// Fuzz target for the readers of Xojo's XML and binary project formats:
// any input is read and, when it reads, rebuilt as text and counted. A
// crash, a sanitizer finding or a run past the time limit is a finding;
// every reading must end with a project or a reason.

#include "core/xojo/LineCounter.h"
#include "core/xojo/ProjectItems.h"
#include "core/xojo/TextRebuild.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    for (const auto &read : {counting::readBinaryProject, counting::readXmlProject}) {
        const counting::Result<counting::ItemProject> project = read(bytes);
        if (!project) {
            if (project.reason().empty())
                std::abort(); // a failure must say why
            continue;
        }
        for (const counting::RebuiltItem &item : counting::rebuildItems(*project, "Fuzz.xojo_project"))
            (void)counting::countText(item.text);
    }
    return 0;
}
