#pragma once

// What the stand-in main application reads from its own command line.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace camsub::mainapp {

struct MainAppOptions {
    bool startMinimized = false;       // --minimized
    bool markerOnChildWindow = false;  // --marker-on-child: only a child window carries the marker
    int restartCycles = 0;             // --cycles=N: play the parent while the restart count is below N (at most 9)
    std::chrono::milliseconds cycleDelay{1000};          // --cycle-delay=MS: before the subprogram is started
    std::optional<std::chrono::milliseconds> lifetime;   // --exit-after=MS: ends by itself after MS
    std::optional<std::chrono::milliseconds> hangAfter;  // --hang-after=MS: stops taking messages after MS
    int restartCount = 0;                                // from its own "/rb<n>" marker, 0 without one
    std::wstring arguments;  // the command line after the program's own name, exactly as given
};

// The command line after the program name, split the way the C runtime and
// CommandLineToArgvW find the program name: a quoted or an unquoted first token.
std::wstring argumentsText(std::wstring_view commandLine);

// The number after the first "/rb", as the subprogram writes it; 0 without one.
int restartCountFromMarker(std::wstring_view arguments);

MainAppOptions parseMainAppOptions(std::wstring_view commandLine);

}  // namespace camsub::mainapp
