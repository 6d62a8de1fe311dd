#pragma once

// Where each part of a collection lies in a bundle. camsub-support writes
// them and reads them back when it replays a bundle.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scenario/scenario_words.h"
#include "text/utf8.h"

namespace camsub::support::bundle {

inline constexpr std::string_view kSummary = "summary.txt";  // first in the archive: what a customer reads
inline constexpr std::string_view kManifest = "manifest.json";
inline constexpr std::string_view kDoctorText = "doctor/report.txt";
inline constexpr std::string_view kDoctorJson = "doctor/report.json";
inline constexpr std::string_view kRecordingSummary = "recording/summary.txt";
inline constexpr std::string_view kMachine = "machine.json";
inline constexpr std::string_view kDumps = "dumps/";

// The recording, named as the simulator takes it beside itself.
inline std::string scenarioEntry() { return "recording/" + encodeUtf8(scenario::kScenarioFile); }

// What a collection puts in a bundle at most, and so what a replay takes: a
// bundle beyond these was not written by camsub-support, and is refused from
// its central directory before anything of it is inflated.
inline constexpr std::uint64_t kDumpBudget = 64ull << 20;     // the dumps and their fault lines together
inline constexpr std::size_t kMostDumpFiles = 512;            // dumps and fault lines
inline constexpr std::uint64_t kMostTextBytes = 16ull << 20;  // each report, recording or summary
inline constexpr std::uint64_t kMostManifestBytes = 1ull << 20;
// The files named above it, kDumps's files, and room for one more.
inline constexpr std::size_t kMostEntries = 8 + kMostDumpFiles;
inline constexpr std::uint64_t kMostBundleBytes = kDumpBudget + 8 * kMostTextBytes;

// The most the entry `name` can hold in a bundle camsub-support wrote.
inline std::uint64_t mostEntryBytes(std::string_view name) {
    if (name == kManifest) return kMostManifestBytes;
    return name.starts_with(kDumps) ? kDumpBudget : kMostTextBytes;
}

}  // namespace camsub::support::bundle
