#pragma once
// A project read from XML or binary, written out item by item as the text
// format holds it, so that each item is counted by the very rule and
// structure pass that count text projects.
//
// What the formats store line by line comes out line by line: the source
// lines of methods, events, menu handlers, accessors, notes, properties,
// structures, enumerations, delegates and declares. What they store as
// values (a window's design, inspector metadata, menus, build steps, the
// manifest) is written as the text format writes those values; where the
// IDE that saved the file wrote its text in ways not known here, the item
// says its layout and metadata lines are estimated.

#include "core/xojo/ProjectItems.h"

#include <string>
#include <string_view>
#include <vector>

namespace counting {

struct RebuiltItem {
    // The item's file as the text format names it, from the project's
    // folder: "Windows/MainWindow.xojo_window".
    std::string path;
    // Its text, UTF-8, lines ending in LF.
    std::string text;
    // An item that cannot be read (encrypted): why. No text then.
    std::string error;
    // Layout and metadata lines were rebuilt by rules not confirmed for the
    // IDE version that saved the project.
    bool estimated = false;
};

// Every item the text format keeps in a file it counts (code, windows,
// menus, toolbars, reports, the manifest), in the project's order.
// manifestName names the manifest ("Project.xojo_project").
std::vector<RebuiltItem> rebuildItems(const ItemProject &project, std::string_view manifestName);

// A whole file in XML or binary format, told apart by its name: a project
// (.xojo_xml_project, .xojo_binary_project) as its manifest, named after the
// file, and its items; an external item (.xojo_xml_code, .xojo_binary_code)
// as its items alone. Fails with the reason when the bytes cannot be read.
Result<std::vector<RebuiltItem>> rebuildFile(std::string_view bytes, std::string_view fileName);
// The same for a file already read.
std::vector<RebuiltItem> rebuildFileItems(const ItemProject &project, std::string_view fileName);

// The name of a file without its extension ("Tools" for "Tools.xojo_code").
std::string fileStem(std::string_view name);

// An item the project keeps in a file of its own (an external item): the
// path the project gives for that file from the project's own folder, with
// '/' between names ("../Shared/Tools.xojo_binary_code"); "" for an item the
// project holds itself. Such items are not rebuilt: their files are counted
// where they lie.
std::string externalItemPath(const ProjectItem &item);

// The IDE versions whose text the rebuild writes line for line.
bool layoutRulesKnown(std::string_view savedBy);

} // namespace counting
