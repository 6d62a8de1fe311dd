/*
 * Prepares a test folder around the simulator and reads back what a run left there. The library
 * and its scenario are put side by side before the run, and the call log is read after it.
 * Failures while preparing are recorded as test failures, whereas the readers return an empty
 * result for a file they cannot open.
 */
#include "camera_library_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace camsub::e2e {

void installCameraLibrary(const TestFolder& folder, std::wstring_view variant) {
    if (variant.empty()) {
        folder.copyFromBin(kCameraLibrary);
        return;
    }
    const std::wstring source = L"camlib\\" + std::wstring(variant) + L"\\" + std::wstring(kCameraLibrary);
    folder.copyFromBin(source, kCameraLibrary);
}

void writeScenario(const TestFolder& folder, std::string_view text) {
    std::ofstream file(folder.path() / L"ORVIZIL_CAM.scenario", std::ios::binary);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!file) ADD_FAILURE() << "cannot write the scenario into " << folder.path().string();
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> readCallLog(const TestFolder& folder) {
    std::ifstream file(folder.path() / L"ORVIZIL_CAM.calls.log", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

}  // namespace camsub::e2e
