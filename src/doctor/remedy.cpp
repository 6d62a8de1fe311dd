#include "doctor/remedy.h"

#include <array>
#include <optional>

#include "doctor/contract.h"
#include "doctor/visual_cpp_assemblies.h"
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
    Row{"vcomp120d.dll", false, Source::DebugRuntime, {}},
    Row{"vcomp110d.dll", false, Source::DebugRuntime, {}},
    Row{"vcomp100d.dll", false, Source::DebugRuntime, {}},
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
    // MFC's resources in each language (mfc90enu.dll, ...), beside MFC itself.
    Row{"mfc90", true, Source::Redistributable, u"2008"},
    Row{"mfc80", true, Source::Redistributable, u"2005"},
};

std::optional<Row> rowOf(std::string_view dll) {
    // The side-by-side libraries of 2005 and 2008 first: their debug builds
    // start with the names of the release ones the rows match by their start.
    for (const VisualCppAssembly& assembly : kVisualCppAssemblies) {
        for (std::string_view file : assembly.files) {
            if (file.empty() || !pe::equalIgnoringAsciiCase(dll, file)) continue;
            return Row{file, false, assembly.year.empty() ? Source::DebugRuntime : Source::Redistributable,
                       assembly.year};
        }
    }
    for (const Row& row : kRows) {
        const bool matches =
            row.prefix ? pe::startsWithIgnoringAsciiCase(dll, row.name) : pe::equalIgnoringAsciiCase(dll, row.name);
        if (matches) return row;
    }
    return std::nullopt;
}

}  // namespace

bool isCompilerRuntime(std::string_view dll) { return rowOf(dll).has_value(); }

namespace {

std::u16string beside() { return u"beside " + std::u16string(kSubprogramFile); }

}  // namespace

std::u16string remedy(std::string_view dll, DllFault fault, std::uint16_t machine) {
    const std::u16string name = pe::widenBytes(dll);
    const std::u16string architecture = pe::architectureName(machine);
    // A file of the other bitness found first stays first whatever is installed elsewhere.
    const std::optional<Row> row = fault == DllFault::OtherArchitecture ? std::nullopt : rowOf(dll);
    if (row) {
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
        case DllFault::Damaged: return u"copy " + name + u" again from the library's package " + beside();
    }
    return {};
}

}  // namespace camsub::doctor
