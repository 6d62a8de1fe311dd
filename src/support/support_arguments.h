#pragma once

// camsub-support [--out FOLDER] [--dumps FOLDER] [--keep-serials] [--time-limit SECONDS]
// camsub-support --replay BUNDLE FOLDER [--simulator DLL]

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace camsub::support {

// What one part of a collection may take before it is given up on.
inline constexpr std::uint32_t kDefaultPartSeconds = 120;
inline constexpr std::uint32_t kMostPartSeconds = 3600;

struct CollectArguments {
    std::u16string out;    // the bundle's folder; empty: the current folder
    std::u16string dumps;  // empty: CAMSUB_DUMP_FOLDER's, when set
    bool keepSerials = false;
    std::uint32_t partSeconds = kDefaultPartSeconds;
};

struct ReplayArguments {
    std::u16string bundle;
    std::u16string folder;
    std::u16string simulator;  // empty: the simulator of the installed testbed
};

struct ParsedArguments {
    bool ok = false;
    bool help = false;
    CollectArguments collect;
    std::optional<ReplayArguments> replay;
    std::u16string error;  // when not ok
};

inline constexpr std::u16string_view kSupportUsage =
    u"usage: camsub-support [--out FOLDER] [--dumps FOLDER] [--keep-serials] [--time-limit SECONDS]\n"
    u"       camsub-support --replay BUNDLE.zip FOLDER [--simulator ORVIZIL_CAM.dll]";

// `arguments` without the program name.
ParsedArguments parseSupportArguments(std::span<const std::u16string_view> arguments);

}  // namespace camsub::support
