// Fuzz target for an earlier run read back for a comparison or a review
// (--compare OLD.json, which may come from anywhere): any input is read;
// when it reads and holds members, it is reviewed against itself and
// against nothing, and every shape of the review is made. A crash, a
// sanitizer finding or a run past the time limit is a finding; every
// refusal must say why.

#include "output/ComparisonFormats.h"
#include "output/ReviewFormats.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::string why;
    const std::optional<report::EarlierRun> run = report::parseEarlierRun(text, &why);
    if (!run) {
        if (why.empty())
            std::abort(); // a refusal must say why
        return 0;
    }
    if (!run->review)
        return 0;
    const report::ReviewSide none;
    std::string error;
    const auto gates = {*report::parseGate("complexity>3", error), *report::parseGate("new-copies", error),
                        *report::parseGate("method-code>10%", error)};
    for (const report::Review &r : {report::reviewChange(*run->review, *run->review),
                                    report::reviewChange(none, *run->review), report::reviewChange(*run->review, none)}) {
        const std::vector<report::GateResult> results =
            report::checkGates(r, std::span(gates.begin(), gates.size()));
        (void)report::reviewMarkdownLines(r, results, report::ReviewHeading{});
        (void)report::reviewTextLines(r, results, report::ReviewHeading{});
        (void)report::reviewCsvLines(r);
        (void)report::reviewJson(r, results);
        (void)report::githubAnnotationLines(r, results, "src/", 5);
        (void)report::sarifJson(r, results, "src/", 5, "0");
    }
    return 0;
}
