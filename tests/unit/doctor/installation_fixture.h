#pragma once

// A complete, working installation as the doctor's facts, for tests to break
// one piece at a time.

#include <algorithm>

#include "doctor/installation_facts.h"

namespace camsub::doctor::test {

// An export table of functions lying in the image, named in this order from ordinal 1.
inline ExportTable exportTable(std::vector<std::string> names) {
    ExportTable table;
    table.ordinalBase = 1;
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        table.functions.push_back(ExportedFunction{i + 1, {}});
        table.names.emplace_back(std::move(names[i]), i);
    }
    std::sort(table.names.begin(), table.names.end());
    return table;
}

inline ExaminedFile goodImage(std::u16string path, std::uint16_t machine) {
    ExaminedFile file;
    file.path = std::move(path);
    file.pe.defect = PeDefect::None;
    file.pe.image.machine = machine;
    file.pe.image.pe32Plus = machine == kMachineAmd64;
    return file;
}

inline InstallationFacts goodInstallation() {
    InstallationFacts facts;
    facts.doctorVersion = u"1.2.3";
    facts.doctorMachine = kMachineAmd64;
    facts.folder = u"C:\\orviZIL";
    facts.subprogram = goodImage(u"C:\\orviZIL\\orviZILCAMSub.exe", kMachineAmd64);
    facts.subprogramVersion = u"1.2.3.0";
    facts.library = goodImage(u"C:\\orviZIL\\ORVIZIL_CAM.dll", kMachineAmd64);
    facts.library.pe.image.imports = {{"KERNEL32.dll", {}}, {"dependency.dll", {}}};
    facts.library.pe.image.exports = exportTable(
        {"ORVI_IsUSB30", "ORVI_GetPType", "ORVI_IsCameraReady", "ORVI_GetDeviceNum", "ORVI_GetDeviceList"});
    facts.libraryPlace = DllPlace::Folder;
    facts.imports = {{"KERNEL32.dll", DllPlace::SystemFolder}, {"dependency.dll", DllPlace::Folder}};
    facts.mainApplication = goodImage(u"C:\\orviZIL\\orviZIL.exe", kMachineAmd64);
    facts.markedWindows.emplace();
    return facts;
}

}  // namespace camsub::doctor::test
