/*
 * Checks the list of files that travels inside a support bundle: how it is written, how strictly
 * it is read back and how an archive's entries are compared with it. manifestJson writes one fixed
 * layout, while parseManifest accepts other JSON spellings of the same members but no additional,
 * missing or repeated ones. A failed read gives a reason and no files. checkAgainstManifest works
 * on lists already read and returns the mismatch as text, or nothing when both agree.
 */
#include "support/manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace camsub::support {

// Comparing vectors of ManifestFile looks this operator up from inside the standard library, which
// finds it through the namespace of ManifestFile. Moved into the unnamed namespace below, it would
// no longer be found.
bool operator==(const ManifestFile& a, const ManifestFile& b) {
    return a.name == b.name && a.size == b.size && a.sha256 == b.sha256;
}

namespace {

const std::string kHashA(64, 'a');
// 64 characters that use each hexadecimal digit, and different from kHashA so that mixed-up hashes
// show.
const std::string kHashB = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// A manifest of one file whose entry is `file`, to try one value at a time.
std::string withFile(std::string_view file) {
    // The entry is inserted as it stands, without escaping, so a case can pass broken JSON,
    // several entries or none.
    return "{\"format\": \"camsub-support bundle 1\", \"programBits\": 64, \"files\": [" + std::string(file) + "]}";
}

TEST(ManifestTest, IsWrittenOneFileToALine) {
    // The second name contains quotes, which must be escaped, and its size of 0 must still be
    // written as a number.
    const std::vector<ManifestFile> files{{"summary.txt", 12, kHashA}, {"dumps/a \"b\".dmp", 0, kHashB}};
    EXPECT_EQ(manifestJson(64, files),
              "{\n"
              "  \"format\": \"camsub-support bundle 1\",\n"
              "  \"programBits\": 64,\n"
              "  \"files\": [\n"
              "    {\"name\": \"summary.txt\", \"size\": 12, \"sha256\": \"" +
                  kHashA +
                  "\"},\n"
                  "    {\"name\": \"dumps/a \\\"b\\\".dmp\", \"size\": 0, \"sha256\": \"" +
                  kHashB +
                  "\"}\n"
                  "  ]\n"
                  "}\n");
    // With no files the list is closed on the same line.
    EXPECT_EQ(manifestJson(32, {}),
              "{\n  \"format\": \"camsub-support bundle 1\",\n  \"programBits\": 32,\n  \"files\": []\n}\n");
}

TEST(ManifestTest, ReadsBackWhatItWrites) {
    // 9007199254740992 is 2^53, the largest size the reader accepts. The names cover UTF-8
    // sequences of three and four bytes, a backslash, a tab and the control character 0x01. That
    // last literal is split in two because a \x escape takes in every hexadecimal digit after it,
    // and the c of "controls" is one.
    const std::vector<std::vector<ManifestFile>> lists{
        {},
        {{"summary.txt", 1, kHashA}},
        {{"doctor/report.json", 9007199254740992, kHashB},
         {"scenario/\xE5\x87\xA6\xE7\x90\x86 \xF0\x9F\x93\xB7.txt", 3, kHashA},
         {"odd\\name\twith\x01"
          "controls",
          4, kHashA}},
    };
    for (const std::vector<ManifestFile>& files : lists) {
        for (const int bits : {32, 64}) {
            const std::string json = manifestJson(bits, files);
            SCOPED_TRACE(json);
            const ManifestRead read = parseManifest(json);
            // An empty error is the sign of success; the other members are compared only to show
            // that nothing was lost on the way.
            EXPECT_EQ(read.error, "");
            EXPECT_EQ(read.programBits, bits);
            EXPECT_EQ(read.files, files);
        }
    }
}

TEST(ManifestTest, ReadsAnyJsonSpellingOfTheFormat) {
    const std::string json =
        " \r\n\t{\"files\":[{\"sha256\":\"" + kHashA +
        "\",\"size\":0,\"name\":\"a\\/\\u00e9\\ud83d\\udcf7\\n\"}],\"programBits\":32,\"format\":\"camsub-support "
        "bundle 1\"}\n\n";
    const ManifestRead read = parseManifest(json);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.programBits, 32);
    EXPECT_EQ(read.files, (std::vector<ManifestFile>{{"a/\xC3\xA9\xF0\x9F\x93\xB7\n", 0, kHashA}}));
}

TEST(ManifestTest, RefusesAnythingElseWithAReason) {
    const std::string file = "{\"name\": \"a\", \"size\": 1, \"sha256\": \"" + kHashA + "\"}";
    // Differs from the entry above in its name alone, so that two files can be listed without
    // tripping the check for duplicates.
    const std::string otherFile = "{\"name\": \"b\", \"size\": 1, \"sha256\": \"" + kHashA + "\"}";
    struct Case {
        std::string json;
        // A part of the expected message, searched for below, so the wording around it may change.
        std::string reason;
    };
    // The cut at 75 characters falls right after the first entry's "name": and leaves the value
    // missing. Sizes must be plain digits: 1.0 and 1e3 are valid JSON numbers and are still
    // refused, and 2^53 + 1 is one too many. The bytes C0 AF are an overlong form of the slash,
    // which UTF-8 forbids. In the last case programBits is missing as well, but the repeated key
    // is met first and is the one reported.
    const std::vector<Case> cases{
        {"", "something else where the manifest's object belongs"},
        {"[]", "something else where the manifest's object belongs"},
        {"{\"format\": \"camsub-support bundle 2\", \"programBits\": 64, \"files\": []}",
         "format is not \"camsub-support bundle 1\""},
        {"{\"format\": \"camsub-support bundle 1\", \"programBits\": 64}", "no \"files\""},
        {"{\"programBits\": 64, \"files\": []}", "no \"format\""},
        {"{\"format\": \"camsub-support bundle 1\", \"files\": []}", "no \"programBits\""},
        {"{\"format\": \"camsub-support bundle 1\", \"programBits\": 16, \"files\": []}", "neither 32 nor 64"},
        {"{\"format\": \"camsub-support bundle 1\", \"programBits\": \"64\", \"files\": []}",
         "something else where the program's bitness belongs"},
        {"{\"format\": \"camsub-support bundle 1\", \"programBits\": 64, \"files\": [], \"files\": []}",
         "the key \"files\" twice"},
        {"{\"format\": \"camsub-support bundle 1\", \"programBits\": 64, \"files\": [], \"extra\": 1}",
         "unknown key \"extra\""},
        {withFile(file) + " x", "more after its object"},
        {withFile(file) + "{}", "more after its object"},
        {withFile(file).substr(0, 75), "something else where"},
        {withFile(file + "," + file), "lists \"a\" twice"},
        {withFile(file + "," + otherFile + ","), "something else where a file belongs"},
        {withFile("[" + file + "]"), "something else where a file belongs"},
        {withFile("{\"name\": \"a\", \"size\": 1}"), "no \"sha256\""},
        {withFile("{\"name\": \"a\", \"name\": \"b\", \"size\": 1, \"sha256\": \"" + kHashA + "\"}"),
         "the key \"name\" twice"},
        {withFile("{\"name\": \"a\", \"size\": 1, \"sha256\": \"" + kHashA + "\", \"mode\": 1}"),
         "unknown key \"mode\""},
        {withFile("{\"name\": \"\", \"size\": 1, \"sha256\": \"" + kHashA + "\"}"), "empty name"},
        {withFile("{\"name\": {\"a\": 1}, \"size\": 1, \"sha256\": \"" + kHashA + "\"}"),
         "something else where a file's name belongs"},
        {withFile("{\"name\": \"a\", \"size\": \"1\", \"sha256\": \"" + kHashA + "\"}"),
         "something else where a file's size belongs"},
        {withFile("{\"name\": \"a\", \"size\": 9007199254740993, \"sha256\": \"" + kHashA + "\"}"), "beyond 2^53"},
        {withFile("{\"name\": \"a\", \"size\": 99999999999999999999999, \"sha256\": \"" + kHashA + "\"}"),
         "beyond 2^53"},
        {withFile("{\"name\": \"a\", \"size\": -1, \"sha256\": \"" + kHashA + "\"}"), "size belongs"},
        {withFile("{\"name\": \"a\", \"size\": 01, \"sha256\": \"" + kHashA + "\"}"), "size belongs"},
        {withFile("{\"name\": \"a\", \"size\": 1.0, \"sha256\": \"" + kHashA + "\"}"), "size belongs"},
        {withFile("{\"name\": \"a\", \"size\": 1e3, \"sha256\": \"" + kHashA + "\"}"), "size belongs"},
        {withFile("{\"name\": \"a\", \"size\": 1, \"sha256\": \"" + std::string(64, 'A') + "\"}"),
         "SHA-256 of \"a\" is not 64 lowercase"},
        {withFile("{\"name\": \"a\", \"size\": 1, \"sha256\": \"" + kHashA + "0\"}"), "is not 64 lowercase"},
        {withFile("{\"name\": \"a\", \"size\": 1, \"sha256\": \"" + std::string(64, 'g') + "\"}"),
         "is not 64 lowercase"},
        {withFile("{\"name\": \"a\tb\", \"size\": 1, \"sha256\": \"" + kHashA + "\"}"), "control character"},
        {withFile("{\"name\": \"a\\x\", \"size\": 1, \"sha256\": \"" + kHashA + "\"}"), "unknown escape"},
        {withFile("{\"name\": \"a\\u12\", \"size\": 1, \"sha256\": \"" + kHashA + "\"}"), "four hexadecimal digits"},
        {withFile("{\"name\": \"a\\ud83d\", \"size\": 1, \"sha256\": \"" + kHashA + "\"}"), "half of a surrogate"},
        {withFile("{\"name\": \"a\\udcf7\", \"size\": 1, \"sha256\": \"" + kHashA + "\"}"), "half of a surrogate"},
        {withFile("{\"name\": \"a\xC0\xAF\", \"size\": 1, \"sha256\": \"" + kHashA + "\"}"), "not UTF-8 text"},
        {"{\"format\": \"camsub-support bundle 1\", \"files\": [], \"format\": \"camsub-support bundle 1\"}",
         "the key \"format\" twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const ManifestRead read = parseManifest(c.json);
        EXPECT_NE(read.error.find(c.reason), std::string::npos) << read.error;
        // Entries that were read correctly before the error must not be handed out, as in the case
        // where the same file is listed twice.
        EXPECT_TRUE(read.files.empty());
    }
}

TEST(ManifestTest, TheArchiveIsCheckedAgainstIt) {
    const std::vector<ManifestFile> manifest{{"summary.txt", 5, kHashA}, {"dumps/x.dmp", 7, kHashB}};
    struct Case {
        std::vector<ManifestFile> entries;
        // The complete message, compared as a whole; empty when the archive matches.
        std::optional<std::string> mismatch;
    };
    const std::vector<Case> cases{
        {{{"summary.txt", 5, kHashA}, {"manifest.json", 99, kHashB}, {"dumps/x.dmp", 7, kHashB}}, std::nullopt},
        {{{"summary.txt", 5, kHashA}, {"dumps/x.dmp", 7, kHashB}}, std::nullopt},
        {{{"summary.txt", 5, kHashA}}, "\"dumps/x.dmp\" is in the manifest but not in the archive"},
        {{{"summary.txt", 5, kHashA}, {"dumps/x.dmp", 7, kHashB}, {"../evil.dll", 1, kHashA}},
         "\"../evil.dll\" is in the archive but not in the manifest"},
        {{{"summary.txt", 6, kHashA}, {"dumps/x.dmp", 7, kHashB}},
         "\"summary.txt\" has 6 bytes where the manifest says 5"},
        {{{"summary.txt", 5, kHashA}, {"dumps/x.dmp", 7, kHashA}},
         "\"dumps/x.dmp\" does not have the SHA-256 the manifest gives"},
        {{{"Summary.txt", 5, kHashA}, {"dumps/x.dmp", 7, kHashB}},
         "\"Summary.txt\" is in the archive but not in the manifest"},
        {{{"summary.txt", 5, kHashA}, {"dumps/x.dmp", 7, kHashB}, {"summary.txt", 5, kHashB}},
         "the archive holds \"summary.txt\" twice"},
        {{{"summary.txt", 5, kHashA}, {"dumps/x.dmp", 7, kHashB}, {"a\x1B[2Jb", 1, kHashA}},
         "\"a\\u001b[2Jb\" is in the archive but not in the manifest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mismatch.value_or("match"));
        EXPECT_EQ(checkAgainstManifest(c.entries, manifest), c.mismatch);
    }
}

TEST(ManifestTest, AManifestListingItselfDoesNotMatch) {
    // The same list is passed on both sides, so names, sizes and hashes all agree and only the
    // entry for manifest.json can cause the refusal. A manifest cannot usefully state its own
    // hash, since writing it in changes the bytes being hashed.
    const std::vector<ManifestFile> files{{"summary.txt", 5, kHashA}, {"manifest.json", 9, kHashB}};
    EXPECT_EQ(checkAgainstManifest(files, files), "the manifest lists itself");
}

}  // namespace
}  // namespace camsub::support
