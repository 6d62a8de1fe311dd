// Arbitrary UTF-16 status texts: the stored text is the input's first units up
// to its first zero, at most 255, always terminated inside the field, and no
// other byte of the block changes.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "block/shared_block.h"
#include "fuzz_input.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace camsub;
    const std::u16string text = fuzz::utf16Units(data, size);

    SharedBlock block;
    std::memset(&block, size > 0 ? data[0] ^ 0x5A : 0x5A, sizeof block);
    SharedBlock before;
    std::memcpy(&before, &block, sizeof block);

    setStatusText(block, text);

    const std::size_t expected = std::min<std::size_t>(std::min(text.find(u'\0'), text.size()), 255);
    check(std::u16string_view(block.statusText, expected) == std::u16string_view(text).substr(0, expected));
    check(block.statusText[expected] == u'\0');

    const auto* after = reinterpret_cast<const unsigned char*>(&block);
    const auto* original = reinterpret_cast<const unsigned char*>(&before);
    const std::size_t writtenBegin = offsetof(SharedBlock, statusText);
    const std::size_t writtenEnd = writtenBegin + (expected + 1) * sizeof(char16_t);
    for (std::size_t i = 0; i < sizeof block; ++i) {
        if (i < writtenBegin || i >= writtenEnd) check(after[i] == original[i]);
    }
    return 0;
}
