// The scenario's crash kinds and bytes, as the recorder writes them and the
// simulator reads them back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fault/exception_codes.h"
#include "scenario/crash_kind.h"
#include "scenario/hex_bytes.h"

namespace camsub::scenario {
namespace {

TEST(CrashKindTest, EachKindIsReadBackByItsNameAndListedOnce) {
    const std::string names = crashKindNames();
    // Reading each name back to its own kind also shows that no two of these kinds share a name.
    for (CrashKind kind :
         {CrashKind::AccessViolation, CrashKind::ReadViolation, CrashKind::ExecuteViolation, CrashKind::StackOverflow,
          CrashKind::IllegalInstruction, CrashKind::DivideByZero, CrashKind::Breakpoint, CrashKind::CppException}) {
        const std::string_view name = crashKindName(kind);
        SCOPED_TRACE(std::string(name));
        EXPECT_EQ(crashKindNamed(name), kind);
        // The first and last match at one position mean one occurrence, which also rules out a
        // name that is part of another. For a missing name both searches give npos and agree, so
        // the next check is needed as well.
        EXPECT_EQ(names.find(name), names.rfind(name));
        EXPECT_NE(names.find(name), std::string::npos);
    }
    EXPECT_EQ(crashKindNamed("access violation"), std::nullopt);
    EXPECT_EQ(crashKindNamed(""), std::nullopt);
}

// For an access violation the access decides between three kinds; the other rows have no access,
// and the code alone decides. No row yields CppException: 0xE06D7363 gives no kind, just like 0.
TEST(CrashKindTest, AnExceptionIsTheKindThatRaisesIt) {
    struct Case {
        std::uint32_t code;
        std::optional<std::uint64_t> access;
        std::optional<CrashKind> kind;
    };
    const Case cases[] = {
        {fault::kAccessViolation, fault::kWriteAccess, CrashKind::AccessViolation},
        {fault::kAccessViolation, fault::kReadAccess, CrashKind::ReadViolation},
        {fault::kAccessViolation, fault::kExecuteAccess, CrashKind::ExecuteViolation},
        // Without the access the worker reports, nothing says which.
        {fault::kAccessViolation, std::nullopt, std::nullopt},
        {fault::kStackOverflow, std::nullopt, CrashKind::StackOverflow},
        {fault::kIllegalInstruction, std::nullopt, CrashKind::IllegalInstruction},
        {fault::kIntegerDivideByZero, std::nullopt, CrashKind::DivideByZero},
        {fault::kBreakpoint, std::nullopt, CrashKind::Breakpoint},
        {0xE06D7363u, std::nullopt, std::nullopt},
        {0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(crashKindFor(c.code, c.access), c.kind);
    }
}

TEST(HexBytesTest, BytesSurviveTheirTextAndAWrongPairIsPlaced) {
    // 0x7F and 0x80 lie on either side of the sign bit, so a byte widened as a signed value would
    // show up as wrong text.
    const std::vector<unsigned char> bytes{0x00, 0x7F, 0x80, 0xAB, 0xFF};
    const std::string text = hexBytes(bytes.data(), bytes.size());
    EXPECT_EQ(text, "007F80ABFF");
    EXPECT_EQ(readHexBytes(text).bytes, bytes);
    EXPECT_EQ(readHexBytes(text).wrongAt, std::nullopt);

    struct Case {
        std::string_view text;
        std::vector<unsigned char> bytes;
        std::optional<std::size_t> wrongAt;
    };
    // wrongAt is the text offset where the bad pair starts, and the bytes read before it are kept.
    // "ABC" gives AB and then a lone C at 2; in "AB G0" the space is skipped and the G sits at 3.
    // White space may stand around pairs but not inside one, so "A B" fails at 0.
    const Case cases[] = {
        {"", {}, std::nullopt}, {" ab\tCD  ", {0xAB, 0xCD}, std::nullopt},
        {"ABC", {0xAB}, 2},     {"AB G0", {0xAB}, 3},
        {"A B", {}, 0},         {"-1", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const HexReading reading = readHexBytes(c.text);
        EXPECT_EQ(reading.bytes, c.bytes);
        EXPECT_EQ(reading.wrongAt, c.wrongAt);
    }
}

}  // namespace
}  // namespace camsub::scenario
