#pragma once
// A folder of its own for one test, removed afterwards; files are made
// through the core's own name-to-path conversion, so the same test makes
// the same names on every system.

#include "core/walk/NativeFiles.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

class TempFolder {
public:
    TempFolder()
    {
        static std::atomic<int> serial{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        m_root = std::filesystem::temp_directory_path()
            / ("tallywick-plain-" + std::to_string(stamp) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(m_root);
    }
    ~TempFolder() { removeTree(counting::systemPath(m_root)); }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::filesystem::path &root() const { return m_root; }
    // relative: '/' separators, UTF-8.
    std::filesystem::path path(std::string_view relative) const { return m_root / counting::pathFromName(relative); }

    std::filesystem::path write(std::string_view relative, std::string_view bytes) const
    {
        const std::filesystem::path p = path(relative);
        std::filesystem::create_directories(counting::systemPath(p.parent_path()));
        std::ofstream out(counting::systemPath(p), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }

private:
    // Removes what it can, one entry at a time, and gives up on an entry
    // it cannot remove rather than retrying: the tree may lie past the
    // classic path limit.
    static void removeTree(const std::filesystem::path &folder)
    {
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeEc;
            if (it->is_directory(typeEc) && !it->is_symlink(typeEc))
                removeTree(it->path());
            else
                std::filesystem::remove(it->path(), typeEc);
        }
        std::filesystem::remove(folder, ec);
    }

    std::filesystem::path m_root;
};
