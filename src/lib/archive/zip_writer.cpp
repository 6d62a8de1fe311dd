#include "archive/zip_writer.h"

#include <algorithm>
#include <optional>
#include <zlib.h>

#include "archive/entry_name.h"
#include "archive/zip_format.h"

namespace camsub::archive {
namespace {

// The fields a local header and its central record share.
struct EntryFields {
    std::uint16_t method;
    std::uint16_t time;
    std::uint16_t date;
    std::uint32_t crc32;
    std::uint32_t compressedSize;
    std::uint32_t size;
    std::uint16_t nameLength;
};

void putCommon(std::vector<std::uint8_t>& out, const EntryFields& fields) {
    zip::put16(out, zip::kVersion20);
    zip::put16(out, zip::kFlagUtf8Name);
    zip::put16(out, fields.method);
    zip::put16(out, fields.time);
    zip::put16(out, fields.date);
    zip::put32(out, fields.crc32);
    zip::put32(out, fields.compressedSize);
    zip::put32(out, fields.size);
    zip::put16(out, fields.nameLength);
    zip::put16(out, 0);  // no extra field
}

// The raw deflate stream of `bytes` at best compression, when it is smaller
// than the bytes themselves; nothing when storing is no larger.
std::optional<std::vector<std::uint8_t>> deflated(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2) return std::nullopt;  // no stream is shorter than one byte
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out(bytes.size() - 1);
    stream.next_in = bytes.data();
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // One call with room for one byte less than the input: the stream either
    // ends in it, smaller, or storing wins.
    const bool smaller = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (!smaller) return std::nullopt;
    return out;
}

int clamp(int value, int lowest, int highest) { return std::min(std::max(value, lowest), highest); }

}  // namespace

ZipWriter::ZipWriter(DosTime stamp) {
    const int year = clamp(stamp.year, 1980, 2107);
    date_ = static_cast<std::uint16_t>((year - 1980) << 9 | clamp(stamp.month, 1, 12) << 5 | clamp(stamp.day, 1, 31));
    time_ = static_cast<std::uint16_t>(clamp(stamp.hour, 0, 23) << 11 | clamp(stamp.minute, 0, 59) << 5 |
                                       clamp(stamp.second, 0, 59) / 2);
}

bool ZipWriter::add(std::string_view name, std::span<const std::uint8_t> bytes) {
    if (!isSafeEntryName(name) || names_.contains(entryNameKey(name))) return false;
    if (names_.size() >= zip::kMostClassicEntries || bytes.size() > zip::kMostClassicSize) return false;

    const std::optional<std::vector<std::uint8_t>> compressed = deflated(bytes);
    const std::span<const std::uint8_t> data = compressed ? std::span<const std::uint8_t>(*compressed) : bytes;
    // Every offset and size of the finished archive then fits its 32-bit field.
    const std::uint64_t archiveSize = std::uint64_t{local_.size()} + zip::kLocalHeaderSize + name.size() + data.size() +
                                      central_.size() + zip::kCentralHeaderSize + name.size() + zip::kEndRecordSize;
    if (archiveSize > zip::kMostClassicSize) return false;

    const EntryFields fields{
        .method = compressed ? zip::kMethodDeflated : zip::kMethodStored,
        .time = time_,
        .date = date_,
        .crc32 = static_cast<std::uint32_t>(crc32_z(0, bytes.data(), bytes.size())),
        .compressedSize = static_cast<std::uint32_t>(data.size()),
        .size = static_cast<std::uint32_t>(bytes.size()),
        .nameLength = static_cast<std::uint16_t>(name.size()),
    };
    const auto localOffset = static_cast<std::uint32_t>(local_.size());

    zip::put32(local_, zip::kLocalHeaderSignature);
    putCommon(local_, fields);
    local_.insert(local_.end(), name.begin(), name.end());
    local_.insert(local_.end(), data.begin(), data.end());

    zip::put32(central_, zip::kCentralHeaderSignature);
    zip::put16(central_, zip::kVersion20);  // made by: version 2.0, MS-DOS attributes
    putCommon(central_, fields);
    zip::put16(central_, 0);  // no comment
    zip::put16(central_, 0);  // first disk
    zip::put16(central_, 0);  // internal attributes
    zip::put32(central_, 0);  // external attributes
    zip::put32(central_, localOffset);
    central_.insert(central_.end(), name.begin(), name.end());

    names_.insert(entryNameKey(name));
    return true;
}

std::vector<std::uint8_t> ZipWriter::finish() const {
    std::vector<std::uint8_t> archive;
    archive.reserve(local_.size() + central_.size() + zip::kEndRecordSize);
    archive.insert(archive.end(), local_.begin(), local_.end());
    archive.insert(archive.end(), central_.begin(), central_.end());
    const auto entries = static_cast<std::uint16_t>(names_.size());
    zip::put32(archive, zip::kEndRecordSignature);
    zip::put16(archive, 0);  // this disk
    zip::put16(archive, 0);  // the central directory's disk
    zip::put16(archive, entries);
    zip::put16(archive, entries);
    zip::put32(archive, static_cast<std::uint32_t>(central_.size()));
    zip::put32(archive, static_cast<std::uint32_t>(local_.size()));
    zip::put16(archive, 0);  // no comment
    return archive;
}

}  // namespace camsub::archive
