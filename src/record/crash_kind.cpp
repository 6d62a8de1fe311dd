/*
 * Maps a Windows exception code to a scenario's crash word. For an access violation the access
 * decides, and one that is missing or neither 0 nor 8 gives nothing.
 */
#include "record/crash_kind.h"

namespace camsub::record {

std::optional<std::string_view> crashKindFor(std::uint32_t code, std::optional<std::uint32_t> access) {
    switch (code) {
        case 0xC0000005u:
            if (access == 0u) return "read-violation";
            if (access == 8u) return "execute-violation";
            return std::nullopt;
        case 0xC00000FDu: return "stack-overflow";
        case 0xC000001Du: return "illegal-instruction";
        case 0xC0000094u: return "divide-by-zero";
        case 0x80000003u: return "breakpoint";
        default: return std::nullopt;
    }
}

}  // namespace camsub::record
