#pragma once

// The doctor's questions to the system that run no code of the installation
// (except the load check, which the user asks for with --load).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "doctor/installation_facts.h"

namespace camsub::doctor::win32 {

// Loads the camera library exactly as orviZILCAMSub.exe does (bare name, the
// same search flags), calls nothing in it and frees it again.
LoadFacts loadCameraLibrary();

// The system's text for an error code, without its line end, `subject`
// standing for its %1; empty when it has none.
std::u16string systemMessage(std::uint32_t code, std::u16string_view subject);

// The top-level windows carrying the main application's marker; read only:
// no window is shown, activated or sent anything. nullopt when the window
// system cannot be reached.
std::optional<std::vector<MarkedWindow>> markedWindows();

}  // namespace camsub::doctor::win32
