/*
 * Turns a parsed project's item records back into the IDE's text form, one RebuiltItem per written
 * item, with a manifest placed first. rebuildItems indexes the readable items by id and by
 * container into a Tree, which folderOf and buildSteps read. It picks a per-kind writer for each
 * item, and every writer builds its text through a Lines builder, with members and viewBehavior
 * shared between code and design items. The manifest text is filled in only after every item has
 * its final path, because it lists those paths. rebuildFile parses bytes first, and
 * rebuildFileItems drops the manifest for files not in the other project format.
 */
#include "core/xojo/TextRebuild.h"
#include "core/xojo/ProjectFiles.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace counting {

namespace {

// Parses a leading decimal integer, '-' allowed, so "12abc" gives 12. Empty text, text that starts
// with "&h" or a space, and values out of range all leave n at 0.
std::int64_t number(std::string_view v)
{
    std::int64_t n = 0;
    std::from_chars(v.data(), v.data() + v.size(), n);
    return n;
}

// The IDE's release year: "2023.011" and "2024r1.1" both start with it.
int releaseYear(std::string_view savedBy)
{
    int year = 0;
    // Reads at most the first four characters: "2024r1.1" gives 2024, "99" gives 99, and text that
    // does not start with a digit gives 0.
    std::from_chars(savedBy.data(), savedBy.data() + std::min<std::size_t>(savedBy.size(), 4), year);
    return year;
}

// Text written line by line.
class Lines {
public:
    void line(std::string_view indent, std::string_view content)
    {
        // Indent and content go on one line, and each call ends that line, so callers never write
        // newlines themselves.
        m_text += indent;
        m_text += content;
        m_text += '\n';
    }
    void blank() { m_text += '\n'; }
    // Moves the text out, so it is called once, after the last line is written.
    std::string take() { return std::move(m_text); }

private:
    std::string m_text;
};

// The encoding a group says its text is in; 0 (Mac Roman) when it does not.
std::int64_t encodingOf(const ItemRecord &r, std::int64_t fallback)
{
    // Without a TextEncoding child the caller's fallback is used. With one, its value is parsed by
    // number, so a non-numeric value gives 0.
    const ItemRecord *e = r.find("TextEncoding");
    return e ? number(e->value) : fallback;
}

// The lines of a source group (ItemSource, or an accessor that is one).
std::vector<std::string> sourceLines(const ItemRecord *source, std::int64_t fallback = 0)
{
    std::vector<std::string> lines;
    if (!source)
        return lines;
    // The encoding is read from the source group itself. An accessor passed as the group therefore
    // uses its own TextEncoding.
    const std::int64_t enc = encodingOf(*source, fallback);
    // Only SourceLine and NoteLine children count, in record order; any other child of the group
    // is ignored.
    for (const ItemRecord &r : source->records) {
        if (r.tag == "SourceLine" || r.tag == "NoteLine")
            lines.push_back(itemTextAsUtf8(r.value, enc));
    }
    return lines;
}

std::string flags(const ItemRecord &r)
{
    char buf[32];
    // Keeps the low 16 bits and prints them as uppercase hex without padding: ItemFlags "65537"
    // gives &h1, and a missing or non-numeric value gives &h0.
    std::snprintf(buf, sizeof buf, "&h%llX", static_cast<unsigned long long>(number(r.text("ItemFlags")) & 0xFFFF));
    return buf;
}

// A method-like body: its first and last lines at the member's indent, the
// lines between indented once more.
void body(Lines &out, const std::vector<std::string> &lines, std::string_view indent)
{
    // Example with indent "\t\t" and three lines: the first and third are written at "\t\t", and
    // the middle one at "\t\t" plus two spaces. A single line is written at the indent alone.
    const std::string inner = std::string(indent) + "  ";
    for (std::size_t i = 0; i < lines.size(); ++i)
        out.line(i == 0 || i + 1 == lines.size() ? indent : std::string_view(inner), lines[i]);
}

void note(Lines &out, const std::vector<std::string> &lines, std::string_view indent)
{
    // Unlike body, every line goes at the same indent, because notes and declarations have no
    // opening and closing line.
    for (const std::string &l : lines)
        out.line(indent, l);
}

// The members of a class, module or window, in their order.
void members(Lines &out, const std::vector<ItemRecord> &records)
{
    for (const ItemRecord &r : records) {
        // Leaf records are skipped, and a group whose tag is not handled below writes nothing.
        if (!r.group)
            continue;
        const std::string_view tag = r.tag;
        if (tag == "Method" || tag == "HookInstance" || tag == "MenuHandler") {
            // A HookInstance is written as an Event and a MenuHandler keeps its own word. Only a
            // Method line carries Flags.
            const std::string_view word = tag == "Method" ? "Method" : tag == "HookInstance" ? "Event" : "MenuHandler";
            out.line("\t", tag == "Method" ? "#tag Method, Flags = " + flags(r) : "#tag " + std::string(word));
            body(out, sourceLines(r.find("ItemSource")), "\t\t");
            out.line("\t", "#tag End" + std::string(word));
            // Methods, events, menu handlers and notes are followed by two blank lines; the other
            // members get one.
            out.blank();
            out.blank();
        } else if (tag == "Note") {
            out.line("\t", "#tag Note, Name = " + std::string(r.text("ItemName")));
            std::vector<std::string> lines = sourceLines(r.find("ItemSource"));
            // A note's lines may sit directly in the note group rather than in an ItemSource, so
            // the group itself is read when the source gives none.
            if (lines.empty())
                lines = sourceLines(&r);
            note(out, lines, "\t\t");
            out.line("\t", "#tag EndNote");
            out.blank();
            out.blank();
        } else if (tag == "Property") {
            std::vector<std::string> lines = sourceLines(r.find("ItemSource"));
            std::string declaration = std::string(r.text("ItemDeclaration"));
            // The first source line is the declaration. It is removed even when ItemDeclaration is
            // set and used instead, so the remaining lines are only the property's note.
            if (!lines.empty()) {
                if (declaration.empty())
                    declaration = lines.front();
                lines.erase(lines.begin());
            }
            // Trailing lines made only of spaces and tabs are dropped. A property whose source is
            // all blank therefore gets no note block.
            while (!lines.empty() && lines.back().find_first_not_of(" \t") == std::string::npos)
                lines.pop_back();
            // An accessor with nothing between its first and last line is
            // one the property does not have (a read-only property keeps an
            // empty setter).
            const auto accessor = [&r](std::string_view word) -> const ItemRecord * {
                const ItemRecord *a = r.find(word);
                if (!a)
                    return nullptr;
                const std::vector<std::string> lines = sourceLines(a);
                // Only lines strictly between the first and the last are checked. Two lines never
                // count, and {"Get", "", "End Get"} returns null.
                for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
                    if (lines[i].find_first_not_of(" \t") != std::string::npos)
                        return a;
                }
                return nullptr;
            };
            const ItemRecord *getter = accessor("GetAccessor");
            const ItemRecord *setter = accessor("SetAccessor");
            // A property is written as computed when at least one accessor has a non-blank body
            // line.
            const bool computed = getter || setter;
            out.line("\t", std::string(computed ? "#tag ComputedProperty" : "#tag Property") + ", Flags = " + flags(r));
            if (!lines.empty()) {
                out.line("\t\t", "#tag Note");
                note(out, lines, "\t\t\t");
                out.line("\t\t", "#tag EndNote");
            }
            if (getter) {
                out.line("\t\t", "#tag Getter");
                body(out, sourceLines(getter), "\t\t\t");
                out.line("\t\t", "#tag EndGetter");
            }
            if (setter) {
                out.line("\t\t", "#tag Setter");
                body(out, sourceLines(setter), "\t\t\t");
                out.line("\t\t", "#tag EndSetter");
            }
            // The declaration is written after any note and accessors, even when it is empty.
            out.line("\t\t", declaration);
            out.line("\t", computed ? "#tag EndComputedProperty" : "#tag EndProperty");
            out.blank();
        } else if (tag == "DelegateDeclaration" || tag == "ExternalMethod") {
            out.line("\t", "#tag " + std::string(tag) + ", Flags = " + flags(r));
            note(out, sourceLines(r.find("ItemSource")), "\t\t");
            out.line("\t", "#tag End" + std::string(tag));
            out.blank();
        } else if (tag == "Hook") {
            out.line("\t", "#tag Hook, Flags = " + flags(r));
            // Example: name "Opened", params "x As Integer" and result "Boolean" give "Event
            // Opened(x As Integer) As Boolean"; an empty result leaves out the As part.
            std::string declaration = "Event " + std::string(r.text("ItemName")) + "(" + std::string(r.text("ItemParams")) + ")";
            if (const std::string_view result = r.text("ItemResult"); !result.empty())
                declaration += " As " + std::string(result);
            out.line("\t\t", declaration);
            out.line("\t", "#tag EndHook");
            out.blank();
        } else if (tag == "Structure" || tag == "Enumeration") {
            const std::string word = tag == "Structure" ? "Structure" : "Enum";
            out.line("\t", "#tag " + word + ", Name = " + std::string(r.text("ItemName")) + ", Flags = " + flags(r));
            note(out, sourceLines(r.find("ItemSource")), "\t\t");
            out.line("\t", "#tag End" + word);
            out.blank();
        } else if (tag == "Constant") {
            out.line("\t", "#tag Constant, Name = " + std::string(r.text("ItemName")) + ", Flags = " + flags(r));
            // Only ConstantInstance children are written, as one line each naming their platform;
            // other children of the constant are ignored.
            for (const ItemRecord &i : r.records) {
                if (i.tag == "ConstantInstance")
                    out.line("\t\t", "#Tag Instance, Platform = " + std::string(i.text("ItemPlatform")));
            }
            out.line("\t", "#tag EndConstant");
            out.blank();
        }
    }
}

// A value in quotes, as one line: line breaks are written \n and \r.
std::string quoted(std::string_view v)
{
    // Example: say "hi" becomes "say ""hi""". A line feed becomes the two characters \n, so the
    // value always stays on one line.
    std::string out = "\"";
    for (const char c : v) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
        // Placed after the append, so a quote character is written twice.
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

void viewBehavior(Lines &out, const ProjectItem &item)
{
    // Items without a ViewBehavior group write nothing here.
    const ItemRecord *behavior = item.find("ViewBehavior");
    if (!behavior)
        return;
    out.line("", "#tag ViewBehavior");
    for (const ItemRecord &p : behavior->records) {
        if (p.tag != "ViewProperty")
            continue;
        out.line("\t", "#tag ViewProperty");
        out.line("\t\t", "Name=\"" + std::string(p.text("ObjName")) + "\"");
        // Only the exact value "1" gives true; any other value, empty included, gives false.
        out.line("\t\t", std::string("Visible=") + (p.text("Visible") == "1" ? "true" : "false"));
        out.line("\t\t", "Group=\"" + std::string(p.text("PropertyGroup")) + "\"");
        out.line("\t\t", "InitialValue=\"" + std::string(p.text("PropertyValue")) + "\"");
        out.line("\t\t", "Type=\"" + std::string(p.text("ItemType")) + "\"");
        out.line("\t\t", "EditorType=\"" + std::string(p.text("EditorType")) + "\"");
        if (const ItemRecord *values = p.find("Enumeration")) {
            out.line("\t\t", "#tag EnumValues");
            for (const ItemRecord &v : values->records)
                out.line("\t\t\t", quoted(v.value));
            out.line("\t\t", "#tag EndEnumValues");
        }
        out.line("\t", "#tag EndViewProperty");
    }
    out.line("", "#tag EndViewBehavior");
}

std::string ownerWord(const ProjectItem &item)
{
    // Checked first, so IsInterface wins over IsClass. Any type other than Module is a Class, so a
    // WebSession gives Class, and only a Module with neither flag gives Module.
    if (item.text("IsInterface") == "1")
        return "Interface";
    if (item.text("IsClass") == "1" || item.type != "Module")
        return "Class";
    return "Module";
}

std::string codeItem(const ProjectItem &item)
{
    Lines out;
    const std::string word = ownerWord(item);
    out.line("", "#tag " + word);
    out.line("", "Protected " + word + " " + std::string(item.name()));
    // Inherits and Implements lines appear only when their text is non-empty. Interfaces is
    // written as stored.
    if (const std::string_view super = item.text("Superclass"); !super.empty())
        out.line("", "Inherits " + std::string(super));
    if (const std::string_view interfaces = item.text("Interfaces"); !interfaces.empty())
        out.line("", "Implements " + std::string(interfaces));
    members(out, item.records);
    // The blank line separates the members from the view behavior block and the closing lines.
    out.blank();
    viewBehavior(out, item);
    out.line("", "End " + word);
    out.line("", "#tag End" + word);
    return out.take();
}

// A value as a design line writes it: text quoted, numbers and the rest as
// they are.
std::string designValue(const ItemRecord &p)
{
    const std::string_view v = p.value;
    // Design values with no TextEncoding are read as UTF-8.
    const std::int64_t encoding = encodingOf(p, kUtf8Encoding);
    // Quoted when the record has a TextEncoding, or when the value holds a character other than
    // digits, '-' and '.', unless it is True, False or starts with '&'. "12.5", "True" and
    // "&hFF00" stay bare, "Hello" is quoted, and an empty value stays empty.
    if (p.find("TextEncoding") || (!v.empty() && v.find_first_not_of("-0123456789.") != std::string_view::npos
                                   && v != "True" && v != "False" && v[0] != '&'))
        return quoted(itemTextAsUtf8(v, encoding));
    return std::string(v);
}

void designProperty(Lines &out, std::string_view indent, std::string_view name, const std::string &value)
{
    std::string n(name);
    // Names shorter than 16 characters are padded with spaces: "Width" gets eleven spaces before
    // "=   ". Longer names are written as they are.
    if (n.size() < 16)
        n.resize(16, ' ');
    out.line(indent, n + "=   " + value);
}

void designProperties(Lines &out, const std::vector<ItemRecord> &records, std::string_view indent, bool window)
{
    for (const ItemRecord &p : records) {
        // The window flag separates the item's own properties from a control's: Compatibility is
        // written and Index skipped only for the window.
        if (p.tag == "Compatibility" && window) {
            designProperty(out, indent, "Compatibility", quoted(p.value));
        } else if (p.tag == "PropertyVal") {
            // Name and Super are skipped because the Begin line already carries them.
            if (p.name == "Name" || p.name == "Super" || (window && p.name == "Index"))
                continue;
            if (p.name == "AutoLayout") {
                // The AutoLayout value itself is not written. Instead there is one line per
                // HighLevelConstraint among the same records, named by HLCName, so no constraints
                // gives no line and several give several.
                for (const ItemRecord &c : records) {
                    if (c.tag == "HighLevelConstraint")
                        designProperty(out, indent, "AutoLayout", std::string(c.text("HLCName")));
                }
                continue;
            }
            designProperty(out, indent, p.name, designValue(p));
        } else if (p.tag == "devT") {
            out.line(indent, "Device = " + p.value);
        } else if (p.tag == "orie") {
            out.line(indent, "Orientation = " + p.value);
        } else if (p.tag == "Locked") {
            // Any value other than "0" gives True.
            designProperty(out, indent, "LockedInPosition", p.value == "0" ? "False" : "True");
        }
    }
}

std::string controlName(const ItemRecord &control)
{
    // The first Name property wins, and ItemName is used only when there is none.
    for (const ItemRecord &p : control.records) {
        if (p.tag == "PropertyVal" && p.name == "Name")
            return p.value;
    }
    return std::string(control.text("ItemName"));
}

// The tag a design item's text opens with.
std::string designTag(const ProjectItem &item)
{
    // Only these four types change; every other type is used as its own tag.
    if (item.type == "WebView")
        return "WebPage";
    if (item.type == "WebContainer")
        return "WebContainerControl";
    if (item.type == "iOSContainer")
        return "IOSContainerControl";
    if (item.type == "IOSScreen")
        return "IOSView";
    return item.type;
}

std::string designItem(const ProjectItem &item)
{
    Lines out;
    const std::string tag = designTag(item);
    out.line("", "#tag " + tag);
    std::string super(item.text("Superclass"));
    // Without a superclass the item's own type opens the Begin line.
    if (super.empty())
        super = item.type;
    out.line("", "Begin " + super + " " + std::string(item.name()));
    designProperties(out, item.records, "   ", true);
    // Collected in record order, because a control's ControlIndex counts among ControlBehavior
    // records only: index 1 means the second one.
    std::vector<const ItemRecord *> behaviors;
    for (const ItemRecord &r : item.records) {
        if (r.tag == "ControlBehavior")
            behaviors.push_back(&r);
    }
    std::vector<std::pair<std::string, const ItemRecord *>> events;
    std::unordered_set<const ItemRecord *> shown;
    for (const ItemRecord &c : item.records) {
        // Only these four tags are controls; any other record is left to designProperties or
        // members.
        if (c.tag != "Control" && c.tag != "DesktopSegmentedButton" && c.tag != "SegmentedButton"
            && c.tag != "SegmentedControl")
            continue;
        const std::string name = controlName(c);
        std::string cls(c.text("ControlClass"));
        // Without a ControlClass the record's tag is used as the class.
        out.line("   ", "Begin " + (cls.empty() ? c.tag : cls) + " " + name);
        designProperties(out, c.records, "      ", false);
        out.line("   ", "End");
        const std::int64_t index = number(c.text("ControlIndex"));
        // Negative or too-large indexes give no events. The shown set lists a behavior once, under
        // the first control that points at it.
        if (index >= 0 && static_cast<std::size_t>(index) < behaviors.size() && shown.insert(behaviors[index]).second)
            events.emplace_back(name, behaviors[index]);
    }
    out.line("", "End");
    out.line("", "#tag End" + tag);
    out.blank();
    out.line("", "#tag WindowCode");
    // The window's own code comes from the item's top-level records, written by the same members
    // writer as code items.
    members(out, item.records);
    out.line("", "#tag EndWindowCode");
    out.blank();
    for (const auto &[name, behavior] : events) {
        // A behavior is written only when it has at least one HookInstance, so controls without
        // event handlers get no Events block.
        bool any = false;
        for (const ItemRecord &r : behavior->records)
            any = any || r.tag == "HookInstance";
        if (!any)
            continue;
        out.line("", "#tag Events " + name);
        members(out, behavior->records);
        out.line("", "#tag EndEvents");
    }
    viewBehavior(out, item);
    return out.take();
}

// Recursive: a menu item's children are written inside it, indented three spaces more per level.
void menuItems(Lines &out, const std::vector<ItemRecord> &records, std::string indent)
{
    for (const ItemRecord &m : records) {
        if (m.tag != "MenuItem")
            continue;
        std::string cls(m.text("Superclass"));
        if (cls.empty())
            cls = "MenuItem";
        out.line(indent, "Begin " + cls + " " + std::string(m.text("ItemName")));
        const std::string inner = indent + "   ";
        out.line(inner, "SpecialMenu = " + std::string(m.text("ItemSpecialMenu")));
        out.line(inner, "Index = " + std::string(m.text("ItemIndex")));
        // The text is converted with the item's TextEncoding, or read as UTF-8 when there is none,
        // then quoted.
        out.line(inner, "Text = " + quoted(itemTextAsUtf8(m.text("ItemText"), encodingOf(m, kUtf8Encoding))));
        // When a shortcut exists it is written twice, under both property names, with the same
        // quoted key.
        if (const std::string_view key = m.text("ItemShortcut"); !key.empty()) {
            out.line(inner, "ShortcutKey = " + quoted(key));
            out.line(inner, "Shortcut = " + quoted(key));
        }
        for (const auto &[code, word] : {std::pair<std::string_view, std::string_view>{"MiMk", "MenuModifier"},
                                         {"MiAM", "AltMenuModifier"}, {"Mopt", "MacOptionKey"}, {"MiAK", "PCAltKey"}}) {
            // A modifier line is written only when its record exists and is not "0"; otherwise the
            // property is left out.
            if (const ItemRecord *flag = m.find(code); flag && flag->value != "0")
                out.line(inner, std::string(word) + " = True");
        }
        // Both properties come from maEn, and any value other than "0", an empty one included,
        // gives True.
        out.line(inner, "AutoEnabled = " + std::string(m.text("maEn") == "0" ? "False" : "True"));
        out.line(inner, "AutoEnable = " + std::string(m.text("maEn") == "0" ? "False" : "True"));
        out.line(inner, "Visible = " + std::string(m.text("mVis") == "0" ? "False" : "True"));
        menuItems(out, m.records, inner);
        out.line(indent, "End");
    }
}

std::string menuItem(const ProjectItem &item)
{
    Lines out;
    out.line("", "#tag Menu");
    out.line("", "Begin Menu " + std::string(item.name()));
    menuItems(out, item.records, "   ");
    out.line("", "End");
    out.line("", "#tag EndMenu");
    return out.take();
}

std::string toolbarItem(const ProjectItem &item)
{
    Lines out;
    out.line("", "#tag Toolbar");
    // The item's type, Toolbar or DesktopToolbar, opens the block.
    out.line("", "Begin " + std::string(item.type) + " " + std::string(item.name()));
    for (const ItemRecord &t : item.records) {
        if (t.tag != "ToolItem")
            continue;
        std::string cls(t.text("Superclass"));
        out.line("   ", "Begin " + (cls.empty() ? std::string("ToolItem") : cls) + " " + std::string(t.text("ItemName")));
        for (const ItemRecord &v : t.records) {
            // Every other leaf record of a tool item is written bare as "tag = value", without
            // quoting or conversion.
            if (!v.group && v.tag != "Superclass" && v.tag != "ItemName" && v.tag != "ItemFlags")
                out.line("      ", v.tag + " = " + v.value);
        }
        out.line("   ", "End");
    }
    out.line("", "End");
    out.line("", "#tag EndToolbar");
    return out.take();
}

// Holds a reference to the project, so it must not outlive it. Encrypted items are in neither map.
struct Tree {
    const ItemProject &project;
    std::unordered_map<std::int64_t, const ProjectItem *> byId;
    // Items keyed by their container id, in project order; top-level items are under their
    // container value, which folderOf treats as 0.
    std::unordered_map<std::int64_t, std::vector<const ProjectItem *>> children;
};

std::string buildSteps(const Tree &tree, const ProjectItem &automation)
{
    Lines out;
    out.line("", "#tag BuildAutomation");
    // "2023.011" gives 2023, so no DeveloperID line; any release from 2024 on writes one.
    const bool signId = releaseYear(tree.project.savedBy) >= 2024;
    const auto it = tree.children.find(automation.id);
    if (it != tree.children.end()) {
        // Two levels: the automation's children are step lists, and each list's children are its
        // steps.
        for (const ProjectItem *list : it->second) {
            out.line("\t\t\t", "Begin BuildStepList " + std::string(list->name()));
            const auto steps = tree.children.find(list->id);
            if (steps != tree.children.end()) {
                for (const ProjectItem *step : steps->second) {
                    const std::string_view t = step->type;
                    // Any type not named here, ExternalScriptStep included, is written as
                    // ExternalIDEScriptStep.
                    const std::string kind = t == "BuildProjectStep" ? "BuildProjectStep"
                        : t == "SignProjectScriptStep"              ? "SignProjectStep"
                        : t == "CopyFilesStep"                      ? "CopyFilesBuildStep"
                        : t == "IDEScriptStep"                      ? "IDEScriptBuildStep"
                                                                    : "ExternalIDEScriptStep";
                    out.line("\t\t\t\t", "Begin " + kind + " " + std::string(step->name()));
                    if (t == "SignProjectScriptStep" && signId)
                        out.line("\t\t\t\t\t", "DeveloperID=");
                    if (t == "CopyFilesStep") {
                        out.line("\t\t\t\t\t", "AppliesTo = " + std::string(step->text("StepAppliesTo")));
                        out.line("\t\t\t\t\t", "Architecture = " + std::string(step->text("CopyFileStepArch")));
                        out.line("\t\t\t\t\t", "Target = " + std::string(step->text("Targ")));
                        out.line("\t\t\t\t\t", "Destination = " + std::string(step->text("DstR")));
                        out.line("\t\t\t\t\t", "Subdirectory = " + std::string(step->text("Dest")));
                    }
                    // Both copy and external script steps list their file references as FolderItem
                    // lines.
                    if (t == "CopyFilesStep" || t == "ExternalScriptStep") {
                        for (const ItemRecord &a : step->records) {
                            if (a.tag == "alis" || a.tag == "FileAlias")
                                out.line("\t\t\t\t\t", "FolderItem = " + a.value);
                        }
                    }
                    if (t == "IDEScriptStep") {
                        for (const ItemRecord &s : step->records) {
                            if (s.tag == "SCtx" || s.tag == "ScriptText") {
                                std::string_view script = s.value;
                                // Each CR or LF ends a line: "a\nb" gives a then b. A trailing
                                // newline empties the view, so the loop ends without an extra
                                // blank line.
                                while (!script.empty()) {
                                    const std::size_t end = script.find_first_of("\r\n");
                                    out.line("\t\t\t\t\t\t", script.substr(0, end));
                                    if (end == std::string_view::npos)
                                        break;
                                    script.remove_prefix(end + 1);
                                }
                            }
                        }
                    }
                    out.line("\t\t\t\t", "End");
                }
            }
            out.line("\t\t\t", "End");
        }
    }
    out.line("", "#tag EndBuildAutomation");
    return out.take();
}

// None items are not written at all; Folder items only appear in the manifest.
enum class Kind { None, Code, Design, Menu, Toolbar, Report, Build, Folder };

Kind kindOf(const ProjectItem &item)
{
    const std::string_view t = item.type;
    // IOSLayout counts as code, though rebuildItems marks it estimated.
    if (t == "Module" || t == "WebSession" || t == "Worker" || t == "NotificationCenter" || t == "IOSLayout")
        return Kind::Code;
    if (t == "Window" || t == "DesktopWindow" || t == "WebView" || t == "WebContainer" || t == "MobileScreen"
        || t == "MobileContainer" || t == "IOSScreen" || t == "iOSContainer" || t == "IOSLaunchScreen")
        return Kind::Design;
    if (t == "Report")
        return Kind::Report;
    if (t == "Menu")
        return Kind::Menu;
    if (t == "Toolbar" || t == "DesktopToolbar")
        return Kind::Toolbar;
    if (t == "BuildAutomation")
        return Kind::Build;
    if (t == "Folder")
        return Kind::Folder;
    return Kind::None;
}

std::string extensionOf(const ProjectItem &item, Kind kind)
{
    switch (kind) {
    case Kind::Design:
        // Only desktop and web windows and containers get .xojo_window; the mobile and iOS design
        // kinds are written as .xojo_code.
        return (item.type == "Window" || item.type == "DesktopWindow" || item.type == "WebView"
                || item.type == "WebContainer")
            ? ".xojo_window"
            : ".xojo_code";
    case Kind::Report: return ".xojo_report";
    case Kind::Menu: return ".xojo_menu";
    case Kind::Toolbar: return ".xojo_toolbar";
    // Code, build and any other kind get .xojo_code.
    default: return ".xojo_code";
    }
}

// A name as a file's or folder's name: no separators, never "." or "..".
std::string fileName(std::string_view name)
{
    std::string out;
    for (const char c : name)
        out += (c == '/' || c == '\\' || c == '\0' || c == '\n' || c == '\r') ? '_' : c;
    // An empty name becomes "_", "." becomes "_." and ".." becomes "_..".
    if (out.empty() || out == "." || out == "..")
        out = "_" + out;
    return out;
}

// The folders an item lies in: its folders and modules, outermost first.
std::string folderOf(const Tree &tree, const ProjectItem &item)
{
    // Walks container links upward, prepending each name, so an item in folder B inside folder A
    // gives "A/B/". The result is empty or ends with a slash.
    std::string path;
    std::unordered_set<std::int64_t> seen{item.id};
    std::int64_t at = item.container();
    // Stops at container 0, at an id missing from byId, encrypted containers included, or at an id
    // already seen, so a loop of containers cannot run forever.
    while (at != 0 && seen.insert(at).second) {
        const auto it = tree.byId.find(at);
        if (it == tree.byId.end())
            break;
        path = fileName(it->second->name()) + "/" + path;
        at = it->second->container();
    }
    return path;
}

std::string manifestWord(const ProjectItem &item, Kind kind)
{
    switch (kind) {
    case Kind::Code:
        // Modules are listed as Module, Class or Interface, the same word their text opens with;
        // other code types use their type.
        if (item.type == "Module")
            return ownerWord(item);
        return item.type;
    case Kind::Build: return "BuildSteps";
    default: return item.type;
    }
}

std::string hexId(std::int64_t id)
{
    char buf[32];
    // Only the low 32 bits are kept, printed as 16 zero-padded hex digits: 255 gives
    // &h00000000000000FF and -1 gives &h00000000FFFFFFFF.
    std::snprintf(buf, sizeof buf, "&h%016llX", static_cast<unsigned long long>(static_cast<std::uint32_t>(id)));
    return buf;
}

std::string manifest(const Tree &tree, const std::vector<std::pair<const ProjectItem *, std::string>> &listed)
{
    Lines out;
    const ProjectItem *project = nullptr;
    for (const ProjectItem &item : tree.project.items) {
        // If several items have type Project, the last one is used.
        if (item.type == "Project")
            project = &item;
    }
    out.line("", "Type=Desktop");
    out.line("", "RBProjectVersion=" + tree.project.savedBy);
    out.line("", "MinIDEVersion=");
    out.line("", "OrigIDEVersion=");
    // One line per listed item or folder, in listing order: word=name;path;id;container;false.
    for (const auto &[item, path] : listed) {
        out.line("", manifestWord(*item, kindOf(*item)) + "=" + std::string(item->name()) + ";" + path + ";"
                     + hexId(item->id) + ";" + hexId(item->container()) + ";false");
    }
    if (project) {
        static const std::unordered_set<std::string_view> notListed{
            "ProjectSavedInVers", "IDEVersion", "ProjectType", "DefaultViewID", "CurrentLanguage", "Icon",
            "TextEncoding", "WebApp", "TVew"};
        for (const ItemRecord &r : project->records) {
            // Every leaf record of the project item is copied as tag=value, except those in
            // notListed.
            if (!r.group && !notListed.contains(r.tag))
                out.line("", r.tag + "=" + r.value);
        }
        out.line("", "AppIcon=");
    }
    return out.take();
}

} // namespace

bool layoutRulesKnown(std::string_view savedBy)
{
    // The releases whose text was compared line for line with their own.
    const int year = releaseYear(savedBy);
    // Only releases 2023 and 2024; any other year, 0 included, counts as unknown.
    return year == 2023 || year == 2024;
}

std::vector<RebuiltItem> rebuildItems(const ItemProject &project, std::string_view manifestName)
{
    Tree tree{project, {}, {}};
    // Encrypted items are left out, so they are never parents, and folderOf stops at them.
    for (const ProjectItem &item : project.items) {
        if (item.encrypted)
            continue;
        tree.byId.emplace(item.id, &item);
        tree.children[item.container()].push_back(&item);
    }
    const bool estimated = !layoutRulesKnown(project.savedBy);
    std::vector<RebuiltItem> out;
    std::vector<std::pair<const ProjectItem *, std::string>> listed;
    std::unordered_set<std::string> paths;
    RebuiltItem manifestItem;
    manifestItem.path = std::string(manifestName);
    manifestItem.estimated = true;
    // The manifest entry goes first so it stays at index 0. Its text is written only after every
    // item's path is known.
    out.push_back(std::move(manifestItem));
    for (const ProjectItem &item : project.items) {
        if (item.encrypted) {
            RebuiltItem e;
            // Encrypted items get a placeholder path built from the low 32 bits of their id, an
            // error, and no text. They are not listed in the manifest.
            e.path = "Encrypted item " + std::to_string(static_cast<std::uint32_t>(item.id)) + ".xojo_code";
            e.error = "Encrypted: its code cannot be read";
            out.push_back(std::move(e));
            continue;
        }
        const Kind kind = kindOf(item);
        // External items keep their own file, so they are not rebuilt here.
        if (kind == Kind::None || !externalItemPath(item).empty())
            continue;
        std::string path = folderOf(tree, item) + fileName(item.name());
        if (kind == Kind::Folder) {
            // A folder is listed in the manifest under its path, which has no extension, but it
            // produces no file.
            listed.emplace_back(&item, path);
            continue;
        }
        path += extensionOf(item, kind);
        // Two items of one name in one folder: the text format could not
        // hold both under it; the second is told apart.
        for (int n = 2; !paths.insert(path).second; ++n)
            path = folderOf(tree, item) + fileName(item.name()) + " " + std::to_string(n) + extensionOf(item, kind);
        listed.emplace_back(&item, path);
        RebuiltItem r;
        r.path = path;
        // IOSLayout is always marked estimated. Other non-code items are marked only when the
        // release's layout rules are unknown.
        r.estimated = (estimated && kind != Kind::Code) || item.type == "IOSLayout";
        switch (kind) {
        case Kind::Code: r.text = codeItem(item); break;
        case Kind::Design:
        // Reports are written by the same writer as windows.
        case Kind::Report: r.text = designItem(item); break;
        case Kind::Menu: r.text = menuItem(item); break;
        case Kind::Toolbar: r.text = toolbarItem(item); break;
        case Kind::Build: r.text = buildSteps(tree, item); break;
        default: break;
        }
        out.push_back(std::move(r));
    }
    // Filled in last because the manifest lists the final, de-duplicated paths.
    out.front().text = manifest(tree, listed);
    return out;
}

std::string fileStem(std::string_view name)
{
    // Only the last extension is removed: "a.b.c" gives "a.b". A leading dot is kept, so ".hidden"
    // stays as it is.
    const std::size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

Result<std::vector<RebuiltItem>> rebuildFile(std::string_view bytes, std::string_view fileName)
{
    const Result<ItemProject> project = readItemProject(bytes);
    // A parse failure is passed on with its reason, and nothing is rebuilt.
    if (!project)
        return Result<std::vector<RebuiltItem>>::failure(project.reason());
    return rebuildFileItems(*project, fileName);
}

std::vector<RebuiltItem> rebuildFileItems(const ItemProject &project, std::string_view fileName)
{
    // The manifest is named after the file: "Tools.xojo_binary_project" gives
    // "Tools.xojo_project".
    std::vector<RebuiltItem> items = rebuildItems(project, fileStem(fileName) + ".xojo_project");
    // An external item has no manifest of its own.
    if (!isOtherFormatProjectName(fileName) && !items.empty())
        items.erase(items.begin());
    return items;
}

std::string externalItemPath(const ProjectItem &item)
{
    // PartialPath is preferred, and FullPath is used only when it is empty.
    std::string path(item.text("PartialPath"));
    if (path.empty())
        path = item.text("FullPath");
    // Backslashes become slashes so the last component can be found the same way for both kinds of
    // path.
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
    // Pictures, sounds and other files the project refers to are not items.
    if (item.type != "ExternalCode" && !isProjectFileName(name) && !isOtherFormatFileName(name))
        return {};
    return path;
}

} // namespace counting
