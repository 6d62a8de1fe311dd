/*
 * Compares jsonString's result, outer quotes included, with the expected JSON for UTF-16 input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/json_string.h"

namespace camsub {
namespace {

TEST(JsonStringTest, QuotesBackslashesControlsAndLoneSurrogatesAreEscaped) {
    struct Case {
        std::u16string text;
        std::u16string json;
    };
    // The explicit length 13 carries the text past its embedded null. The camera sign is a valid
    // surrogate pair, D83D DCF7, and stays as it is; only a half without its partner is escaped.
    const std::vector<Case> cases{
        {u"C:\\a \"b\"", u"\"C:\\\\a \\\"b\\\"\""},
        {u"line\nend\r\ttab", u"\"line\\nend\\r\\ttab\""},
        {std::u16string(u"nul\0bell\7del\177", 13), u"\"nul\\u0000bell\\u0007del\\u007f\""},
        {u"\u51E6\u7406 \U0001F4F7", u"\"\u51E6\u7406 \U0001F4F7\""},
        {u"lone \xD800 high", u"\"lone \\ud800 high\""},
        {u"lone \xDC00 low", u"\"lone \\udc00 low\""},
        {u"high at end \xDBFF", u"\"high at end \\udbff\""},
        {u"", u"\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.json));
        EXPECT_EQ(jsonString(c.text), c.json);
    }
}

}  // namespace
}  // namespace camsub
