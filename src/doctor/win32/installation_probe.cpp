#include "doctor/win32/installation_probe.h"

#include <windows.h>

#include <algorithm>
#include <array>

#include "doctor/contract.h"
#include "doctor/win32/examined_file.h"
#include "doctor/win32/module_files.h"
#include "doctor/win32/paths.h"
#include "doctor/win32/search_rule.h"
#include "doctor/win32/system_probes.h"
#include "pe/win32/version_resource.h"
#include "winapi/wide_text.h"
#include "winapi/paths.h"

namespace camsub::doctor::win32 {
namespace {

LoadFacts loadCheck(const InstallationFacts& facts, const std::wstring& folder) {
    // Whatever was found, the system's own search and loader have the last
    // word: a library found nowhere, or a file that is no image, is asked for
    // all the same, and the system's refusal is the answer.
    if (facts.library.pe.headersRead() && facts.library.pe.image.machine != doctorMachine()) {
        return {LoadCheck::SkippedOtherArchitecture, 0, {}};
    }
    // The bare name is searched in this process's own folder: only there is it
    // the subprogram's folder.
    if (!sameFolder(folder, winapi::ownFolder())) return {LoadCheck::SkippedOtherFolder, 0, {}};
    return loadCameraLibrary();
}

// Copies in the current directory and on PATH, in folders the subprogram's
// rule (`searched`) never looks into.
void findUnusedCopies(InstallationFacts& facts, std::wstring_view file, const std::vector<std::wstring>& searched) {
    std::vector<std::wstring> candidates{currentFolder()};
    for (std::wstring& folder : pathFolders()) candidates.push_back(std::move(folder));
    std::vector<std::wstring> seen;
    for (const std::wstring& candidate : candidates) {
        const auto same = [&](const std::wstring& other) { return sameFolder(candidate, other); };
        if (std::any_of(searched.begin(), searched.end(), same) || std::any_of(seen.begin(), seen.end(), same))
            continue;
        seen.push_back(candidate);
        const std::wstring path = winapi::join(fullFolder(candidate), file);
        if (winapi::isFile(path)) facts.unusedCopies.push_back(winapi::fromWide(path));
    }
}

}  // namespace

InstallationFacts examineInstallation(const std::wstring& folder, bool load) {
    InstallationFacts facts;
    facts.doctorMachine = doctorMachine();
    facts.folder = winapi::fromWide(folder);

    const std::wstring subprogramPath = winapi::join(folder, winapi::toWide(kSubprogramFile));
    facts.subprogram = examineFile(subprogramPath);
    if (facts.subprogram.present())
        facts.subprogramVersion = pe::win32::readVersionResource(subprogramPath).fileVersion;
    // A subprogram that cannot be read is taken to be of the doctor's own architecture.
    const std::uint16_t machine =
        facts.subprogram.pe.headersRead() ? facts.subprogram.pe.image.machine : doctorMachine();

    const SearchRule rule = subprogramSearchRule(folder, machine);
    const std::wstring libraryFile = winapi::toWide(kCameraLibraryFile);
    std::wstring libraryPath = winapi::join(folder, libraryFile);
    facts.libraryPlace = rule.find(libraryFile, &libraryPath);
    facts.library = examineFile(libraryPath);
    if (facts.library.pe.headersRead()) {
        const LoaderRule loader{machine, winapi::fromWide(rule.folder), winapi::fromWide(rule.systemFolder),
                                knownDlls()};
        SystemModuleFiles files;
        facts.closure = walkClosure(kCameraLibraryFileBytes, facts.library.path, facts.libraryPlace, facts.library.pe,
                                    loader, files);
    }
    if (load) facts.load = loadCheck(facts, folder);

    facts.mainApplication = examineFile(winapi::join(folder, winapi::toWide(kMainApplicationFile)));

    std::vector<std::wstring> librarySearched{folder};
    if (!rule.systemFolder.empty()) librarySearched.push_back(rule.systemFolder);
    findUnusedCopies(facts, libraryFile, librarySearched);
    findUnusedCopies(facts, winapi::toWide(kMainApplicationFile), {folder});

    facts.markedWindows = markedWindows();
    return facts;
}

}  // namespace camsub::doctor::win32
