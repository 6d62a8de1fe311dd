/*
 * Puts two questions to the running system: whether the camera library loads, and which top-level
 * windows carry the main application's marker. A failed load is kept as its error code with the
 * system's message for it. The window functions are bound at run time, so their absence becomes an
 * answer of its own.
 */
#include "doctor/win32/system_probes.h"

#include <windows.h>

#include "doctor/contract.h"
#include "winapi/wide_text.h"
#include "orvizil/camsub_main_application.h"
#include "winapi/library_search.h"
#include "winapi/system_function.h"
#include "winapi/system_message.h"

namespace camsub::doctor::win32 {

LoadFacts loadCameraLibrary() {
    LoadFacts facts;
    const winapi::ScopedModule library = winapi::loadCameraLibrary();
    if (library.valid()) {
        facts.check = LoadCheck::Loaded;
        return facts;
    }
    facts.check = LoadCheck::Failed;
    // Read before systemMessage runs, since later system calls may replace the thread's last
    // error.
    facts.errorCode = ::GetLastError();
    facts.errorMessage = systemMessage(facts.errorCode, kCameraLibraryFile);
    return facts;
}

std::u16string systemMessage(std::uint32_t code, std::u16string_view subject) {
    // Inserts are left alone when formatting (their kinds are unknown here);
    // the first, where a message has one, names the file.
    std::u16string message = winapi::fromWide(winapi::systemMessage(code));
    // The search resumes behind the inserted text, so a subject that itself holds "%1" cannot keep
    // the loop going. With the subject "a.dll", a "%1" at 0 is replaced and the search goes on at
    // 5.
    for (std::size_t at = message.find(u"%1"); at != std::u16string::npos;
         at = message.find(u"%1", at + subject.size())) {
        message.replace(at, 2, subject);
    }
    return message;
}

namespace {

// EnumWindows hands its callback a single LPARAM, so the bound functions and the list of results
// travel together by address.
struct WindowSurvey {
    decltype(&::GetPropW) getProp;
    decltype(&::IsIconic) isIconic;
    decltype(&::GetWindowThreadProcessId) processOf;
    std::vector<MarkedWindow> found;
};

BOOL CALLBACK surveyWindow(HWND window, LPARAM context) {
    auto& survey = *reinterpret_cast<WindowSurvey*>(context);
    if (survey.getProp(window, CAMSUB_MAIN_WINDOW_MARKER(L)) == nullptr) return TRUE;
    DWORD processId = 0;
    survey.processOf(window, &processId);
    survey.found.push_back({processId, survey.isIconic(window) != FALSE});
    // FALSE would end the enumeration, and more than one window may carry the marker.
    return TRUE;
}

}  // namespace

std::optional<std::vector<MarkedWindow>> markedWindows() {
    const winapi::ScopedModule user32 = winapi::loadSystemLibrary(L"user32.dll");
    const auto enumWindows = CAMSUB_SYSTEM_FUNCTION(user32.get(), EnumWindows);
    WindowSurvey survey{CAMSUB_SYSTEM_FUNCTION(user32.get(), GetPropW),
                        CAMSUB_SYSTEM_FUNCTION(user32.get(), IsIconic),
                        CAMSUB_SYSTEM_FUNCTION(user32.get(), GetWindowThreadProcessId),
                        {}};
    // The callback calls its three functions unchecked, so they must be present before the
    // enumeration starts.
    if (enumWindows == nullptr || survey.getProp == nullptr || survey.isIconic == nullptr ||
        survey.processOf == nullptr) {
        return std::nullopt;
    }
    enumWindows(surveyWindow, reinterpret_cast<LPARAM>(&survey));
    // A member of a local is not moved implicitly on return; without std::move the list would be
    // copied.
    return std::move(survey.found);
}

}  // namespace camsub::doctor::win32
