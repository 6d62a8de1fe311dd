#pragma once

// Installing the camera-library simulator (ORVIZIL_CAM.dll) into a test folder
// beside the subprogram, giving it a scenario and reading its call log.

#include <string>
#include <string_view>
#include <vector>

#include "e2e_support.h"
#include "orvizil/camsub_camera_library.h"

namespace camsub::e2e {

inline constexpr std::wstring_view kCameraLibrary = CAMSUB_CAMERA_LIBRARY_FILE(L);
inline constexpr std::wstring_view kRecorder = L"camsub-record.exe";

// The full simulator, or the build of bin/camlib/<variant>/ (such as
// "without-GetPType" or "without-exports"), copied as ORVIZIL_CAM.dll.
void installCameraLibrary(const TestFolder& folder, std::wstring_view variant = {});

// Writes ORVIZIL_CAM.scenario beside the library, byte for byte.
void writeScenario(const TestFolder& folder, std::string_view text);

// A file's bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// The lines of ORVIZIL_CAM.calls.log; none when the library was never loaded.
std::vector<std::string> readCallLog(const TestFolder& folder);

}  // namespace camsub::e2e
