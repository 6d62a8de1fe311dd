#include "mainapp_options.h"

#include <algorithm>

#include "orvizil/camsub_main_application.h"

namespace camsub::mainapp {
namespace {

constexpr int kHighestRestartCount = 9;  // the subprogram reads -r as one digit

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Nine digits at most keep the value within a 32-bit long, the highest being 999999999. Longer
// numbers are refused, not clamped, and so are signs.
std::optional<long> number(std::wstring_view text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return std::nullopt;
        value = value * 10 + (c - L'0');
    }
    return value;
}

// Blank-separated words, which is all the stand-in's own options need.
template <typename Visit>
void forEachWord(std::wstring_view text, Visit visit) {
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isBlank(text[at])) ++at;
        std::size_t end = at;
        while (end < text.size() && !isBlank(text[end])) ++end;
        // Blanks at the end of the text leave an empty word, which is not passed on.
        if (end > at) visit(text.substr(at, end - at));
        at = end;
    }
}

}  // namespace

std::wstring argumentsText(std::wstring_view commandLine) {
    std::size_t at = 0;
    if (!commandLine.empty() && commandLine[0] == L'"') {
        // A quoted name may hold blanks: "a b.exe" --cycles=2 leaves --cycles=2. Without a closing
        // quote the whole text counts as the name and no arguments remain.
        const std::size_t closing = commandLine.find(L'"', 1);
        at = closing == std::wstring_view::npos ? commandLine.size() : closing + 1;
    } else {
        while (at < commandLine.size() && !isBlank(commandLine[at])) ++at;
    }
    while (at < commandLine.size() && isBlank(commandLine[at])) ++at;
    return std::wstring(commandLine.substr(at));
}

int restartCountFromMarker(std::wstring_view arguments) {
    constexpr std::wstring_view kMarker = CAMSUB_RESTART_MARKER(L);
    const std::size_t marker = arguments.find(kMarker);
    if (marker == std::wstring_view::npos) return 0;
    const std::size_t first = marker + kMarker.size();
    std::size_t end = first;
    while (end < arguments.size() && arguments[end] >= L'0' && arguments[end] <= L'9') ++end;
    // A marker with no digits after it, or with more than nine, counts as 0, the same as no
    // marker.
    return static_cast<int>(number(arguments.substr(first, end - first)).value_or(0));
}

MainAppOptions parseMainAppOptions(std::wstring_view commandLine) {
    MainAppOptions options;
    options.arguments = argumentsText(commandLine);
    options.restartCount = restartCountFromMarker(options.arguments);
    forEachWord(options.arguments, [&](std::wstring_view word) {
        const auto valueOf = [&](std::wstring_view name) -> std::optional<long> {
            // The name includes the equals sign, so --cycles=3 matches "--cycles=" and gives 3,
            // while a bare --cycles matches nothing.
            if (!word.starts_with(name)) return std::nullopt;
            return number(word.substr(name.size()));
        };
        if (word == L"--minimized") options.startMinimized = true;
        if (word == L"--marker-on-child") options.markerOnChildWindow = true;
        if (auto cycles = valueOf(L"--cycles=")) options.restartCycles = static_cast<int>(*cycles);
        if (auto delay = valueOf(L"--cycle-delay=")) options.cycleDelay = std::chrono::milliseconds(*delay);
        if (auto lifetime = valueOf(L"--exit-after=")) options.lifetime = std::chrono::milliseconds(*lifetime);
        if (auto hang = valueOf(L"--hang-after=")) options.hangAfter = std::chrono::milliseconds(*hang);
    });
    // Clamped after all words are read, so --cycles=12 becomes 9.
    options.restartCycles = std::min(options.restartCycles, kHighestRestartCount);
    return options;
}

}  // namespace camsub::mainapp
