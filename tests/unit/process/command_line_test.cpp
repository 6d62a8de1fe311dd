// Quoting by the rules the system's parser reads back (the round trip itself
// is checked under Wine by the end-to-end tests).

#include <gtest/gtest.h>

#include "process/command_line.h"

namespace camsub::process {
namespace {

TEST(BuildCommandLine, QuotesWhatTheParserWouldSplitOrEscape) {
    const struct {
        std::u16string argument;
        std::u16string quoted;
    } cases[] = {
        // clang-format off
        {u"-d1", u"-d1"},
        {u"", u"\"\""},
        {u"a b", u"\"a b\""},
        {u"tab\there", u"\"tab\there\""},
        {u"say \"hi\"", u"\"say \\\"hi\\\"\""},
        {u"C:\\dir\\", u"C:\\dir\\"},                 // no quotes needed: backslashes stay as they are
        {u"C:\\my dir\\", u"\"C:\\my dir\\\\\""},     // before the closing quote they are doubled
        {u"a\\\"b c", u"\"a\\\\\\\"b c\""},           // a backslash before a quote: doubled, then the quote escaped
        {u"/rb1 \\\\server", u"\"/rb1 \\\\server\""}, // backslashes not before a quote stay
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.argument.begin(), c.argument.end()));
        EXPECT_EQ(buildCommandLine(u"C:\\p q\\x.exe", {c.argument}), u"\"C:\\p q\\x.exe\" " + c.quoted);
    }
}

}  // namespace
}  // namespace camsub::process
