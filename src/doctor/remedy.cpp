#include "doctor/remedy.h"

#include <array>

#include "doctor/contract.h"
#include "pe/dll_names.h"

namespace camsub::doctor {
namespace {

enum class Source {
    Redistributable,  // the Visual C++ redistributable of `year`
    DebugRuntime,     // only a debug build needs it, and no redistributable holds it
};

// Names match exactly, or by their start where `prefix` is set; the first
// matching row decides, so the debug run-times come before the release ones
// whose names they start with.
struct Row {
    std::string_view name;
    bool prefix;
    Source source;
    std::u16string_view year;
};

constexpr std::array kRows{
    Row{"vcruntime140d.dll", false, Source::DebugRuntime, {}},
    Row{"vcruntime140_1d.dll", false, Source::DebugRuntime, {}},
    Row{"msvcp140d", true, Source::DebugRuntime, {}},
    Row{"msvcp140_1d.dll", false, Source::DebugRuntime, {}},
    Row{"msvcp140_2d.dll", false, Source::DebugRuntime, {}},
    Row{"concrt140d.dll", false, Source::DebugRuntime, {}},
    Row{"vcomp140d.dll", false, Source::DebugRuntime, {}},
    Row{"ucrtbased.dll", false, Source::DebugRuntime, {}},
    Row{"msvcr120d.dll", false, Source::DebugRuntime, {}},
    Row{"msvcp120d.dll", false, Source::DebugRuntime, {}},
    Row{"msvcr110d.dll", false, Source::DebugRuntime, {}},
    Row{"msvcp110d.dll", false, Source::DebugRuntime, {}},
    Row{"msvcr100d.dll", false, Source::DebugRuntime, {}},
    Row{"msvcp100d.dll", false, Source::DebugRuntime, {}},
    Row{"msvcr90d.dll", false, Source::DebugRuntime, {}},
    Row{"msvcp90d.dll", false, Source::DebugRuntime, {}},
    Row{"msvcr80d.dll", false, Source::DebugRuntime, {}},
    Row{"msvcp80d.dll", false, Source::DebugRuntime, {}},
    Row{"msvcm90d.dll", false, Source::DebugRuntime, {}},
    Row{"msvcm80d.dll", false, Source::DebugRuntime, {}},
    Row{"mfc90d.dll", false, Source::DebugRuntime, {}},
    Row{"mfc90ud.dll", false, Source::DebugRuntime, {}},
    Row{"mfcm90d.dll", false, Source::DebugRuntime, {}},
    Row{"mfcm90ud.dll", false, Source::DebugRuntime, {}},
    Row{"mfc80d.dll", false, Source::DebugRuntime, {}},
    Row{"mfc80ud.dll", false, Source::DebugRuntime, {}},
    Row{"mfcm80d.dll", false, Source::DebugRuntime, {}},
    Row{"mfcm80ud.dll", false, Source::DebugRuntime, {}},
    Row{"vcomp120d.dll", false, Source::DebugRuntime, {}},
    Row{"vcomp110d.dll", false, Source::DebugRuntime, {}},
    Row{"vcomp100d.dll", false, Source::DebugRuntime, {}},
    Row{"vcomp90d.dll", false, Source::DebugRuntime, {}},
    Row{"vcompd.dll", false, Source::DebugRuntime, {}},
    Row{"vcruntime140", true, Source::Redistributable, u"2015-2022"},
    Row{"msvcp140", true, Source::Redistributable, u"2015-2022"},
    Row{"concrt140.dll", false, Source::Redistributable, u"2015-2022"},
    Row{"vcomp140.dll", false, Source::Redistributable, u"2015-2022"},
    Row{"ucrtbase.dll", false, Source::Redistributable, u"2015-2022"},
    Row{"api-ms-win-crt-", true, Source::Redistributable, u"2015-2022"},
    Row{"msvcr120.dll", false, Source::Redistributable, u"2013"},
    Row{"msvcp120.dll", false, Source::Redistributable, u"2013"},
    Row{"vcomp120.dll", false, Source::Redistributable, u"2013"},
    Row{"msvcr110.dll", false, Source::Redistributable, u"2012"},
    Row{"msvcp110.dll", false, Source::Redistributable, u"2012"},
    Row{"vcomp110.dll", false, Source::Redistributable, u"2012"},
    Row{"msvcr100.dll", false, Source::Redistributable, u"2010"},
    Row{"msvcp100.dll", false, Source::Redistributable, u"2010"},
    Row{"vcomp100.dll", false, Source::Redistributable, u"2010"},
    Row{"msvcr90.dll", false, Source::Redistributable, u"2008"},
    Row{"msvcp90.dll", false, Source::Redistributable, u"2008"},
    Row{"msvcr80.dll", false, Source::Redistributable, u"2005"},
    Row{"msvcp80.dll", false, Source::Redistributable, u"2005"},
    // The side-by-side assemblies of 2008 and 2005 beside the C run-time: MFC, ATL, OpenMP.
    Row{"msvcm90.dll", false, Source::Redistributable, u"2008"},
    Row{"mfc90", true, Source::Redistributable, u"2008"},
    Row{"mfcm90", true, Source::Redistributable, u"2008"},
    Row{"atl90.dll", false, Source::Redistributable, u"2008"},
    Row{"vcomp90.dll", false, Source::Redistributable, u"2008"},
    Row{"msvcm80.dll", false, Source::Redistributable, u"2005"},
    Row{"mfc80", true, Source::Redistributable, u"2005"},
    Row{"mfcm80", true, Source::Redistributable, u"2005"},
    Row{"atl80.dll", false, Source::Redistributable, u"2005"},
    Row{"vcomp.dll", false, Source::Redistributable, u"2005"},
};

const Row* rowOf(std::string_view dll) {
    for (const Row& row : kRows) {
        const bool matches =
            row.prefix ? pe::startsWithIgnoringAsciiCase(dll, row.name) : pe::equalIgnoringAsciiCase(dll, row.name);
        if (matches) return &row;
    }
    return nullptr;
}

}  // namespace

bool isCompilerRuntime(std::string_view dll) { return rowOf(dll) != nullptr; }

namespace {

std::u16string beside() { return u"beside " + std::u16string(kSubprogramFile); }

}  // namespace

std::u16string remedy(std::string_view dll, DllFault fault, std::uint16_t machine) {
    const std::u16string name = pe::widenBytes(dll);
    const std::u16string architecture = pe::architectureName(machine);
    // A file of the other bitness found first stays first whatever is installed elsewhere.
    const Row* row = fault == DllFault::OtherArchitecture ? nullptr : rowOf(dll);
    if (row != nullptr) {
        if (row->source == Source::DebugRuntime) {
            return name +
                   u" is a debug run-time of Microsoft's C/C++ compiler, which no redistributable contains: "
                   u"the library is a debug build; ask its vendor for the release build";
        }
        return u"it is part of Microsoft's C/C++ run-time: install the Microsoft Visual C++ Redistributable " +
               std::u16string(row->year) + u" for " + architecture;
    }
    switch (fault) {
        case DllFault::Missing: return u"copy it " + beside();
        case DllFault::OtherArchitecture:
            return u"the vendor's " + architecture + u" package holds the right " + name + u"; copy that one " +
                   beside();
        case DllFault::SystemFunctionMissing:
            // A copy beside the program does not replace the system's own.
            return u"the loader takes " + name +
                   u" from the system folder, where it comes with Windows: the library "
                   u"needs a newer version of Windows than this one (or, when another product put " +
                   name + u" there, a newer version of that product)";
        case DllFault::FunctionMissing:
            return u"the " + name + u" found is another version than the one the library was built with; copy the " +
                   name + u" that came with the library " + beside();
    }
    return {};
}

}  // namespace camsub::doctor
