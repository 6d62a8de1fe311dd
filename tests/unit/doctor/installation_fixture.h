#pragma once

// A complete, working installation as the doctor's facts, for tests to break
// one piece at a time.

#include <algorithm>
#include <string>
#include <string_view>

#include "doctor/installation_facts.h"
#include "orvizil/camsub_camera_library.h"

namespace camsub::doctor::test {

// An export table of functions lying in the image, named in this order from ordinal 1.
inline pe::ExportTable exportTable(std::vector<std::string> names) {
    pe::ExportTable table;
    table.ordinalBase = 1;
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        table.functions.push_back(pe::ExportedFunction{i + 1, {}});
        table.names.emplace_back(std::move(names[i]), i);
    }
    std::sort(table.names.begin(), table.names.end());
    return table;
}

// A module of the closure found at `place`, an x64 image where a file was found.
inline ClosureModule closureModule(std::string name, DllPlace place, std::size_t importer = 0) {
    ClosureModule module;
    module.name = std::move(name);
    module.place = place;
    module.depth = 1;
    module.importers = {importer};
    const bool file = place == DllPlace::Folder || place == DllPlace::SystemFolder || place == DllPlace::KnownDll;
    if (file) {
        module.path = (place == DllPlace::Folder ? u"C:\\orviZIL\\" : u"C:\\Windows\\System32\\") +
                      std::u16string(module.name.begin(), module.name.end());
        module.defect = pe::PeDefect::None;
        module.machine = pe::kMachineAmd64;
    }
    return module;
}

// Adds `module` to the closure as a dependency of its first importer.
inline ClosureModule& addModule(Closure& closure, ClosureModule module) {
    closure.modules[module.importers.front()].children.push_back(closure.modules.size());
    return closure.modules.emplace_back(std::move(module));
}

// The library's closure: the library and the DLLs it imports directly.
inline Closure directImports(const std::vector<std::pair<std::string, DllPlace>>& dlls) {
    Closure closure;
    closure.machine = pe::kMachineAmd64;
    ClosureModule library = closureModule("ORVIZIL_CAM.dll", DllPlace::Folder);
    library.depth = 0;
    library.importers.clear();
    closure.modules.push_back(std::move(library));
    for (const auto& [name, place] : dlls) addModule(closure, closureModule(name, place));
    return closure;
}

inline ExaminedFile goodImage(std::u16string path, std::uint16_t machine) {
    ExaminedFile file;
    file.path = std::move(path);
    file.pe.defect = pe::PeDefect::None;
    file.pe.image.machine = machine;
    file.pe.image.pe32Plus = machine == pe::kMachineAmd64;
    return file;
}

inline InstallationFacts goodInstallation() {
    InstallationFacts facts;
    facts.doctorVersion = u"1.2.3";
    facts.doctorMachine = pe::kMachineAmd64;
    facts.folder = u"C:\\orviZIL";
    facts.subprogram = goodImage(u"C:\\orviZIL\\orviZILCAMSub.exe", pe::kMachineAmd64);
    facts.subprogramVersion = u"1.2.3.0";
    facts.library = goodImage(u"C:\\orviZIL\\ORVIZIL_CAM.dll", pe::kMachineAmd64);
    facts.library.pe.image.imports = {{"KERNEL32.dll", {}}, {"dependency.dll", {}}};
    facts.library.pe.image.exports = exportTable(CAMSUB_EXPORT_NAMES);
    facts.libraryPlace = DllPlace::Folder;
    facts.closure = directImports({{"KERNEL32.dll", DllPlace::SystemFolder}, {"dependency.dll", DllPlace::Folder}});
    facts.mainApplication = goodImage(u"C:\\orviZIL\\orviZIL.exe", pe::kMachineAmd64);
    facts.markedWindows.emplace();
    return facts;
}

// Whether `part` occurs in `text`.
inline bool contains(const std::u16string& text, std::u16string_view part) {
    return text.find(part) != std::u16string::npos;
}

}  // namespace camsub::doctor::test
