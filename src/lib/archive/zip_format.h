#pragma once

// The parts of the zip format this library writes and reads: the classic
// format (no zip64), entries stored or deflated, each with a local header
// before its data and a central directory record, and the end record. Every
// field is little-endian.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace camsub::archive::zip {

inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
inline constexpr std::uint32_t kEndRecordSignature = 0x06054B50;
inline constexpr std::uint32_t kZip64EndLocatorSignature = 0x07064B50;

// The fixed part of each record, before its variable fields (name, extra field, comment).
inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kCentralHeaderSize = 46;
inline constexpr std::size_t kEndRecordSize = 22;
inline constexpr std::size_t kZip64EndLocatorSize = 20;

// Where the fields lie in a local header; a central record holds the same
// fields from kCentralCommonOffset on, in the same order.
inline constexpr std::size_t kLocalCommonOffset = 4;
inline constexpr std::size_t kCentralCommonOffset = 6;
namespace common {
inline constexpr std::size_t kVersionNeeded = 0;
inline constexpr std::size_t kFlags = 2;
inline constexpr std::size_t kMethod = 4;
inline constexpr std::size_t kTime = 6;
inline constexpr std::size_t kDate = 8;
inline constexpr std::size_t kCrc32 = 10;
inline constexpr std::size_t kCompressedSize = 14;
inline constexpr std::size_t kSize = 18;
inline constexpr std::size_t kNameLength = 22;
inline constexpr std::size_t kExtraLength = 24;
}  // namespace common
// The central record's own fields.
inline constexpr std::size_t kCentralCommentLength = 32;
inline constexpr std::size_t kCentralLocalHeaderOffset = 42;
// The end record's fields.
inline constexpr std::size_t kEndDisk = 4;
inline constexpr std::size_t kEndDirectoryDisk = 6;
inline constexpr std::size_t kEndEntriesOnDisk = 8;
inline constexpr std::size_t kEndEntries = 10;
inline constexpr std::size_t kEndDirectorySize = 12;
inline constexpr std::size_t kEndDirectoryOffset = 16;
inline constexpr std::size_t kEndCommentLength = 20;

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;
// Version 2.0: deflate, folders; what every extractor reads.
inline constexpr std::uint16_t kVersion20 = 20;

inline constexpr std::uint16_t kFlagEncrypted = 0x0001;
inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
inline constexpr std::uint16_t kFlagUtf8Name = 0x0800;
inline constexpr std::uint16_t kFlagDirectoryEncrypted = 0x2000;

// A field at its highest value says that the real one is in a zip64 record:
// the classic format holds one less at most.
inline constexpr std::uint32_t kZip64Marker32 = 0xFFFFFFFF;
inline constexpr std::uint16_t kZip64Marker16 = 0xFFFF;
inline constexpr std::uint64_t kMostClassicSize = kZip64Marker32 - 1;
inline constexpr std::size_t kMostClassicEntries = kZip64Marker16 - 1;

inline std::uint16_t get16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
inline std::uint32_t get32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(get16(bytes, at)) | static_cast<std::uint32_t>(get16(bytes, at + 2)) << 16;
}
inline void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
inline void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace camsub::archive::zip
