#pragma once

// summary.txt: what a bundle holds, in plain words, for the customer to read
// before sending it and for the integrator to read first.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace camsub::support {

// One part of the collection as it went. A part that failed is written down
// and the collection goes on.
struct PartOutcome {
    std::string title;   // "installation check"
    bool done = false;   // false: failed, and `detail` says why
    std::string detail;  // UTF-8, one line
};

struct SummaryFile {
    std::string name;  // as in the archive
    std::uint64_t size = 0;
    std::string about;  // what it is, in a few words
};

struct SummaryFacts {
    std::string version;  // camsub-support's
    std::string madeAt;   // local time, "2026-12-17 20:15:00"
    bool serialsMasked = true;
    std::string machine;  // the machine's facts as lines of text
    std::string privacy;  // how the private names were kept out (privacyStatement)
    // The camera library's recorded answers that held a private name: "camera 0's record".
    std::vector<std::string> maskedAnswers;
};

std::string summaryText(const SummaryFacts& facts, std::span<const PartOutcome> parts,
                        std::span<const SummaryFile> files);

}  // namespace camsub::support
