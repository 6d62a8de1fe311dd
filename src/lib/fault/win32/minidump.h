#pragma once

// A minidump of a process (its threads, its module list and, when given, the
// exception) written into a folder as orviZILCAMSub-<pid>-<UTC time>.dmp.
// dbghelp.dll is loaded from the system folder for the call only, so a
// program pays for it only when it writes a dump. Allocates nothing: the
// subprogram calls it on its fault path.

#include <windows.h>

#include <dbghelp.h>

#include <array>
#include <cstddef>
#include <string_view>

#include "fault/fault_line.h"

namespace camsub::fault::win32 {

struct DumpResult {
    DumpOutcome outcome = DumpOutcome::NotRequested;
    // The dump file's path (its folder for the outcomes that name the folder), zero-ended.
    std::array<wchar_t, MAX_PATH> path{};
    DWORD error = 0;
};

// The dump file's name for a process and a moment: "orviZILCAMSub-1234-20261216T231500Z.dmp".
// Returns its length, without the terminator; 0 when it does not fit `name`.
std::size_t dumpFileName(DWORD processId, const SYSTEMTIME& utc, wchar_t* name, std::size_t capacity);

// Writes the dump into `folder` (no trailing separator needed). A file of that
// name is never overwritten; a file not written whole is deleted, also when
// the process ends while dbghelp writes it. `exception`
// may be null. The whole path must fit MAX_PATH, which every tool can open.
// `result` is filled as the steps go, so a caller that stops waiting (dbghelp
// can take seconds) still finds the file's path in it.
void writeDump(HANDLE process, DWORD processId, std::wstring_view folder,
               const MINIDUMP_EXCEPTION_INFORMATION* exception, DumpResult& result);

}  // namespace camsub::fault::win32
