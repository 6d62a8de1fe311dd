#pragma once

// What the parent saw of a run: how the child ended and the block it left,
// decoded field by field, as a table for people or as JSON for scripts.

#include <string>

#include "toolkit/child_process.h"
#include "toolkit/parent_block.h"

namespace camsub::host {

struct RunReport {
    const testbed::ParentBlock* block;  // null when the parent made no mapping
    const testbed::ChildResult& child;
};

// Lines end with "\n"; texts are UTF-8.
std::string formatTable(const RunReport& report);
// One JSON object with the child's end, its output and every field of the block.
std::string formatJson(const RunReport& report);

// "exit code 2", "crashed with exception 0xC0000005", "timed out after ...".
std::string describeChildEnd(const testbed::ChildResult& child);

}  // namespace camsub::host
