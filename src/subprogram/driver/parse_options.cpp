#include "driver/parse_options.h"

namespace camsub {
namespace {

// -d, -c and -r: the prefix, the letter and exactly one character of value.
constexpr std::size_t kDigitOptionLength = 3;

bool hasPrefix(std::u16string_view argument) {
    return !argument.empty() && (argument[0] == u'-' || argument[0] == u'/');
}

bool isOption(std::u16string_view argument, char16_t lowerLetter) {
    const char16_t upperLetter = static_cast<char16_t>(lowerLetter - u'a' + u'A');
    return hasPrefix(argument) && argument.size() >= 2 && (argument[1] == lowerLetter || argument[1] == upperLetter);
}

// Any character that is not a decimal digit reads as 0.
std::int32_t digitValue(char16_t unit) { return unit >= u'0' && unit <= u'9' ? unit - u'0' : 0; }

bool takeDigitOption(std::u16string_view argument, char16_t letter, std::int32_t& target) {
    if (!isOption(argument, letter) || argument.size() != kDigitOptionLength) return false;
    target = digitValue(argument[2]);
    return true;
}

}  // namespace

RunOptions parseOptions(std::span<const std::u16string_view> arguments, ConsoleWriters& console) {
    RunOptions options;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::u16string_view argument = arguments[i];
        // The value of -p or -s is the next argument; it is still examined in its own turn.
        const bool hasNext = i + 1 < arguments.size();
        if (takeDigitOption(argument, u'd', options.deviceNumber)) continue;
        if (takeDigitOption(argument, u'c', options.commandNumber)) continue;
        if (isOption(argument, u'p')) {
            if (hasNext) options.relaunchArguments = std::u16string(arguments[i + 1]);
            continue;
        }
        if (takeDigitOption(argument, u'r', options.restartCount)) continue;
        if (isOption(argument, u's') && hasNext) {
            options.blockName = std::u16string(arguments[i + 1]);
            console.wide(u"Opening shared memory: " + *options.blockName + u"\n");
        }
    }
    return options;
}

}  // namespace camsub
