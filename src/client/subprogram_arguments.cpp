#include "client/subprogram_arguments.h"

namespace camsub::client {
namespace {

// What the subprogram's parser does with an argument in its own turn.
enum class Reading {
    Nothing,
    SetsNumber,  // -d, -c or -r: a prefix, the letter and exactly one unit
    TakesNext,   // -p or -s: a prefix and the letter, whatever follows
};

char16_t lowerLetter(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? unit - u'A' + u'a' : unit; }

Reading readingOf(std::u16string_view text) {
    if (text.size() < 2 || (text[0] != u'-' && text[0] != u'/')) return Reading::Nothing;
    const char16_t letter = lowerLetter(text[1]);
    if (letter == u'p' || letter == u's') return Reading::TakesNext;
    if ((letter == u'd' || letter == u'c' || letter == u'r') && text.size() == 3) return Reading::SetsNumber;
    return Reading::Nothing;
}

bool setsRestartCount(std::u16string_view text) {
    return readingOf(text) == Reading::SetsNumber && lowerLetter(text[1]) == u'r';
}

std::u16string option(char16_t letter, std::int32_t value) {
    return std::u16string{u'-', letter, static_cast<char16_t>(u'0' + value)};
}

}  // namespace

std::optional<std::string> noOrderFor(const std::optional<std::u16string>& relaunchText,
                                      std::u16string_view blockName) {
    if (!relaunchText || readingOf(*relaunchText) != Reading::TakesNext) return std::nullopt;
    const bool nameReadsAsS = readingOf(blockName) == Reading::TakesNext && lowerLetter(blockName[1]) == u's';
    if (!nameReadsAsS) return std::nullopt;
    return "the relaunch text reads as -p or -s and the block name as -s: the subprogram would take the argument "
           "after either of them, so both would have to be its last argument";
}

std::vector<std::u16string> subprogramArguments(const SubprogramOptions& options, std::u16string_view blockName) {
    const std::optional<std::u16string>& text = options.relaunchText;
    // A text that reads as -p or -s goes last, where it takes nothing; any
    // other goes before -d, -c and -r, which override what it set. A block
    // name that reads as -p and is followed by "-p TEXT" takes "-p", which
    // then takes the text back.
    const bool textLast = text && readingOf(*text) == Reading::TakesNext;
    const bool nameFirst = readingOf(blockName) == Reading::SetsNumber;
    std::vector<std::u16string> arguments;
    const auto addName = [&] { arguments.insert(arguments.end(), {u"-s", std::u16string(blockName)}); };
    const auto addText = [&] { arguments.insert(arguments.end(), {u"-p", *text}); };
    if (nameFirst) addName();
    if (text && !textLast) addText();
    arguments.push_back(option(u'd', options.device));
    arguments.push_back(option(u'c', options.command));
    if (options.restartCount != 0 || text || setsRestartCount(blockName)) {
        arguments.push_back(option(u'r', options.restartCount));
    }
    if (!nameFirst) addName();
    if (textLast) addText();
    return arguments;
}

}  // namespace camsub::client
