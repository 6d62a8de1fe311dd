/*
 * Reads the command line into one of two forms, chosen by whether the first argument is --replay.
 * Both loops go from left to right, an option with a value also consumes the argument after it,
 * and the first problem ends the parse with an error and ok left false. Whether the files and
 * folders named exist is not looked at here.
 */
#include "support/support_arguments.h"

#include <vector>

#include "text/decimal.h"

namespace camsub::support {
namespace {

std::optional<std::uint32_t> seconds(std::u16string_view text) {
    // Four digits are enough for the highest limit and keep the value below 10000, so the sum
    // cannot overflow: "0120" gives 120, "3601" fails the range below, "10000" fails here.
    if (text.empty() || text.size() > 4) return std::nullopt;
    std::uint32_t value = 0;
    for (char16_t unit : text) {
        if (unit < u'0' || unit > u'9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(unit - u'0');
    }
    if (value < 1 || value > kMostPartSeconds) return std::nullopt;
    return value;
}

ParsedArguments failure(std::u16string error) {
    ParsedArguments parsed;
    parsed.error = std::move(error);
    return parsed;
}

ParsedArguments parseReplay(std::span<const std::u16string_view> arguments) {
    ReplayArguments replay;
    std::vector<std::u16string_view> places;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::u16string_view argument = arguments[i];
        if (argument == u"--simulator") {
            // The end is tested before the next argument is read. An empty name is refused because
            // an empty simulator stands for the installed testbed's.
            if (i + 1 == arguments.size() || arguments[i + 1].empty()) return failure(u"--simulator needs a file");
            replay.simulator = arguments[++i];
        } else if (argument.starts_with(u"-")) {
            // Anything else with a leading dash ends here, --help included, so a bundle or folder
            // whose name starts with a dash cannot be given bare.
            return failure(u"--replay takes no " + std::u16string(argument));
        } else if (argument.empty()) {
            return failure(u"--replay needs a bundle and a folder, not an empty name");
        } else {
            places.push_back(argument);
        }
    }
    // The two places count by their order alone: "b.zip --simulator s.dll f" still gives bundle
    // "b.zip" and folder "f".
    if (places.size() != 2) return failure(u"--replay needs a bundle and a folder");
    replay.bundle = places[0];
    replay.folder = places[1];
    ParsedArguments parsed;
    parsed.ok = true;
    parsed.replay = std::move(replay);
    return parsed;
}

}  // namespace

ParsedArguments parseSupportArguments(std::span<const std::u16string_view> arguments) {
    if (!arguments.empty() && arguments[0] == u"--replay") return parseReplay(arguments.subspan(1));
    ParsedArguments parsed;
    CollectArguments& out = parsed.collect;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::u16string_view option = arguments[i];
        if (option == u"--keep-serials") {
            out.keepSerials = true;
        } else if (option == u"--help") {
            // Parsing goes on after --help, so a wrong argument behind it is still reported as an
            // error.
            parsed.help = true;
        } else if (option == u"--out" || option == u"--dumps" || option == u"--time-limit") {
            if (i + 1 == arguments.size()) return failure(std::u16string(option) + u" needs a value");
            // Taken whatever it looks like, even if it starts with a dash; when an option is given
            // twice, the later value replaces the earlier one.
            const std::u16string_view value = arguments[++i];
            if (option == u"--time-limit") {
                const auto limit = seconds(value);
                if (!limit) {
                    return failure(u"--time-limit needs a number of seconds from 1 to " + decimal(kMostPartSeconds) +
                                   u", not \"" + std::u16string(value) + u"\"");
                }
                out.partSeconds = *limit;
            } else if (value.empty()) {
                // An empty folder means the default in CollectArguments, so an explicit "" is
                // refused rather than quietly read as that default.
                return failure(std::u16string(option) + u" needs a folder");
            } else {
                (option == u"--out" ? out.out : out.dumps) = value;
            }
        } else if (option == u"--replay") {
            return failure(u"--replay comes first, with its bundle and folder");
        } else if (option == u"--simulator") {
            return failure(u"--simulator belongs to a replay: --replay BUNDLE FOLDER --simulator FILE");
        } else {
            return failure(u"unknown argument " + std::u16string(option));
        }
    }
    parsed.ok = true;
    return parsed;
}

}  // namespace camsub::support
