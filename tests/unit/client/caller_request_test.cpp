// The request as the caller laid it out: never written or read past, each
// field it holds taken, every other one at its default.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "client/caller_request.h"

namespace camsub::client {
namespace {

// Lays out requests in the test's own memory, passes them to the library's init and read
// functions, and checks what was written and what was taken. Two layouts are covered: one begins
// with cbSize, which must be set before initSizedRequest, and the older one begins with
// subprogramPath and carries no size. Both read functions give either a whole CamsubClientRequest
// or a refusal text, so the tests look at the request first and at the refusal when there is none.
constexpr std::uint8_t kGarbage = 0xCC;

// A caller's request in memory it owns, garbage in every byte, with more
// memory of the caller's right behind it.
template <class Request>
struct Frame {
    // Fills the whole frame, padding included, after the members exist. A cbSize nobody sets then
    // reads as 0xCCCCCCCC, and a default of zero written anywhere shows up as a change.
    Frame() { std::memset(this, kGarbage, sizeof *this); }
    // A byte array needs no alignment, so `behind` starts right at the end of the request and the
    // first byte written too far lands in it. A write of 0xCC itself, or one more than 64 bytes
    // past the end, goes unseen.
    bool behindUntouched() const {
        for (const std::uint8_t byte : behind) {
            if (byte != kGarbage) return false;
        }
        return true;
    }
    Request request;
    std::array<std::uint8_t, 64> behind;
};

// The tests only compare the address of this callback and of the next one, so their bodies stay
// empty.
void timeoutCallback(void*, void*, std::uint32_t) {}
void outputCallback(void*, const char*, std::size_t) {}

TEST(CallerRequest, InitSetsTheDefaultsWithinTheCallersSizeAndNothingBehind) {
    Frame<CamsubClientRequest> frame;
    // Has to come before the init call: with the garbage still in cbSize the init would leave the
    // request alone, as the next test shows.
    frame.request.cbSize = sizeof frame.request;
    initSizedRequest(&frame.request);
    EXPECT_EQ(frame.request.cbSize, sizeof(CamsubClientRequest));
    CamsubClientRequest defaults{};
    defaults.cbSize = sizeof defaults;
    // Compares raw bytes, so the init has to clear the padding between fields too, not just assign
    // each field.
    EXPECT_EQ(std::memcmp(&frame.request, &defaults, sizeof defaults), 0);
    EXPECT_TRUE(frame.behindUntouched());
}

TEST(CallerRequest, ASizeTheLibraryDoesNotKnowIsNeitherWrittenNorRun) {
    // Only the exact size is accepted: one byte less and eight bytes more are both refused. The
    // first case is what four garbage bytes read as, 3435973836 in the refusal text.
    const struct {
        const char* name;
        std::uint32_t cbSize;
    } cases[] = {
        {"never set", 0xCCCCCCCCu},
        {"zero", 0},
        {"one short of the request", sizeof(CamsubClientRequest) - 1},
        {"a header newer than the library", sizeof(CamsubClientRequest) + 8},
        {"the size of the request without one", sizeof(UnsizedRequest)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame<CamsubClientRequest> frame;
        frame.request.cbSize = c.cbSize;
        initSizedRequest(&frame.request);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&frame.request);
        std::size_t changed = 0;
        // Starts at subprogramPath because the test itself wrote cbSize. It counts the changed
        // bytes instead of stopping at the first, so a failure tells how much was written.
        for (std::size_t i = offsetof(CamsubClientRequest, subprogramPath); i < sizeof frame.request; ++i) {
            changed += bytes[i] != kGarbage ? 1 : 0;
        }
        EXPECT_EQ(changed, 0u);
        EXPECT_TRUE(frame.behindUntouched());

        // Every field but cbSize still holds garbage here, pointers included, so the refusal has
        // to rest on the size alone, before any other field is used.
        const RequestOrRefusal read = readSizedRequest(&frame.request);
        EXPECT_FALSE(read.request);
        EXPECT_EQ(read.refusal, "cbSize is " + std::to_string(c.cbSize) + ", not the size of a request (" +
                                    std::to_string(sizeof(CamsubClientRequest)) +
                                    " in this library): set it to sizeof(CamsubClientRequest) before "
                                    "camsub_client_init_request");
    }
}

TEST(CallerRequest, ASizedRequestIsTakenAsTheCallerSetIt) {
    const char* const arguments[] = {"-c1"};
    int context = 0;
    CamsubClientRequest request{};
    request.cbSize = sizeof request;
    request.subprogramPath = "C:\\x\\orviZILCAMSub.exe";
    request.command = 5;
    request.timeoutMs = 250;
    request.arguments = arguments;
    request.argumentCount = 1;
    request.onTimeout = timeoutCallback;
    request.onTimeoutContext = &context;
    const RequestOrRefusal read = readSizedRequest(&request);
    ASSERT_TRUE(read.request) << read.refusal;
    // Equal bytes mean equal pointers: the request read back refers to the caller's own strings,
    // argument array and context, which must therefore outlive it.
    EXPECT_EQ(std::memcmp(&*read.request, &request, sizeof request), 0);
}

TEST(CallerRequest, ARequestWithoutASizeIsReadAsTheFirstHeaderLaidItOut) {
    const char* const arguments[] = {"-c1", "-d2"};
    int outputContext = 0;
    Frame<UnsizedRequest> frame;
    // With no size to go by, this init may write sizeof(UnsizedRequest) bytes at most; filling in
    // the longer layout would spill into `behind`.
    initUnsizedRequest(&frame.request);
    EXPECT_TRUE(frame.behindUntouched()) << "the first layout is the shortest a caller can have";
    EXPECT_EQ(frame.request.subprogramPath, nullptr);
    EXPECT_EQ(frame.request.flags, 0u);

    frame.request.subprogramPath = "sub.exe";
    frame.request.command = 3;
    frame.request.device = 4;
    frame.request.relaunchText = "/rb1";
    frame.request.restartCount = 6;
    frame.request.timeoutMs = 7000;
    frame.request.blockName = "Local\\b";
    frame.request.workingDirectory = "C:\\w";
    frame.request.onOutput = outputCallback;
    frame.request.onOutputContext = &outputContext;
    frame.request.arguments = arguments;
    frame.request.argumentCount = 2;
    frame.request.flags = CAMSUB_CLIENT_CALLER_BLOCK;
    const RequestOrRefusal read = readUnsizedRequest(&frame.request);
    ASSERT_TRUE(read.request) << read.refusal;
    const CamsubClientRequest& whole = *read.request;
    // The caller never gave a size. The reader fills it in, so code after it handles a single
    // layout whichever entry was used.
    EXPECT_EQ(whole.cbSize, sizeof(CamsubClientRequest));
    EXPECT_STREQ(whole.subprogramPath, "sub.exe");
    EXPECT_EQ(whole.command, 3);
    EXPECT_EQ(whole.device, 4);
    EXPECT_STREQ(whole.relaunchText, "/rb1");
    EXPECT_EQ(whole.restartCount, 6);
    EXPECT_EQ(whole.timeoutMs, 7000u);
    EXPECT_STREQ(whole.blockName, "Local\\b");
    EXPECT_STREQ(whole.workingDirectory, "C:\\w");
    EXPECT_EQ(whole.onOutput, outputCallback);
    EXPECT_EQ(whole.onOutputContext, &outputContext);
    // Compared as a pointer, unlike the texts above: the array is handed on, not copied.
    EXPECT_EQ(whole.arguments, arguments);
    EXPECT_EQ(whole.argumentCount, 2u);
    EXPECT_EQ(whole.flags, CAMSUB_CLIENT_CALLER_BLOCK);
    // What the first layout lacks is the default, whatever lies behind it.
    EXPECT_EQ(whole.onTimeout, nullptr);
    EXPECT_EQ(whole.onTimeoutContext, nullptr);
}

// A request of 1.1 or later handed to the entry for earlier programs (as by
// GetProcAddress of "camsub_client_run"): its cbSize, where that entry expects
// the subprogram's path, is no address, and the run is refused, never made
// with the fields read one place off.
TEST(CallerRequest, ASizedRequestAtTheEntryWithoutASizeIsRefused) {
    CamsubClientRequest sized{};
    sized.cbSize = sizeof sized;
    initSizedRequest(&sized);
    // Where a pointer is wider than cbSize, the path field takes in the bytes after cbSize as
    // well. They are zero here, which is why the refusal can name exactly sizeof sized.
    const RequestOrRefusal read = readUnsizedRequest(reinterpret_cast<const UnsizedRequest*>(&sized));
    EXPECT_FALSE(read.request);
    EXPECT_EQ(read.refusal, "the request's first field holds " + std::to_string(sizeof sized) +
                                ", which is no address: this entry takes the request of a program built before 1.1, "
                                "which begins with subprogramPath; a request that begins with cbSize goes to "
                                "camsub_client_run_sized (what camsub_client_run names in the header since 1.1)");

    // The lowest address there can be is read as one; a null path is the default.
    UnsizedRequest request{};
    // The limit lies between 0xFFFF, refused, and 0x10000, accepted. Nothing is stored at these
    // addresses, so the reader must judge the pointer's value without following it.
    for (const std::uintptr_t path : {std::uintptr_t{0xFFFF}, std::uintptr_t{0x10000}, std::uintptr_t{0}}) {
        request.subprogramPath = reinterpret_cast<const char*>(path);
        EXPECT_EQ(readUnsizedRequest(&request).request.has_value(), path != 0xFFFF) << path;
    }
}

TEST(CallerRequest, NoRequestIsRefused) {
    EXPECT_EQ(readSizedRequest(nullptr).refusal, "no request (null pointer)");
    EXPECT_EQ(readUnsizedRequest(nullptr).refusal, "no request (null pointer)");
    // Nothing to compare here: the two init calls pass by returning without writing through the
    // null pointer.
    initSizedRequest(nullptr);
    initUnsizedRequest(nullptr);
}

}  // namespace
}  // namespace camsub::client
