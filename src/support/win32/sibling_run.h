#pragma once

// The shipped programs beside camsub-support (the doctor, the recorder) run
// as children, each within its part's time.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "process/process_result.h"

namespace camsub::support::win32 {

// Runs `program`, a file beside camsub-support.exe, with `arguments`. At the
// time-out the program's own children (the recorder's workers, which may hang
// inside the camera library) are ended with it.
process::ProcessResult runSibling(std::wstring_view program, const std::vector<std::u16string>& arguments,
                                  std::uint32_t timeoutMs);

// Why a run gave no answer of its own: "camsub-record.exe did not finish
// within 120 s", "... crashed with exception 0xC0000005", "... could not be
// started: ..."; empty when it ended by itself.
std::string whyNoAnswer(const process::ProcessResult& result, std::string_view program, std::uint32_t timeoutMs);

}  // namespace camsub::support::win32
