/*
 * Checks how an argument list becomes a ParsedArguments: accepted lists by the folder and flags
 * they set, rejected ones by ok being false and the exact error text.
 */
#include <gtest/gtest.h>

#include <vector>

#include "doctor/doctor_arguments.h"

namespace camsub::doctor {
namespace {

// Takes a vector so that a test can pass a braced list. The views point at string literals, which
// outlive the call.
ParsedArguments parse(std::vector<std::u16string_view> arguments) { return parseDoctorArguments(arguments); }

TEST(DoctorArgumentsTest, OptionsInAnyOrderAroundOneFolder) {
    const ParsedArguments none = parse({});
    ASSERT_TRUE(none.ok);
    EXPECT_TRUE(none.arguments.folder.empty());
    EXPECT_FALSE(none.arguments.json || none.arguments.load || none.arguments.version);

    // The folder stands between options and contains a space, yet is one argument.
    const ParsedArguments all = parse({u"--load", u"C:\\Program Files\\orviZIL", u"--json", u"--version"});
    ASSERT_TRUE(all.ok);
    EXPECT_EQ(all.arguments.folder, u"C:\\Program Files\\orviZIL");
    EXPECT_TRUE(all.arguments.json && all.arguments.load && all.arguments.version);
    EXPECT_FALSE(all.arguments.help);

    const ParsedArguments help = parse({u"--help"});
    ASSERT_TRUE(help.ok);
    EXPECT_TRUE(help.arguments.help);
}

TEST(DoctorArgumentsTest, WrongArgumentsAreNamed) {
    struct Case {
        std::vector<std::u16string_view> arguments;
        std::u16string error;
    };
    // With two folders the error names the second, so a, b gives b. An empty folder argument is an
    // error, while no folder at all is accepted.
    const std::vector<Case> cases{
        {{u"--jsn"}, u"unknown option --jsn"},          {{u"-json"}, u"unknown option -json"},
        {{u"/json", u"x"}, u"more than one folder: x"},  // "/json" is a folder's name, not an option
        {{u"a", u"b"}, u"more than one folder: b"},     {{u""}, u"the folder is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.error));
        const ParsedArguments parsed = parse(c.arguments);
        EXPECT_FALSE(parsed.ok);
        EXPECT_EQ(parsed.error, c.error);
    }
}

}  // namespace
}  // namespace camsub::doctor
