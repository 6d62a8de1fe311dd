#pragma once

// A complete, working installation as the doctor's facts, for tests to break
// one piece at a time.

#include "doctor/installation_facts.h"
#include "orvizil/camsub_camera_library.h"

namespace camsub::doctor::test {

inline ExaminedFile goodImage(std::u16string path, std::uint16_t machine) {
    ExaminedFile file;
    file.path = std::move(path);
    file.present = true;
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
    facts.library.pe.image.importedDlls = {"KERNEL32.dll", "dependency.dll"};
    facts.library.pe.image.foundExports = CAMSUB_EXPORT_NAMES;
    facts.libraryPlace = DllPlace::Folder;
    facts.imports = {{"KERNEL32.dll", DllPlace::SystemFolder}, {"dependency.dll", DllPlace::Folder}};
    facts.mainApplication = goodImage(u"C:\\orviZIL\\orviZIL.exe", kMachineAmd64);
    facts.markedWindows.emplace();
    return facts;
}

}  // namespace camsub::doctor::test
