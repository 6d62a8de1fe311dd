#pragma once

// Where each part of a collection lies in a bundle. camsub-support writes
// them and reads them back when it replays a bundle.

#include <string_view>

namespace camsub::support::bundle {

inline constexpr std::string_view kSummary = "summary.txt";  // first in the archive: what a customer reads
inline constexpr std::string_view kManifest = "manifest.json";
inline constexpr std::string_view kDoctorText = "doctor/report.txt";
inline constexpr std::string_view kDoctorJson = "doctor/report.json";
inline constexpr std::string_view kScenario = "recording/ORVIZIL_CAM.scenario";
inline constexpr std::string_view kRecordingSummary = "recording/summary.txt";
inline constexpr std::string_view kMachine = "machine.json";
inline constexpr std::string_view kDumps = "dumps/";

}  // namespace camsub::support::bundle
