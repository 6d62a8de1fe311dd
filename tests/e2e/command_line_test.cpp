// The command lines the parents build for the subprogram, read back by the
// system's own parser: every argument must arrive exactly as it was given,
// whatever blanks, quotes and backslashes it holds.

#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/command_line.h"
#include "e2e_support.h"
#include "mainapp_options.h"
#include "restart_command.h"
#include "toolkit/text_encoding.h"

namespace camsub::e2e {
namespace {

// Builds command lines with the parents' own builders and splits them again with
// CommandLineToArgvW, so that an argument list is compared with itself after a round trip.
// splitCommandLine is the reading half; withProgram puts the program path in front to give the
// expected list. The table in hardTexts feeds the tests of single arguments, of all arguments
// together and of the restart run, so a new case added there reaches those three.
struct LocalMemoryRelease {
    void operator()(wchar_t** memory) const { ::LocalFree(memory); }
};

// The command line as CommandLineToArgvW splits it, program name first.
std::vector<std::wstring> splitCommandLine(const std::wstring& line) {
    int count = 0;
    // The system returns the pointers and their texts in one block, so a single LocalFree releases
    // everything. The deleter makes that happen on each way out, after the return below has copied
    // the texts.
    const std::unique_ptr<wchar_t*, LocalMemoryRelease> arguments(::CommandLineToArgvW(line.c_str(), &count));
    if (!arguments) {
        ADD_FAILURE() << "CommandLineToArgvW failed (error " << ::GetLastError() << ")";
        return {};
    }
    return std::vector<std::wstring>(arguments.get(), arguments.get() + count);
}

std::vector<std::wstring> withProgram(const std::filesystem::path& program, std::vector<std::wstring> arguments) {
    arguments.insert(arguments.begin(), program.wstring());
    return arguments;
}

struct HardCase {
    const char* name;
    std::wstring text;
};

// Texts that a naive quoting gets wrong; each is used as one argument.
const std::vector<HardCase>& hardTexts() {
    // By the system's rule, backslashes count as escapes only when a quote follows. The text a\"b
    // must therefore be written a\\\"b: its one backslash doubled, plus one for the quote. A
    // trailing backslash matters only when the argument is wrapped in quotes, because the closing
    // quote then follows it; hence the pairs with and without a blank.
    static const std::vector<HardCase> cases{
        {"plain", L"-d0"},
        {"empty", L""},
        {"blank inside", L"two words"},
        {"blank at both ends", L" padded "},
        {"tab inside", L"a\tb"},
        {"quote inside", L"say \"hi\""},
        {"a quote alone", L"\""},
        {"two quotes", L"\"\""},
        {"a backslash before a quote", L"a\\\"b"},
        {"two backslashes before a quote", L"a\\\\\"b"},
        {"backslashes not before a quote", L"C:\\orviZIL\\bin"},
        {"a trailing backslash after a blank", L"C:\\my pictures\\"},
        {"two trailing backslashes after a blank", L"C:\\my pictures\\\\"},
        {"a trailing backslash, no blank", L"C:\\pictures\\"},
        {"backslashes only", L"\\\\"},
        {"non-ASCII", L"\u30AB\u30E1\u30E9 \u8A2D\u5B9A \u00FC"},
        {"outside the basic plane", L"\U0001F4F7 shot"},
        {"a text holding quoted arguments", L"--cycles=2 \"C:\\Program Files\\orviZIL ixo\\\\\" /rb3 \"\" x"},
        {"a quote then a trailing backslash", L"\"C:\\a b\\\""},
    };
    return cases;
}

const std::filesystem::path kSpacedProgram = L"C:\\Program Files\\orviZIL ixo\\orviZILCAMSub.exe";

TEST(CommandLineTest, EveryHardTextArrivesAsOneArgument) {
    for (const HardCase& hard : hardTexts()) {
        SCOPED_TRACE(hard.name);
        // The options after the hard text show damage that spreads: a quote left open would
        // swallow -s and the block's name. The backslash in that name must come back single.
        const std::vector<std::wstring> arguments{L"-c4", L"-p", hard.text, L"-s", L"Local\\block"};
        EXPECT_EQ(splitCommandLine(testbed::buildCommandLine(kSpacedProgram, arguments)),
                  withProgram(kSpacedProgram, arguments));
    }
}

TEST(CommandLineTest, AllHardTextsTogetherKeepTheirBoundaries) {
    std::vector<std::wstring> arguments;
    // Side by side, a text that is closed too early or too late also shifts its neighbours, and
    // the empty one vanishes if it is not written as a pair of quotes.
    for (const HardCase& hard : hardTexts()) arguments.push_back(hard.text);
    EXPECT_EQ(splitCommandLine(testbed::buildCommandLine(kSpacedProgram, arguments)),
              withProgram(kSpacedProgram, arguments));
}

TEST(CommandLineTest, AProgramPathStaysWhole) {
    for (const std::filesystem::path& program :
         {std::filesystem::path(L"orviZILCAMSub.exe"), std::filesystem::path(L"C:\\a\\b c\\orviZILCAMSub.exe"),
          std::filesystem::path(L"C:\\\u30AB\u30E1\u30E9\\orviZILCAMSub.exe")}) {
        SCOPED_TRACE(testbed::toUtf8(program.wstring()));
        EXPECT_EQ(splitCommandLine(testbed::buildCommandLine(program, {L"-d0"})), withProgram(program, {L"-d0"}));
    }
}

// The stand-in main application passes the text after its own program name,
// exactly as it received it, as the one argument after -p.
TEST(CommandLineTest, TheRestartRunCarriesTheMainApplicationsArgumentsWhole) {
    const std::filesystem::path mainApplication = L"C:\\Program Files\\orviZIL ixo\\orviZIL.exe";
    for (const HardCase& hard : hardTexts()) {
        SCOPED_TRACE(hard.name);
        // What the main application itself was started with, one argument.
        const mainapp::MainAppOptions options =
            mainapp::parseMainAppOptions(testbed::buildCommandLine(mainApplication, {hard.text, L"/rb2"}));
        // The splitter reads its first token by the rules for a program name, in which a backslash
        // escapes nothing. The dummy x takes that place, so that the hard text is read as an
        // ordinary argument.
        ASSERT_EQ(splitCommandLine(L"x " + options.arguments), (std::vector<std::wstring>{L"x", hard.text, L"/rb2"}));

        const std::wstring block = L"Local\\orviZIL-camsub-7";
        const std::wstring restartCount = L"-r" + std::to_wstring(options.restartCount);
        EXPECT_EQ(splitCommandLine(mainapp::restartCommandLine(kSpacedProgram, options, block)),
                  withProgram(kSpacedProgram, {L"-c4", L"-p", options.arguments, restartCount, L"-s", block}));
    }
}

// If the empty text were left out, -r0 would directly follow -p and be read as its value.
TEST(CommandLineTest, TheRestartRunPassesAnEmptyArgumentTextAsAnEmptyArgument) {
    const mainapp::MainAppOptions options = mainapp::parseMainAppOptions(L"\"C:\\orviZIL ixo\\orviZIL.exe\"");
    ASSERT_EQ(options.arguments, L"");
    EXPECT_EQ(splitCommandLine(mainapp::restartCommandLine(kSpacedProgram, options, L"Local\\b")),
              withProgram(kSpacedProgram, {L"-c4", L"-p", L"", L"-r0", L"-s", L"Local\\b"}));
}

}  // namespace
}  // namespace camsub::e2e
