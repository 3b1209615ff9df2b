#pragma once
// A Xojo project kept in one file, XML (.xojo_xml_project, .xojo_xml_code)
// or binary (.xojo_binary_project, .xojo_binary_code), read into its items.
//
// Both formats hold the same model: one block per item (a class, module,
// window, menu, folder, ...) whose records are values or groups of records.
// The binary format's four-letter tags are given the XML format's names, so
// everything after reading sees one vocabulary: a method is a "Method"
// group whose "ItemSource" holds one "SourceLine" per line of the editor.
//
// Reading never trusts the file: every length is checked against what is
// left, nesting is bounded, an XML document type (and so any entity of its
// own) is refused, and every failure comes back as a reason.

#include "core/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace counting {

struct ItemRecord {
    std::string tag;   // the XML element's name
    std::string name;  // the Name of a PropertyVal
    std::string value; // its bytes; numbers in decimal
    std::vector<ItemRecord> records;
    bool group = false;

    // The first record of this group with the tag, or null.
    const ItemRecord *find(std::string_view wanted) const;
    // The value of that record, or "".
    std::string_view text(std::string_view wanted) const;
};

struct ProjectItem {
    std::string type; // the XML block type: Module, Window, Menu, Folder, ...
    std::int64_t id = 0;
    // The item's body is encrypted: only its type and id are known.
    bool encrypted = false;
    std::vector<ItemRecord> records;

    const ItemRecord *find(std::string_view wanted) const;
    std::string_view text(std::string_view wanted) const;
    std::string_view name() const { return text("ObjName"); }
    std::int64_t container() const;
};

enum class ItemFormat : std::uint8_t { Xml, Binary };

struct ItemProject {
    ItemFormat format = ItemFormat::Binary;
    // The IDE version that saved it ("2023.011", "2024r1.1"), when it says.
    std::string savedBy;
    std::vector<ProjectItem> items;
};

// Nesting of groups (or XML elements) beyond this is refused.
inline constexpr int kMaxItemDepth = 64;

// Reads either format, told apart by their first bytes.
Result<ItemProject> readItemProject(std::string_view bytes);
Result<ItemProject> readBinaryProject(std::string_view bytes);
Result<ItemProject> readXmlProject(std::string_view bytes);

// Text in the encoding a record names (Xojo's encoding numbers: UTF-8 is
// 0x08000100; none, as before 2005, is Mac Roman) as UTF-8.
std::string itemTextAsUtf8(std::string_view bytes, std::int64_t encoding);
inline constexpr std::int64_t kUtf8Encoding = 0x08000100;

} // namespace counting
