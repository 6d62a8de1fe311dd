#pragma once

// A test folder with the subprogram and the camera-library simulator beside
// it, and a parent's block pre-filled with 0xAB, so that every byte a run
// writes shows against what the parent left.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "camera_library_support.h"
#include "e2e_support.h"

namespace camsub::e2e {

inline constexpr std::uint8_t kParentFill = 0xAB;
inline constexpr std::int32_t kUntouchedWord = static_cast<std::int32_t>(0xABABABABu);

// The camera commands' success status texts.
inline constexpr std::u16string_view kDone = u"\u51E6\u7406\u5B8C\u4E86";
inline constexpr std::u16string_view kDeviceListDone =
    u"orviZIL \u30C7\u30D0\u30A4\u30B9\u30EA\u30B9\u30C8\u53D6\u5F97\u5B8C\u4E86";

// With this scenario setting the simulator writes kUnloadAnnouncement to the
// subprogram's standard output when it is unloaded, past the subprogram's own
// writes: where it lands in the trace shows which lines came before the unload.
inline constexpr char kAnnounceUnload[] = "announce-unload\n";
inline constexpr char kUnloadAnnouncement[] = "ORVIZIL_CAM.dll: unload by FreeLibrary\n";

class CameraE2eTest : public ::testing::Test {
protected:
    CameraE2eTest() {
        folder.copyFromBin(kSubprogram);
        block = makeBlock({uniqueBlockName(), MappingKind::Pagefile, CAMSUB_BLOCK_SIZE, kParentFill});
        if (block) before = block->bytes();
    }

    // Runs the subprogram on the block with `arguments` and "-s NAME" after them.
    RunResult run(std::vector<std::wstring> arguments, std::chrono::milliseconds timeout = kDefaultTimeout) {
        arguments.push_back(L"-s");
        arguments.push_back(block->name());
        return runSubprogram(folder, arguments, timeout);
    }

    // The console trace a run prints on the block, from lines given with "\n".
    std::string trace(const std::string& lines) const {
        return crlf("Opening shared memory: " + utf8(std::wstring_view(block->name())) + "\n" + lines);
    }

    // The block as the parent left it with the writes every run makes: the
    // header words, then the status text with its terminator.
    std::vector<std::uint8_t> expectedBlock(std::int32_t deviceNo, std::int32_t resultCode,
                                            std::u16string_view status) {
        std::vector<std::uint8_t> bytes = before;
        putInt32(bytes, 4, resultCode);
        putInt32(bytes, 8, resultCode == 0 ? 1 : 0);
        putInt32(bytes, 12, 0);
        putInt32(bytes, 16, deviceNo);
        for (std::size_t i = 0; i <= status.size(); ++i) {
            const char16_t unit = i < status.size() ? status[i] : u'\0';
            bytes[332 + 2 * i] = static_cast<std::uint8_t>(unit & 0xFF);
            bytes[332 + 2 * i + 1] = static_cast<std::uint8_t>(unit >> 8);
        }
        return bytes;
    }

    // The call log of one run: "load", the calls, then the unload's line.
    static std::vector<std::string> loadCallsUnload(const std::vector<std::string>& calls, const std::string& unload) {
        std::vector<std::string> log{"load"};
        log.insert(log.end(), calls.begin(), calls.end());
        log.push_back(unload);
        return log;
    }

    static void putInt32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int32_t value) {
        std::memcpy(bytes.data() + offset, &value, sizeof value);
    }
    static void putBytes(std::vector<std::uint8_t>& bytes, std::size_t offset, std::string_view data) {
        std::memcpy(bytes.data() + offset, data.data(), data.size());
    }

    TestFolder folder;
    std::optional<ParentBlock> block;
    std::vector<std::uint8_t> before;
};

}  // namespace camsub::e2e
