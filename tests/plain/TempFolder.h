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
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(counting::systemPath(m_root), ec);
    }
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
    std::filesystem::path m_root;
};
