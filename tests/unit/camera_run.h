#pragma once

// One run of a camera command against the fake platform, in a parent's block
// pre-filled with 0xA5 so that every byte the run writes shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "block/shared_block.h"
#include "driver/run.h"
#include "platform/fake/fake_platform.h"
#include "scripted_camera_library.h"

namespace camsub::testing {

struct ByteRange {
    std::size_t offset;
    std::size_t size;
};
inline constexpr ByteRange kHeaderWords{4, 16};  // resultCode, successFlag, reserved word, DeviceNo
inline constexpr ByteRange kIsUsb30Word{324, 4};
inline constexpr ByteRange kPTypeWord{328, 4};
inline constexpr ByteRange kStatusText{332, 512};
inline ByteRange slotRange(std::size_t slot) { return {844 + 588 * slot, 588}; }

// What a word of the pre-filled block reads as when nothing wrote it.
inline constexpr std::int32_t kUntouchedWord = static_cast<std::int32_t>(0xA5A5A5A5u);

class CameraRun {
public:
    explicit CameraRun(unsigned exports) : library(fake, exports) {
        fake.fileMappings.existing[u"blk"].memory.assign(CAMSUB_BLOCK_SIZE, std::byte{0xA5});
        before_ = fake.fileMappings.existing[u"blk"].memory;
    }

    ExitCode run(std::vector<std::u16string_view> arguments) {
        arguments.insert(arguments.begin(), u"orviZILCAMSub.exe");
        platform::Platform os = fake.platform();
        return runSubprogram(arguments, os);
    }

    SharedBlock& block() { return *reinterpret_cast<SharedBlock*>(fake.fileMappings.existing[u"blk"].memory.data()); }

    // The first offset whose byte the run changed outside the given ranges; -1 when none.
    long firstChangeOutside(const std::vector<ByteRange>& written) {
        const std::vector<std::byte>& after = fake.fileMappings.existing[u"blk"].memory;
        for (std::size_t offset = 0; offset < CAMSUB_BLOCK_SIZE; ++offset) {
            const bool allowed = std::any_of(written.begin(), written.end(), [&](const ByteRange& range) {
                return offset >= range.offset && offset < range.offset + range.size;
            });
            if (!allowed && after[offset] != before_[offset]) return static_cast<long>(offset);
        }
        return -1;
    }

    // The library's calls and the pauses between them, in order.
    platform::fake::CallLog libraryCalls() const {
        platform::fake::CallLog picked;
        std::copy_if(fake.calls.begin(), fake.calls.end(), std::back_inserter(picked),
                     [](const std::string& call) { return call.starts_with("ORVI_") || call.starts_with("Sleep("); });
        return picked;
    }

    // Loaded once after its console line; every lookup before the first call;
    // unloaded once, after the last console line and before the block goes.
    void expectLibraryLifecycle() const {
        const platform::fake::CallLog& calls = fake.calls;
        const auto index = [&](const std::string& call) {
            return std::find(calls.begin(), calls.end(), call) - calls.begin();
        };
        const auto lastIndex = [&](auto predicate) {
            const auto found = std::find_if(calls.rbegin(), calls.rend(), predicate);
            return found == calls.rend() ? -1L : static_cast<long>(calls.rend() - found - 1);
        };
        const auto firstIndex = [&](auto predicate) {
            return static_cast<long>(std::find_if(calls.begin(), calls.end(), predicate) - calls.begin());
        };
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "LoadLibrary(ORVIZIL_CAM.dll)"), 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "FreeLibrary"), 1);
        EXPECT_LT(index("stdout:Loading orviCAM_DLL:\n"), index("LoadLibrary(ORVIZIL_CAM.dll)"));
        EXPECT_LT(lastIndex([](const std::string& c) { return c.starts_with("GetProcAddress("); }),
                  firstIndex([](const std::string& c) { return c.starts_with("ORVI_"); }));
        EXPECT_LT(lastIndex([](const std::string& c) { return c.starts_with("stdout:"); }), index("FreeLibrary"));
        EXPECT_EQ(index("FreeLibrary") + 1, index("UnmapViewOfFile"));
    }

    platform::fake::FakePlatform fake;
    ScriptedCameraLibrary library;

private:
    std::vector<std::byte> before_;
};

}  // namespace camsub::testing
