#pragma once

// The state of one loaded simulator: where it lies, what its scenario says,
// and its call log. Everything is on the host's one thread; nothing locks.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scenario.h"

namespace camlib {

// Records the folder of the DLL, logs "load", reads the scenario and takes
// its absent exports out of the export table. Called from DllMain.
void attach(HMODULE self);
// Logs the unload: by FreeLibrary (reserved null) or at process exit, after
// acting out an unload fault; with announce-unload, also says so on the host's
// standard output.
void detach(bool atProcessExit);

// The exports' behaviour: each logs its call with its argument and answer,
// after acting out a fault the scenario gives it.
// Per device number, the camera at that place; -1 where there is none.
std::int32_t answerDeviceQuery(const char* exportName, std::int32_t deviceNo, std::int32_t Camera::*answer);
// -1 for the scenario's pending answers, then the count.
std::int32_t answerDeviceNum();
// The count; the record array through `records` unless the list is null.
std::int32_t answerDeviceList(void** records);

// The scenario, read beside the DLL when it is loaded (its absent exports are
// taken out then). A malformed file is reported once on stderr and then reads
// as the empty scenario: no cameras.
const Scenario& scenario();
// The record array for ORVI_GetDeviceList; lives until the DLL is unloaded.
void* deviceRecords();

// Cuts the DLL's full path to its folder. Built once per variant, so that one
// variant can take the shell's path helper as an extra system import.
void cutToFolder(wchar_t* path);

// Appends one line to ORVIZIL_CAM.calls.log beside the DLL.
void logCall(std::string_view line);

}  // namespace camlib
