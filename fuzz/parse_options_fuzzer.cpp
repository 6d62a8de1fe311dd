// Arbitrary argument vectors: the options always stay within 0 to 9, a block
// name is always one of the arguments, and each name taken is announced once.

#include <cstdlib>
#include <string>
#include <vector>

#include "common/console_writers.h"
#include "text/utf8.h"
#include "driver/parse_options.h"
#include "fuzz_input.h"
#include "platform/fake/fake_platform.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Starts at 1 because element 0 is the program name put in by the entry point, which does not
// count as a given argument.
bool isArgument(const std::vector<std::u16string>& arguments, const std::u16string& text) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == text) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace camsub;
    // Splitting yields at least one argument, an empty one for empty input. The bytes 2D 00 63 00
    // 00 00 31 00 become "-c" and "1".
    std::vector<std::u16string> arguments = fuzz::splitArguments(fuzz::utf16Units(data, size));
    arguments.insert(arguments.begin(), u"orviZILCAMSub.exe");
    // The views point into the strings of arguments, so they are made after the insert, which
    // moves those strings, and the vector must stay unchanged while they are in use.
    const std::vector<std::u16string_view> views(arguments.begin(), arguments.end());

    platform::fake::FakePlatform fake;
    ConsoleWriters console(fake.console);
    const RunOptions options = parseOptions(views, console);

    for (const std::int32_t value : {options.commandNumber, options.deviceNumber, options.restartCount}) {
        check(value >= 0 && value <= 9);
    }
    if (options.relaunchArguments) check(isArgument(arguments, *options.relaunchArguments));
    if (options.blockName) {
        check(isArgument(arguments, *options.blockName));
        const std::string last = "Opening shared memory: " + encodeUtf8(*options.blockName) + "\n";
        // Keeps the subtraction on the next line from wrapping below zero. Only the end of the
        // output is compared, so earlier announcements may precede it.
        check(fake.console.output.size() >= last.size());
        check(fake.console.output.compare(fake.console.output.size() - last.size(), last.size(), last) == 0);
    } else {
        check(fake.console.output.empty());
    }
    return 0;
}
