#pragma once

// What the parent saw of a run: how the child ended and the block it left,
// decoded field by field, as a table for people or as JSON for scripts.

#include <cstddef>
#include <optional>
#include <string>

#include "orvizil/camsub_block.h"
#include "orvizil/camsub_client.h"

namespace camsub::host {

struct MappingFacts {
    std::string name;  // UTF-8
    std::string kind;  // "pagefile", "small-file", ...
    std::size_t size = 0;
};

struct RunReport {
    const CamsubClientResult& run;
    std::optional<MappingFacts> mapping;  // nullopt when no mapping was made
    std::optional<SharedBlock> block;     // the block after the run; nullopt when the mapping holds less, or
                                          // when nothing ran and the library's own block was never read
};

// Lines end with "\n"; texts are UTF-8.
std::string formatTable(const RunReport& report);
// One JSON object with the child's end, its output and every field of the
// block; 8-bit texts that are not valid UTF-8 are given as hex bytes.
std::string formatJson(const RunReport& report);

// "exit code 2", "crashed with exception 0xC0000005", "timed out; ...".
std::string describeChildEnd(const CamsubClientResult& run);

}  // namespace camsub::host
