// The structure pass in memory, one thread: what each level of detail adds
// to the plain count over the same bytes. Prints figures; asserts nothing.
//
//   tallywick_structure_bench FOLDER [PASSES [LEVEL]]
//
// Every regular file under FOLDER is read once; each pass then counts every
// file as the runs do (plain, then with categories, members, copies and
// changes), and the best pass of each is printed with its ratio to plain.
// With LEVEL, only plain and that level run (for a profiler).

#include "core/xojo/LineCounter.h"
#include "core/xojo/Structure.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::string> readAll(const std::filesystem::path &folder)
{
    std::vector<std::filesystem::path> paths;
    for (const auto &e : std::filesystem::recursive_directory_iterator(folder)) {
        if (e.is_regular_file())
            paths.push_back(e.path());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> texts;
    for (const auto &p : paths) {
        std::ifstream in(p, std::ios::binary);
        texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return texts;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [PASSES [LEVEL]]\n", argv[0]);
        return 2;
    }
    const std::vector<std::string> texts = readAll(argv[1]);
    const int passes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    const std::string only = argc > 3 ? argv[3] : "";
    std::size_t bytes = 0;
    for (const auto &t : texts)
        bytes += t.size();

    using counting::StructureDetail;
    struct Level {
        const char *name;
        bool structure;
        StructureDetail detail;
        double best = 1e99;
        std::size_t members = 0;
    };
    Level levels[] = {
        {"plain", false, StructureDetail::Categories},
        {"categories", true, StructureDetail::Categories},
        {"members", true, StructureDetail::Members},
        {"copies", true, StructureDetail::Copies},
        {"changes", true, StructureDetail::Changes},
    };
    std::int64_t lines = 0;
    for (int pass = 0; pass < passes; ++pass) {
        for (Level &level : levels) {
            if (!only.empty() && level.structure && only != level.name)
                continue;
            const auto start = std::chrono::steady_clock::now();
            std::size_t members = 0;
            std::int64_t counted = 0;
            for (const std::string &text : texts) {
                if (!level.structure) {
                    counted += counting::countText(text).lines();
                    continue;
                }
                members += counting::scanText(text, "Owner", level.detail).members.size();
            }
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            level.best = std::min(level.best, took.count());
            level.members = members;
            if (counted)
                lines = counted;
        }
    }
    std::printf("%zu files, %.1f MB, %lld lines, best of %d passes\n", texts.size(), double(bytes) / 1e6,
                static_cast<long long>(lines), passes);
    for (const Level &level : levels) {
        if (level.best > 1e98)
            continue;
        std::printf("%-11s %8.2f ms  %5.2fx  %6.1f ns/line  %zu members\n", level.name, level.best * 1e3,
                    level.best / levels[0].best, level.best * 1e9 / double(std::max<std::int64_t>(lines, 1)),
                    level.members);
    }
    return 0;
}
