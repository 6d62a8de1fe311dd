// Arbitrary relaunch arguments and restart counts: the new marker is always
// appended whole after the bounded copy, and at most one old marker goes.

#include <cstdlib>
#include <cstring>
#include <string>

#include "appctl/relaunch_parameters.h"
#include "fuzz_input.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

std::u16string decimal(std::int64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace camsub::appctl;
    // The first four bytes are the restart count, so negative and extreme values occur too; the
    // rest becomes the arguments, possibly empty.
    if (size < 4) return 0;
    std::int32_t restartCount;
    std::memcpy(&restartCount, data, sizeof restartCount);
    const std::u16string arguments = camsub::fuzz::utf16Units(data + 4, size - 4);

    const std::u16string copy = boundedArgumentsCopy(arguments);
    check(copy.size() <= kArgumentsCopyUnits);
    check(copy.find(u'\0') == std::u16string::npos);
    // The copy must be an unchanged prefix: it may stop early, but not skip or alter a unit.
    check(std::u16string_view(arguments).substr(0, copy.size()) == copy);

    const std::u16string removed = removeRestartMarker(copy);
    const bool hasMarker = copy.find(u"/rb") != std::u16string::npos || copy.find(u"-rb") != std::u16string::npos;
    if (hasMarker) {
        // Between one and four units may go: "/rb3" is four, while two markers would take at least
        // six.
        check(removed.size() < copy.size() && removed.size() + 4 >= copy.size());
    } else {
        check(removed == copy);
    }

    const std::u16string parameters = relaunchParameters(arguments, restartCount);
    // Widened to 64 bits before adding one, since 2147483647 + 1 would overflow 32 bits; the
    // marker expected then is " /rb2147483648".
    const std::u16string marker = u" /rb" + decimal(static_cast<std::int64_t>(restartCount) + 1);
    check(parameters == removed + marker);
    return 0;
}
