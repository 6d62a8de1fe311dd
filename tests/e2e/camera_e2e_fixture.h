#pragma once

// A test folder with the subprogram and the camera-library simulator beside
// it, and a parent's block pre-filled with 0xAB, so that every byte a run
// writes shows against what the parent left.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "camera_library_support.h"
#include "e2e_support.h"

namespace camsub::e2e {

inline constexpr std::uint8_t kParentFill = 0xAB;
inline constexpr std::int32_t kUntouchedWord = static_cast<std::int32_t>(0xABABABABu);

class CameraE2eTest : public ::testing::Test {
protected:
    CameraE2eTest() {
        folder.copyFromBin(kSubprogram);
        block = makeBlock({uniqueBlockName(), MappingKind::Pagefile, CAMSUB_BLOCK_SIZE, kParentFill});
        if (block) before = block->bytes();
    }

    // Runs the subprogram on the block with `arguments` and "-s NAME" after them.
    RunResult run(std::vector<std::wstring> arguments) {
        arguments.push_back(L"-s");
        arguments.push_back(block->name());
        return runSubprogram(folder, arguments);
    }

    // The console trace a run prints on the block, from lines given with "\n".
    std::string trace(const std::string& lines) const {
        return crlf("Opening shared memory: " + utf8(std::wstring_view(block->name())) + "\n" + lines);
    }

    // The block as the parent left it with the writes every run makes: the
    // header words, then the status text with its terminator.
    std::vector<std::uint8_t> expectedBlock(std::int32_t deviceNo, std::int32_t resultCode, std::u16string_view status) {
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

    static void putInt32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int32_t value) {
        std::memcpy(bytes.data() + offset, &value, sizeof value);
    }
    static void putBytes(std::vector<std::uint8_t>& bytes, std::size_t offset, std::string_view data) {
        std::memcpy(bytes.data() + offset, data.data(), data.size());
    }

    // The simulator's unload line when the host's stdout buffer holds `lines`.
    static std::string unloadLine(const std::string& lines) {
        std::string quoted = "\"";
        for (const char c : lines) {
            if (c == '\n') {
                quoted += "\\n";
            } else {
                if (c == '"' || c == '\\') quoted += '\\';
                quoted += c;
            }
        }
        return "unload by FreeLibrary; host stdout buffer holds " + std::to_string(lines.size()) +
               " bytes: " + quoted + "\"";
    }

    // The trace with "\n" line ends, as the host's stdout buffer holds it.
    std::string bufferedTrace(const std::string& lines) const {
        return "Opening shared memory: " + utf8(std::wstring_view(block->name())) + "\n" + lines;
    }

    TestFolder folder;
    std::optional<ParentBlock> block;
    std::vector<std::uint8_t> before;
};

}  // namespace camsub::e2e
