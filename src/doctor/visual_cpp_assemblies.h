#pragma once

// Microsoft's Visual C++ libraries of 2005 and 2008, which are side-by-side
// assemblies: the files of each and the redistributable that installs it
// (none for the debug builds). The side-by-side lookup and the remedies read
// this one table.

#include <array>
#include <string_view>

namespace camsub::doctor {

struct VisualCppAssembly {
    std::string_view name;
    std::u16string_view year;  // of its redistributable; empty for a debug build, which none holds
    bool runtime;              // a C run-time that only the side-by-side store holds
    std::array<std::string_view, 4> files;
};

inline constexpr std::array kVisualCppAssemblies{
    VisualCppAssembly{"Microsoft.VC80.CRT", u"2005", true, {"msvcr80.dll", "msvcp80.dll", "msvcm80.dll"}},
    VisualCppAssembly{"Microsoft.VC90.CRT", u"2008", true, {"msvcr90.dll", "msvcp90.dll", "msvcm90.dll"}},
    VisualCppAssembly{"Microsoft.VC80.DebugCRT", {}, true, {"msvcr80d.dll", "msvcp80d.dll", "msvcm80d.dll"}},
    VisualCppAssembly{"Microsoft.VC90.DebugCRT", {}, true, {"msvcr90d.dll", "msvcp90d.dll", "msvcm90d.dll"}},
    VisualCppAssembly{"Microsoft.VC80.MFC", u"2005", false, {"mfc80.dll", "mfc80u.dll", "mfcm80.dll", "mfcm80u.dll"}},
    VisualCppAssembly{"Microsoft.VC90.MFC", u"2008", false, {"mfc90.dll", "mfc90u.dll", "mfcm90.dll", "mfcm90u.dll"}},
    VisualCppAssembly{
        "Microsoft.VC80.DebugMFC", {}, false, {"mfc80d.dll", "mfc80ud.dll", "mfcm80d.dll", "mfcm80ud.dll"}},
    VisualCppAssembly{
        "Microsoft.VC90.DebugMFC", {}, false, {"mfc90d.dll", "mfc90ud.dll", "mfcm90d.dll", "mfcm90ud.dll"}},
    VisualCppAssembly{"Microsoft.VC80.ATL", u"2005", false, {"atl80.dll"}},
    VisualCppAssembly{"Microsoft.VC90.ATL", u"2008", false, {"atl90.dll"}},
    VisualCppAssembly{"Microsoft.VC80.OpenMP", u"2005", false, {"vcomp.dll"}},
    VisualCppAssembly{"Microsoft.VC90.OpenMP", u"2008", false, {"vcomp90.dll"}},
    VisualCppAssembly{"Microsoft.VC80.DebugOpenMP", {}, false, {"vcompd.dll"}},
    VisualCppAssembly{"Microsoft.VC90.DebugOpenMP", {}, false, {"vcomp90d.dll"}},
};

}  // namespace camsub::doctor
