#pragma once
// Test seams for failures that cannot be provoked reliably on a real disk
// (tests may run as root, where permissions stop nothing). Production code
// never installs a hook; each hook returns a non-empty error message to make
// the operation fail with that message.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace counting {

struct FaultHooks {
    // Opening a file for counting.
    std::function<std::string(const std::filesystem::path &)> openFile;
    // Reading from a file; the second argument is the offset of the read.
    std::function<std::string(const std::filesystem::path &, std::int64_t)> readFile;
    // Listing a folder during discovery.
    std::function<std::string(const std::filesystem::path &)> listFolder;
};

FaultHooks &faultHooks();

// Installs a set of hooks for the lifetime of the object, then removes them.
template <class Hooks, Hooks &(*Installed)()>
class ScopedHooks {
public:
    explicit ScopedHooks(Hooks hooks) { Installed() = std::move(hooks); }
    ~ScopedHooks() { Installed() = {}; }
    ScopedHooks(const ScopedHooks &) = delete;
    ScopedHooks &operator=(const ScopedHooks &) = delete;
};

using ScopedFaults = ScopedHooks<FaultHooks, &faultHooks>;

} // namespace counting
