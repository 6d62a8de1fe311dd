// The run driver and the result block, seen from the parent: real named
// mappings, the real executable, its exact console bytes and exit code.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace camsub::e2e {
namespace {

// "処理開始", the text every run that reached its block starts with.
constexpr std::u16string_view kStarted = u"\u51E6\u7406\u958B\u59CB";
// "orviZIL デバイスリスト取得完了", as an earlier device-list run leaves it.
constexpr std::u16string_view kDeviceListDone =
    u"orviZIL \u30C7\u30D0\u30A4\u30B9\u30EA\u30B9\u30C8\u53D6\u5F97\u5B8C\u4E86";

// The type of the argument decides how many bytes are written, so callers spell out widths such as
// std::int32_t{0}. The bytes are copied with memcpy, which needs no alignment at the offset.
// Nothing checks the range: offset plus size must fit in the vector.
template <typename Value>
void put(std::vector<std::uint8_t>& bytes, std::size_t offset, Value value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Writes the UTF-16 units two bytes apart, then one terminator, and leaves what follows alone.
// Putting the 4-unit kStarted over the 19-unit kDeviceListDone changes units 0 to 4; units 5 to 18
// still hold the older text, and the tests expect exactly that remainder.
void putText(std::vector<std::uint8_t>& bytes, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) put(bytes, offsetof(SharedBlock, statusText) + 2 * i, text[i]);
    put(bytes, offsetof(SharedBlock, statusText) + 2 * text.size(), u'\0');
}

// What a run that is not a command leaves: the header and the failure outcome,
// and nothing else of what the parent had there.
std::vector<std::uint8_t> afterFailedRun(std::vector<std::uint8_t> bytes, std::int32_t deviceNo) {
    // The vector came in by value, so these writes change a copy and the caller's snapshot stays
    // as it was. Every field not named here is thereby expected to keep its earlier bytes.
    put(bytes, offsetof(SharedBlock, DeviceNo), deviceNo);
    put(bytes, offsetof(SharedBlock, resultCode), std::int32_t{CAMSUB_RESULT_FAILURE});
    put(bytes, offsetof(SharedBlock, successFlag), std::int32_t{0});
    put(bytes, offsetof(SharedBlock, reserved0), std::uint32_t{0});
    putText(bytes, kStarted);
    return bytes;
}

// The case tables are written before any block exists, so the name is filled in per case. Only an
// argument equal to {name} as a whole is replaced; one that merely contains it, such as -s{name},
// would pass through unchanged.
std::vector<std::wstring> withName(std::vector<std::wstring> arguments, const std::wstring& name) {
    for (std::wstring& argument : arguments) {
        if (argument == L"{name}") argument = name;
    }
    return arguments;
}

// Ends in a bare \n; callers join such lines first and pass the whole text through crlf once.
std::string openingLine(const std::wstring& name) { return "Opening shared memory: " + utf8(name) + "\n"; }

// GoogleTest builds a new fixture for each TEST_F, so every test runs its own copy of the
// executable from its own folder.
class SubprogramTest : public ::testing::Test {
protected:
    SubprogramTest() { folder_.copyFromBin(kSubprogram); }

    TestFolder folder_;
};

// One row of the table below. The first four values set up the block and the command line;
// deviceNo is the number expected in the block afterwards.
struct NamedRunCase {
    const char* name;
    std::uint32_t mappingSize;
    std::uint8_t fill;
    std::u16string_view earlierStatusText;  // left by an earlier run; empty for none
    std::vector<std::wstring> arguments;    // {name} stands for the block's name
    std::int32_t deviceNo;
};

// The expected block is computed from the bytes before the run, so a stray write anywhere in the
// mapping fails the case, including past the block in the 4096-byte one. The rows also pin down
// how device options combine: -d5 followed by -d12 leaves 5, but -d4 followed by -dx gives 0.
TEST_F(SubprogramTest, NamedRunChangesOnlyTheHeaderAndTheOutcome) {
    const NamedRunCase cases[] = {
        // clang-format off
        {"command 0 over a block filled with 0xAB", CAMSUB_BLOCK_SIZE, 0xAB, {}, {L"-d7", L"-c0", L"-s", L"{name}"}, 7},
        {"command 6, slash options in upper case", CAMSUB_BLOCK_SIZE, 0x00, {}, {L"/D3", L"/C6", L"/S", L"{name}"}, 3},
        {"command 9 over an earlier run's longer status text", CAMSUB_BLOCK_SIZE, 0x5A, kDeviceListDone,
         {L"-d9", L"-c9", L"-s", L"{name}"}, 9},
        {"no -c at all, in a mapping larger than the block", 4096, 0xCD, {}, {L"-s", L"{name}", L"-d1"}, 1},
        {"malformed options change nothing", CAMSUB_BLOCK_SIZE, 0xEE, {},
         {L"-d5", L"-d12", L"-c", L"-x", L"-c42", L"-s", L"{name}"}, 5},
        {"-dx reads as device 0", CAMSUB_BLOCK_SIZE, 0x77, {}, {L"-d4", L"-dx", L"-s", L"{name}"}, 0},
        // clang-format on
    };
    for (const NamedRunCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto block = makeBlock({uniqueBlockName(), MappingKind::Pagefile, c.mappingSize, c.fill});
        ASSERT_TRUE(block);
        // The earlier text is laid over the fill pattern in a copy, which is then written back
        // whole.
        if (!c.earlierStatusText.empty()) {
            std::vector<std::uint8_t> earlier = block->bytes();
            putText(earlier, c.earlierStatusText);
            ASSERT_TRUE(block->write(0, earlier.data(), earlier.size()));
        }
        // Must come after the earlier text is in place, since the tail of that text is part of
        // what should survive the run.
        const std::vector<std::uint8_t> before = block->bytes();

        const RunResult run = runSubprogram(folder_, withName(c.arguments, block->name()));

        EXPECT_EQ(run.end, ChildEnd::Exited);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(run.output, crlf(openingLine(block->name()) + "Error!\n"));
        EXPECT_EQ(run.errorOutput, "");
        EXPECT_EQ(block->bytes(), afterFailedRun(before, c.deviceNo));
    }
}

TEST_F(SubprogramTest, BlockNameReachesTheSystemUnchanged) {
    // The prefix is 6 characters long. What remains keeps the hand-made names below unique,
    // including the one without a namespace.
    const std::wstring tag = uniqueBlockName().substr(6);  // without "Local\"
    const std::wstring names[] = {
        L"Local\\with spaces " + tag,
        L"Local\\\u30AB\u30E1\u30E9 " + tag,  // カメラ
        L"Local\\a \"quoted\" name " + tag,  L"no-namespace-" + tag, L"Local\\" + std::wstring(200, L'n') + tag,
    };
    for (const std::wstring& name : names) {
        SCOPED_TRACE(utf8(name));
        auto block = makeBlock({name, MappingKind::Pagefile, CAMSUB_BLOCK_SIZE, 0x11});
        ASSERT_TRUE(block);

        const RunResult run = runSubprogram(folder_, {L"-d6", L"-s", name});

        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(run.output, crlf(openingLine(name) + "Error!\n"));
        // The console line alone would only show that the name was printed correctly. Finding 6 in
        // this block shows that the name also opened the right mapping.
        EXPECT_EQ(block->block()->DeviceNo, 6);
    }
}

// Both blocks start with the same fill, so only the run can make them differ. The first must stay
// identical byte for byte even though its name is announced.
TEST_F(SubprogramTest, LastBlockNameWinsAndEachIsAnnounced) {
    auto first = makeBlock({uniqueBlockName(), MappingKind::Pagefile, CAMSUB_BLOCK_SIZE, 0x22});
    auto second = makeBlock({uniqueBlockName(), MappingKind::Pagefile, CAMSUB_BLOCK_SIZE, 0x22});
    ASSERT_TRUE(first && second);
    const std::vector<std::uint8_t> firstBefore = first->bytes();
    const std::vector<std::uint8_t> secondBefore = second->bytes();

    const RunResult run = runSubprogram(folder_, {L"-s", first->name(), L"-d4", L"-s", second->name()});

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output, crlf(openingLine(first->name()) + openingLine(second->name()) + "Error!\n"));
    EXPECT_EQ(first->bytes(), firstBefore);
    EXPECT_EQ(second->bytes(), afterFailedRun(secondBefore, 4));
}

// The second case puts a usable block ahead of the missing one, which shows that the run does not
// fall back to an earlier name when the last one cannot be opened.
TEST_F(SubprogramTest, MissingBlockEndsWithExitCode1AndItsTwoLines) {
    auto existing = makeBlock({uniqueBlockName(), MappingKind::Pagefile, CAMSUB_BLOCK_SIZE, 0x33});
    ASSERT_TRUE(existing);
    const std::vector<std::uint8_t> before = existing->bytes();
    // Only a name is generated here and no block is made for it, so the open has nothing to find.
    const std::wstring missing = uniqueBlockName();

    struct Case {
        const char* name;
        std::vector<std::wstring> arguments;
        std::string output;
    } cases[] = {
        // clang-format off
        {"no mapping of that name", {L"-d0", L"-c0", L"-s", missing},
         openingLine(missing) + "Failed to open shared memory: " + utf8(missing) + "\n"},
        {"an existing block named first, a missing one last", {L"-s", existing->name(), L"-s", missing},
         openingLine(existing->name()) + openingLine(missing) + "Failed to open shared memory: " +
             utf8(missing) + "\n"},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = runSubprogram(folder_, c.arguments);
        EXPECT_EQ(run.end, ChildEnd::Exited);
        EXPECT_EQ(run.exitCode, 1u);
        EXPECT_EQ(run.output, crlf(c.output));
        EXPECT_EQ(run.errorOutput, "");
    }
    // Compared once after both cases, so it also covers the run that named this block first.
    EXPECT_EQ(existing->bytes(), before);
}

// Here the name does exist, so opening succeeds and mapping the view is what fails. That is told
// apart from a missing block by exit code 2 instead of 1 and by a message that does not repeat the
// name.
TEST_F(SubprogramTest, UnmappableBlockEndsWithExitCode2AndIsNotWritten) {
    const struct {
        const char* name;
        MappingKind kind;
    } cases[] = {
        {"a 1024-byte file-backed mapping", MappingKind::SmallFile},
        {"a read-only file-backed mapping", MappingKind::ReadOnlyFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto block = makeBlock({uniqueBlockName(), c.kind, CAMSUB_BLOCK_SIZE, 0x3C});
        ASSERT_TRUE(block);
        const std::vector<std::uint8_t> before = block->bytes();

        const RunResult run = runSubprogram(folder_, {L"-d1", L"-c0", L"-s", block->name()});

        EXPECT_EQ(run.end, ChildEnd::Exited);
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_EQ(run.output, crlf(openingLine(block->name()) + "Failed to map view of shared memory\n"));
        EXPECT_EQ(block->bytes(), before);
    }
}

// With no block to inspect, the console text and the exit code are the whole result. The absence
// of an opening line shows that no name was accepted. The last two rows differ in whether a name
// is attached to -s, yet both expect the same output, because the option is the final argument in
// each.
TEST_F(SubprogramTest, PrivateRunsStillPrintTheirTrace) {
    const struct {
        const char* name;
        std::vector<std::wstring> arguments;
        std::string output;
    } cases[] = {
        {"no arguments: the usage line first", {}, "orviZILCAMSub -dDEVICE_NO -sSHAREDMEMMORYNAME\nError!\n"},
        {"device and command, no block name", {L"-d2", L"-c0"}, "Error!\n"},
        {"-s as the last argument is not taken", {L"-d1", L"-c9", L"-s"}, "Error!\n"},
        {"-sNAME as the last argument is not taken", {L"-d1", L"-sNAME"}, "Error!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = runSubprogram(folder_, c.arguments);
        EXPECT_EQ(run.end, ChildEnd::Exited);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(run.output, crlf(c.output));
        EXPECT_EQ(run.errorOutput, "");
    }
}

}  // namespace
}  // namespace camsub::e2e
