// The machine's facts as JSON for the bundle and as lines for its summary.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/machine_facts.h"

namespace camsub::support {
namespace {

// These facts make five lines in the text form, one for Windows, machine, program, code pages and
// locales; the line count in the last test builds on that.
MachineFacts someMachine() {
    MachineFacts facts;
    facts.windowsVersion = u"10.0.19045";
    facts.windowsProductName = u"Windows 10 Pro 22H2";
    facts.machineArchitecture = u"x64";
    facts.programBits = 32;
    facts.wow64 = true;
    facts.ansiCodePage = 1252;
    facts.oemCodePage = 850;
    facts.userLocale = u"de-DE";
    facts.systemLocale = u"en-US";
    return facts;
}

// Each text needs its own treatment in JSON: backslashes in the path, quotes in the product name,
// characters beyond ASCII in the company name and control characters in the description.
ModuleFacts readModule() {
    ModuleFacts module;
    module.path = u"C:\\Cam\\ORVIZIL_CAM.dll";
    module.size = 4096;
    module.fileVersion = u"1.2.3.4";
    module.productName = u"Cam \"Pro\"";
    module.companyName = u"Caf\u00E9 \u30AB\u30E1\u30E9";
    module.fileDescription = u"tab\there\nline\u0001";
    module.sha256 = std::string(64, 'a');
    // The value is optional: false is a definite "not signed", while an empty optional stands for
    // not known and becomes null.
    module.signaturePresent = false;
    return module;
}

TEST(MachineFactsJsonTest, IsIndentedByTwoSpacesWithEveryStringEscaped) {
    MachineFacts facts = someMachine();
    facts.modules.push_back(readModule());

    // Comparing the whole text fixes the key order, the indentation, the commas and the final line
    // end. Characters beyond ASCII are written as plain UTF-8 bytes, tab and line end get their
    // short escapes, and U+0001 gets the four-digit form. The module has no error text, and that
    // is written as null.
    EXPECT_EQ(machineFactsJson(facts),
              "{\n"
              "  \"windowsVersion\": \"10.0.19045\",\n"
              "  \"windowsProductName\": \"Windows 10 Pro 22H2\",\n"
              "  \"machineArchitecture\": \"x64\",\n"
              "  \"programBits\": 32,\n"
              "  \"wow64\": true,\n"
              "  \"ansiCodePage\": 1252,\n"
              "  \"oemCodePage\": 850,\n"
              "  \"userLocale\": \"de-DE\",\n"
              "  \"systemLocale\": \"en-US\",\n"
              "  \"modules\": [\n"
              "    {\n"
              "      \"path\": \"C:\\\\Cam\\\\ORVIZIL_CAM.dll\",\n"
              "      \"size\": 4096,\n"
              "      \"fileVersion\": \"1.2.3.4\",\n"
              "      \"productName\": \"Cam \\\"Pro\\\"\",\n"
              "      \"companyName\": \"Caf\xC3\xA9 \xE3\x82\xAB\xE3\x83\xA1\xE3\x83\xA9\",\n"
              "      \"fileDescription\": \"tab\\there\\nline\\u0001\",\n"
              "      \"sha256\": \"" +
                  std::string(64, 'a') +
                  "\",\n"
                  "      \"signaturePresent\": false,\n"
                  "      \"error\": null\n"
                  "    }\n"
                  "  ]\n"
                  "}\n");
}

TEST(MachineFactsJsonTest, WhatIsNotKnownIsNull) {
    MachineFacts facts;
    // Only the path and the error are set, as for a module that could not be opened; the other
    // members have to come out as null rather than as empty text or 0.
    ModuleFacts missing;
    missing.path = u"C:\\Cam\\ORVIZIL_CAM.dll";
    missing.error = u"The system cannot find the file specified.";
    facts.modules.push_back(missing);
    // This module was read, so its size and hash are known, but it has neither a file version nor
    // an answer about a signature.
    ModuleFacts notAnImage = readModule();
    notAnImage.signaturePresent = std::nullopt;
    notAnImage.fileVersion.clear();
    facts.modules.push_back(notAnImage);

    const std::string json = machineFactsJson(facts);

    for (const char* member : {"\"windowsVersion\": null", "\"windowsProductName\": null",
                               "\"machineArchitecture\": null", "\"userLocale\": null", "\"systemLocale\": null"}) {
        // The line end and exactly two spaces in front tie the match to a member of the outer
        // object, since members of a module are indented by six.
        EXPECT_NE(json.find(std::string("\n  ") + member + ",\n"), std::string::npos) << member << "\n" << json;
    }
    EXPECT_NE(json.find("      \"path\": \"C:\\\\Cam\\\\ORVIZIL_CAM.dll\",\n"
                        "      \"size\": null,\n"
                        "      \"fileVersion\": null,\n"
                        "      \"productName\": null,\n"
                        "      \"companyName\": null,\n"
                        "      \"fileDescription\": null,\n"
                        "      \"sha256\": null,\n"
                        "      \"signaturePresent\": null,\n"
                        "      \"error\": \"The system cannot find the file specified.\"\n"
                        "    },\n"),
              std::string::npos)
        << json;
    // The size of 4096 singles out the second module, because the first one's size is null. Its
    // cleared version must read null, not "".
    EXPECT_NE(json.find("      \"size\": 4096,\n      \"fileVersion\": null,\n"), std::string::npos) << json;
    // The closing brackets in the pattern tie it to the last module in the list.
    EXPECT_NE(json.find("      \"signaturePresent\": null,\n      \"error\": null\n    }\n  ]\n}\n"), std::string::npos)
        << json;
}

TEST(MachineFactsJsonTest, NoModulesIsAnEmptyList) {
    // An empty list stays on one line as [], without the line breaks that a filled list gets.
    EXPECT_NE(machineFactsJson(MachineFacts{}).find("  \"modules\": []\n}\n"), std::string::npos);
}

TEST(MachineFactsJsonTest, ALoneSurrogateIsEscapedNotLost) {
    MachineFacts facts;
    facts.userLocale = u"x\xD800y";
    EXPECT_NE(machineFactsJson(facts).find("\"userLocale\": \"x\\ud800y\""), std::string::npos);
}

TEST(MachineFactsTextTest, OneLinePerFactWithTheValuesInOneColumn) {
    MachineFacts facts = someMachine();
    facts.modules.push_back(readModule());
    ModuleFacts missing;
    missing.path = u"C:\\Cam\\camsub_fixture_helper.dll";
    missing.error = u"Access is denied.";
    facts.modules.push_back(missing);

    // Values start four spaces after the longest label. Here that is camsub_fixture_helper.dll
    // with 25 characters, so each value begins after 29. A module's label is its file name without
    // the folder, and a module with an error shows that text in place of its facts.
    EXPECT_EQ(machineFactsText(facts),
              "Windows                      10.0.19045, Windows 10 Pro 22H2\n"
              "Machine                      x64\n"
              "This program                 32-bit, under WOW64\n"
              "Code pages                   ANSI 1252, OEM 850\n"
              "Locales                      user de-DE, system en-US\n"
              "ORVIZIL_CAM.dll              version 1.2.3.4, 4096 bytes, not signed, SHA-256 " +
                  std::string(64, 'a') +
                  "\n"
                  "camsub_fixture_helper.dll    not read: Access is denied.\n");
}

TEST(MachineFactsTextTest, ControlCharactersCannotStartALineOfTheirOwn) {
    const struct {
        const char* name;
        std::u16string text;
        // Every control character turns into one question mark, so CR and LF together give two.
        // DEL counts as one too, while the printable rest of an escape sequence stays. The JSON
        // form differs: there such characters are escaped and can be recovered.
        std::string shown;
    } cases[] = {
        {"a line end", u"a\r\nWindows    forged", "a??Windows    forged"},
        {"escape and delete", u"\u001B[2J\u007F", "?[2J?"},
        {"non-ASCII stays", u"Caf\u00E9", "Caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MachineFacts facts = someMachine();
        ModuleFacts module;
        module.path = u"C:\\Cam\\ORVIZIL_CAM.dll";
        module.error = c.text;
        facts.modules.push_back(module);
        const std::string text = machineFactsText(facts);
        // Without a longer label, the column is set by ORVIZIL_CAM.dll itself, which leaves four
        // spaces before the value.
        EXPECT_NE(text.find("ORVIZIL_CAM.dll    not read: " + c.shown + "\n"), std::string::npos) << text;
        // Five machine lines and one module line make six line ends. A line end let through from
        // the error text would raise the count.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
    }
}

}  // namespace
}  // namespace camsub::support
