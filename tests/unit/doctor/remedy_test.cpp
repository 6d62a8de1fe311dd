// The remedy for each kind of DLL and fault, as a table.

#include <gtest/gtest.h>

#include "doctor/remedy.h"
#include "doctor/side_by_side.h"
#include "doctor/visual_cpp_assemblies.h"
#include "pe/pe_image.h"

namespace camsub::doctor::test {
namespace {

// Checks the advice that remedy() gives for a DLL name, a fault and a machine, by looking for the
// telling part of the text rather than the whole. The first test is a table of single cases, and
// the second pins which names isCompilerRuntime() accepts. The third walks kVisualCppAssemblies,
// so that the advice, isCompilerRuntime() and runtimeAssemblyOf() agree on the files listed there.
// The tests share no state, so a new case is just a new row.
TEST(RemedyTest, EachDllAndFaultGetsItsRemedy) {
    struct Case {
        const char* dll;
        DllFault fault;
        std::uint16_t machine;
        // A part that must occur somewhere in the text. Being a view, it has to point at something
        // that outlives the table, here string literals.
        std::u16string_view remedy;
    };
    // Ends before the architecture, so that it serves rows of either machine; the rows that spell
    // out x64 or x86 check that part.
    const std::u16string_view redistributable2015 =
        u"it is part of Microsoft's C/C++ run-time: install the Microsoft Visual C++ Redistributable 2015-2022 for ";
    // The number in a file name is not the year: 80 stands for 2005, 90 for 2008, 100 for 2010,
    // 110 for 2012, 120 for 2013 and 140 for 2015-2022. A debug name such as vcomp90d.dll gets no
    // redistributable at all. The fault can outweigh the name: vcruntime140.dll gives the
    // redistributable when it is missing, but the vendor's x64 package when the one found has the
    // other architecture. Letter case does not matter, as VCRUNTIME140_1.dll and MFC90U.DLL show.
    const std::vector<Case> cases{
        {"vcruntime140.dll", DllFault::Missing, pe::kMachineAmd64, u"Redistributable 2015-2022 for x64"},
        {"VCRUNTIME140_1.dll", DllFault::Missing, pe::kMachineAmd64, u"Redistributable 2015-2022 for x64"},
        {"msvcp140_atomic_wait.dll", DllFault::Missing, pe::kMachineI386, u"Redistributable 2015-2022 for x86"},
        {"concrt140.dll", DllFault::Missing, pe::kMachineAmd64, redistributable2015},
        {"api-ms-win-crt-runtime-l1-1-0.dll", DllFault::Missing, pe::kMachineAmd64, redistributable2015},
        {"ucrtbase.dll", DllFault::FunctionMissing, pe::kMachineAmd64, redistributable2015},
        {"msvcr120.dll", DllFault::Missing, pe::kMachineI386, u"Redistributable 2013 for x86"},
        {"MSVCP100.dll", DllFault::Missing, pe::kMachineAmd64, u"Redistributable 2010 for x64"},
        {"msvcr80.dll", DllFault::Missing, pe::kMachineAmd64, u"Redistributable 2005 for x64"},
        // The other side-by-side assemblies of those years come with the same redistributable.
        {"MFC90U.DLL", DllFault::Missing, pe::kMachineI386, u"Redistributable 2008 for x86"},
        {"atl80.dll", DllFault::Missing, pe::kMachineAmd64, u"Redistributable 2005 for x64"},
        {"mfc90ud.dll", DllFault::Missing, pe::kMachineI386, u"ask its vendor for the release build"},
        {"vcruntime140d.dll", DllFault::Missing, pe::kMachineAmd64,
         u"vcruntime140d.dll is a debug run-time of Microsoft's C/C++ compiler, which no redistributable contains: "
         u"the library is a debug build; ask its vendor for the release build"},
        {"msvcp140d.dll", DllFault::Missing, pe::kMachineAmd64, u"ask its vendor for the release build"},
        {"ucrtbased.dll", DllFault::FunctionMissing, pe::kMachineAmd64, u"ask its vendor for the release build"},
        {"msvcr100d.dll", DllFault::Missing, pe::kMachineAmd64, u"ask its vendor for the release build"},
        {"mfcm90d.dll", DllFault::Missing, pe::kMachineAmd64, u"ask its vendor for the release build"},
        {"MFCM90UD.dll", DllFault::Missing, pe::kMachineI386, u"ask its vendor for the release build"},
        {"mfcm80d.dll", DllFault::Missing, pe::kMachineI386, u"ask its vendor for the release build"},
        {"mfcm80ud.dll", DllFault::FunctionMissing, pe::kMachineAmd64, u"ask its vendor for the release build"},
        {"mfcm90u.dll", DllFault::Missing, pe::kMachineAmd64, u"Redistributable 2008 for x64"},
        // OpenMP: vcomp.dll of 2005, and each later year's.
        {"vcomp.dll", DllFault::Missing, pe::kMachineI386, u"Redistributable 2005 for x86"},
        {"VCOMP100.DLL", DllFault::Missing, pe::kMachineAmd64, u"Redistributable 2010 for x64"},
        {"vcomp110.dll", DllFault::Missing, pe::kMachineAmd64, u"Redistributable 2012 for x64"},
        {"vcomp120.dll", DllFault::FunctionMissing, pe::kMachineAmd64, u"Redistributable 2013 for x64"},
        {"vcompd.dll", DllFault::Missing, pe::kMachineI386, u"ask its vendor for the release build"},
        {"vcomp90d.dll", DllFault::Missing, pe::kMachineI386, u"ask its vendor for the release build"},
        {"vcomp120d.dll", DllFault::Missing, pe::kMachineAmd64, u"ask its vendor for the release build"},
        // The system's own DLLs come from the system folder whatever lies beside the program.
        {"KERNEL32.dll", DllFault::SystemFunctionMissing, pe::kMachineAmd64,
         u"the loader takes KERNEL32.dll from the system folder, where it comes with Windows: the library needs a "
         u"newer version of Windows than this one (or, when another product put KERNEL32.dll there, a newer version "
         u"of that product)"},
        // ... but a newer redistributable replaces a run-time there.
        {"msvcp140.dll", DllFault::SystemFunctionMissing, pe::kMachineAmd64, redistributable2015},
        {"helper.dll", DllFault::Missing, pe::kMachineAmd64, u"copy it beside orviZILCAMSub.exe"},
        {"msvcrt.dll", DllFault::Missing, pe::kMachineAmd64, u"copy it beside orviZILCAMSub.exe"},
        {"helper.dll", DllFault::OtherArchitecture, pe::kMachineAmd64,
         u"the vendor's x64 package holds the right helper.dll; copy that one beside orviZILCAMSub.exe"},
        // Found first, a run-time of the other bitness beside the program hides any installed one.
        {"vcruntime140.dll", DllFault::OtherArchitecture, pe::kMachineAmd64, u"the vendor's x64 package"},
        {"helper.dll", DllFault::FunctionMissing, pe::kMachineAmd64,
         u"the helper.dll found is another version than the one the library was built with; copy the helper.dll "
         u"that came with the library beside orviZILCAMSub.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dll);
        const std::u16string text = remedy(c.dll, c.fault, c.machine);
        // The message narrows each UTF-16 unit to a char, which stays readable as long as the text
        // is ASCII.
        EXPECT_NE(text.find(c.remedy), std::u16string::npos) << std::string(text.begin(), text.end());
    }
}

TEST(RemedyTest, CompilerRuntimesAreTheTablesRows) {
    for (const char* dll :
         {"vcruntime140.dll", "msvcp140_2.dll", "ucrtbased.dll", "api-ms-win-crt-heap-l1-1-0.dll", "msvcr90.dll"}) {
        // Debug run-times and the api-ms-win-crt names count as well, though their remedies
        // differ.
        EXPECT_TRUE(isCompilerRuntime(dll)) << dll;
    }
    // Near misses: msvcrt.dll is a part of Windows, api-ms-win-core is another family than
    // api-ms-win-crt, and vcruntime.dll lacks the version number.
    for (const char* dll : {"msvcrt.dll", "KERNEL32.dll", "api-ms-win-core-synch-l1-2-0.dll", "vcruntime.dll"}) {
        EXPECT_FALSE(isCompilerRuntime(dll)) << dll;
    }
}

// The side-by-side libraries of 2005 and 2008: each file's remedy is its
// assembly's, and a run-time's assembly is the one the remedy speaks of.
TEST(RemedyTest, EachSideBySideLibraryIsRemediedAsItsAssembly) {
    for (const VisualCppAssembly& assembly : kVisualCppAssemblies) {
        for (std::string_view file : assembly.files) {
            // An assembly's file list may hold empty names, which stand for no file.
            if (file.empty()) continue;
            SCOPED_TRACE(std::string(file));
            const std::u16string text = remedy(file, DllFault::Missing, pe::kMachineI386);
            // An assembly without a year is a debug one, which no redistributable contains.
            // Otherwise its year goes into the text: 2008 gives "Redistributable 2008 for x86",
            // the x86 coming from the machine passed above.
            const std::u16string expected = assembly.year.empty()
                                                ? u"ask its vendor for the release build"
                                                : u"Redistributable " + std::u16string(assembly.year) + u" for x86";
            EXPECT_NE(text.find(expected), std::u16string::npos);
            // Must hold for each file in the table, whether or not its assembly has the runtime
            // flag; only files of assemblies with the flag are looked up through
            // runtimeAssemblyOf() below.
            EXPECT_TRUE(isCompilerRuntime(file));
            if (assembly.runtime) {
                EXPECT_EQ(runtimeAssemblyOf(file)->name, assembly.name);
            }
        }
    }
}

}  // namespace
}  // namespace camsub::doctor::test
