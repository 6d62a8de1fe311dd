/*
 * Reads a whole zip archive held in memory into named byte vectors, or gives one English error and
 * no entries. The end record, found from the archive's tail, leads to the central directory; its
 * records are checked one after another against the caller's limits and their local headers, and
 * data is unpacked after all of them have passed. The reading and checking steps return an empty
 * string for success. Their order matters: later steps cut spans without testing the range again,
 * relying on what earlier ones established.
 */
#include "archive/zip_reader.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <zlib.h>

#include "archive/entry_name.h"
#include "archive/zip_format.h"
#include "text/utf8_decode.h"

namespace camsub::archive {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Tells whether `length` bytes from `offset` on fit into `size` bytes. It subtracts instead of
// adding, since offset + length could wrap round: for size 100, offset 90 and length 20 it
// compares 20 with the 10 bytes left and says no.
bool inside(std::uint64_t size, std::uint64_t offset, std::uint64_t length) {
    return offset <= size && length <= size - offset;
}

// A name as an error message shows it: quoted, control characters and the
// bytes of a name that is not UTF-8 as \xNN, a long one cut.
std::string quoted(std::string_view name) {
    static constexpr std::size_t kMostShown = 80;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const bool utf8 = isValidUtf8(name);
    std::size_t shown = std::min(name.size(), kMostShown);
    // Moves the cut back to the start of a character, so that the message stays valid UTF-8. If a
    // three-byte character lies at bytes 79 to 81, byte 80 is a continuation byte and the cut goes
    // back to 79. A name that is not UTF-8 needs none of this, as its high bytes are escaped
    // singly.
    while (utf8 && shown < name.size() && shown > 0 && (static_cast<unsigned char>(name[shown]) & 0xC0) == 0x80) {
        --shown;
    }
    std::string out = "'";
    for (char c : name.substr(0, shown)) {
        const auto byte = static_cast<unsigned char>(c);
        // Byte 0x1B comes out as \x1B, so a name cannot send control characters to a terminal; the
        // high bytes of valid UTF-8 pass unchanged.
        if (byte < 0x20 || byte == 0x7F || (!utf8 && byte >= 0x80)) {
            out += "\\x";
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out + (shown < name.size() ? "...'" : "'");
}

// One entry as its central directory record describes it, and where its
// data lies once its local header was checked.
struct Entry {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t size = 0;
    // Counted from the start of the archive.
    std::uint32_t localOffset = 0;
    // Zero until checkLocal fills it in. It has 64 bits because a 32-bit offset plus the header's
    // lengths can go past 32 bits.
    std::uint64_t dataOffset = 0;
};

struct EndRecord {
    std::size_t at;  // where it starts
    std::uint16_t entries;
    std::uint32_t directorySize;
    std::uint32_t directoryOffset;
};

// The end record is the last 22 bytes but for its comment (at most 65535
// bytes): the one whose comment runs exactly to the archive's end.
std::optional<std::size_t> findEndRecord(Bytes archive) {
    if (archive.size() < zip::kEndRecordSize) return std::nullopt;
    const std::size_t last = archive.size() - zip::kEndRecordSize;
    // The comment's length is a 16-bit field, so the record cannot start further back than 65535
    // bytes before `last`; a smaller archive is searched down to its first byte.
    const std::size_t lowest = last > zip::kZip64Marker16 ? last - zip::kZip64Marker16 : 0;
    // The decrement inside the test lets the loop visit `last` first and `lowest` too, even when
    // that is 0, without an unsigned wrap. An archive of 100 bytes is searched from 78 down to 0.
    for (std::size_t at = last + 1; at-- > lowest;) {
        // The signature's bytes may also occur inside a comment, so the length must fit as well: a
        // record at 100 with a 5-byte comment counts only in an archive of 100 + 22 + 5 = 127
        // bytes.
        if (zip::get32(archive, at) == zip::kEndRecordSignature &&
            at + zip::kEndRecordSize + zip::get16(archive, at + zip::kEndCommentLength) == archive.size()) {
            return at;
        }
    }
    return std::nullopt;
}

std::string readEndRecord(Bytes archive, EndRecord& end) {
    const std::optional<std::size_t> at = findEndRecord(archive);
    if (!at) return "not a zip archive: it has no end of central directory record";
    const Bytes record = archive.subspan(*at, zip::kEndRecordSize);
    end = {.at = *at,
           .entries = zip::get16(record, zip::kEndEntries),
           .directorySize = zip::get32(record, zip::kEndDirectorySize),
           .directoryOffset = zip::get32(record, zip::kEndDirectoryOffset)};
    // A zip64 archive has its locator directly before the end record, which is looked for even if
    // no field below holds its marker value.
    const bool zip64Locator = *at >= zip::kZip64EndLocatorSize &&
                              zip::get32(archive, *at - zip::kZip64EndLocatorSize) == zip::kZip64EndLocatorSignature;
    if (zip64Locator || end.entries == zip::kZip64Marker16 || end.directorySize == zip::kZip64Marker32 ||
        end.directoryOffset == zip::kZip64Marker32) {
        return "the archive is in the zip64 format, which is not read";
    }
    if (zip::get16(record, zip::kEndDisk) != 0 || zip::get16(record, zip::kEndDirectoryDisk) != 0 ||
        zip::get16(record, zip::kEndEntriesOnDisk) != end.entries) {
        return "the archive spans several disks";
    }
    // The directory must end at or before the end record. This is what allows readEntries to cut
    // its two spans without a test of its own.
    if (!inside(end.at, end.directoryOffset, end.directorySize)) {
        return "the central directory lies outside the archive";
    }
    // A record takes at least 46 bytes, so 10 entries need 460. Refusing a count the directory
    // cannot hold keeps readEntries from allocating entries for records that cannot exist.
    if (std::uint64_t{end.entries} * zip::kCentralHeaderSize > end.directorySize) {
        return "the central directory is too small for the " + std::to_string(end.entries) + " entries it counts";
    }
    return {};
}

// Reads the record at `at` and moves `at` behind it, ready for the next call; on an error both
// `at` and `entry` stay as they were.
std::string readCentralRecord(Bytes directory, std::size_t& at, Entry& entry) {
    if (!inside(directory.size(), at, zip::kCentralHeaderSize) ||
        zip::get32(directory, at) != zip::kCentralHeaderSignature) {
        return "the central directory is cut short or damaged";
    }
    const Bytes record = directory.subspan(at);
    // The shared offsets are relative: the CRC-32, at 10, lies at 6 + 10 = 16 in a central record
    // and at 4 + 10 = 14 in a local header.
    const auto field16 = [&](std::size_t offset) { return zip::get16(record, zip::kCentralCommonOffset + offset); };
    const auto field32 = [&](std::size_t offset) { return zip::get32(record, zip::kCentralCommonOffset + offset); };
    const std::size_t nameLength = field16(zip::common::kNameLength);
    const std::size_t recordSize = zip::kCentralHeaderSize + nameLength + field16(zip::common::kExtraLength) +
                                   zip::get16(record, zip::kCentralCommentLength);
    // The first test covered just the fixed 46 bytes; this one covers the name, extra field and
    // comment before the name is cut out.
    if (recordSize > record.size()) return "the central directory is cut short or damaged";
    const Bytes name = record.subspan(zip::kCentralHeaderSize, nameLength);
    entry.name.assign(name.begin(), name.end());
    entry.flags = field16(zip::common::kFlags);
    entry.method = field16(zip::common::kMethod);
    entry.crc32 = field32(zip::common::kCrc32);
    entry.compressedSize = field32(zip::common::kCompressedSize);
    entry.size = field32(zip::common::kSize);
    entry.localOffset = zip::get32(record, zip::kCentralLocalHeaderOffset);
    at += recordSize;
    return {};
}

// What the central record says alone, before its local header is looked at.
std::string checkCentral(const Entry& entry) {
    // A name without the UTF-8 flag is in the old code page of zip (CP437):
    // its bytes beyond ASCII mean other letters than the same bytes in UTF-8.
    const bool beyondAscii =
        std::any_of(entry.name.begin(), entry.name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (beyondAscii && (entry.flags & zip::kFlagUtf8Name) == 0) {
        return "entry " + quoted(entry.name) +
               " is refused: its name is not marked as UTF-8 (it is in zip's old code page, CP437), and only "
               "UTF-8 names are read";
    }
    const std::string_view unsafe = unsafeEntryNameReason(entry.name);
    if (!unsafe.empty()) return "entry " + quoted(entry.name) + " is refused: " + std::string(unsafe);
    if (entry.flags & (zip::kFlagEncrypted | zip::kFlagStrongEncryption | zip::kFlagDirectoryEncrypted)) {
        return "entry " + quoted(entry.name) + " is encrypted";
    }
    if (entry.method != zip::kMethodStored && entry.method != zip::kMethodDeflated) {
        return "entry " + quoted(entry.name) + " uses compression method " + std::to_string(entry.method) +
               "; only stored and deflated entries are read";
    }
    if (entry.compressedSize == zip::kZip64Marker32 || entry.size == zip::kZip64Marker32 ||
        entry.localOffset == zip::kZip64Marker32) {
        return "entry " + quoted(entry.name) + " is in the zip64 format, which is not read";
    }
    // readData copies compressedSize bytes of a stored entry, while the limits in readEntries
    // count `size`; the two must be equal for those limits to hold.
    if (entry.method == zip::kMethodStored && entry.compressedSize != entry.size) {
        return "entry " + quoted(entry.name) + " is stored, but its stored and uncompressed sizes differ";
    }
    return {};
}

// The local header must say what the central record says (with a data
// descriptor, its CRC-32 and sizes may be left zero), and the entry's data
// must lie before the central directory.
std::string checkLocal(Bytes entries, Entry& entry) {
    const std::string mismatch = "entry " + quoted(entry.name) + "'s local header does not match its central record";
    // `entries` ends where the central directory begins, so a header that would reach into the
    // directory is refused too.
    if (!inside(entries.size(), entry.localOffset, zip::kLocalHeaderSize) ||
        zip::get32(entries, entry.localOffset) != zip::kLocalHeaderSignature) {
        return "entry " + quoted(entry.name) + " has no local header where the central directory places it";
    }
    const Bytes header = entries.subspan(entry.localOffset);
    const auto field16 = [&](std::size_t offset) { return zip::get16(header, zip::kLocalCommonOffset + offset); };
    const auto field32 = [&](std::size_t offset) { return zip::get32(header, zip::kLocalCommonOffset + offset); };
    const bool descriptor = entry.flags & zip::kFlagDataDescriptor;
    // With a data descriptor the writer may not have known these values when it wrote the header,
    // hence the zero; the central record's values are the ones used afterwards.
    const auto same = [&](std::uint32_t local, std::uint32_t central) {
        return local == central || (descriptor && local == 0);
    };
    if (field16(zip::common::kFlags) != entry.flags || field16(zip::common::kMethod) != entry.method ||
        !same(field32(zip::common::kCrc32), entry.crc32) ||
        !same(field32(zip::common::kCompressedSize), entry.compressedSize) ||
        !same(field32(zip::common::kSize), entry.size)) {
        return mismatch;
    }
    const std::size_t nameLength = field16(zip::common::kNameLength);
    // Widened before the addition, so that an offset near 4 GiB does not wrap to a small one.
    const std::uint64_t nameAt = std::uint64_t{entry.localOffset} + zip::kLocalHeaderSize;
    if (!inside(entries.size(), nameAt, nameLength)) return mismatch;
    const Bytes name = entries.subspan(static_cast<std::size_t>(nameAt), nameLength);
    // The name checks ran on the central record's copy, so the local one has to match it byte for
    // byte.
    if (std::string_view(reinterpret_cast<const char*>(name.data()), name.size()) != entry.name) return mismatch;
    // The extra field's length is taken from the local header, since it may differ from the
    // central record's. A header at 100 with an 8-byte name and 4 extra bytes puts the data at 100
    // + 30 + 8 + 4 = 142.
    entry.dataOffset = nameAt + nameLength + field16(zip::common::kExtraLength);
    if (!inside(entries.size(), entry.dataOffset, entry.compressedSize)) {
        return "entry " + quoted(entry.name) + "'s data runs past the archive's entries";
    }
    return {};
}

// Two entries whose headers and data share bytes: a way to make a small
// archive inflate to far more than it holds.
std::string checkNoOverlap(const std::vector<Entry>& entries) {
    // Sorting pointers leaves the entries themselves in directory order, which is the order of the
    // result.
    std::vector<const Entry*> byOffset;
    for (const Entry& entry : entries) byOffset.push_back(&entry);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const Entry* a, const Entry* b) { return a->localOffset < b->localOffset; });
    for (std::size_t i = 1; i < byOffset.size(); ++i) {
        const Entry& before = *byOffset[i - 1];
        // Comparing neighbours is enough: once each entry ends before the next begins, it ends
        // before all later ones. An entry whose data ends at 100 allows the next header at 100 but
        // not at 99, and two records that name the same header are refused here. Gaps, such as a
        // data descriptor leaves, are allowed.
        if (before.dataOffset + before.compressedSize > byOffset[i]->localOffset) {
            return "entries " + quoted(before.name) + " and " + quoted(byOffset[i]->name) + " overlap";
        }
    }
    return {};
}

// Inflates `compressed` into `out`, sized to the entry's declared size, and no further.
std::string inflateInto(Bytes compressed, std::vector<std::uint8_t>& out) {
    z_stream stream{};
    // Negative window bits ask zlib for raw deflate data, which is how zip stores it, without
    // zlib's own header and checksum.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return "could not be inflated: zlib did not start";
    std::uint8_t none = 0;
    stream.next_in = compressed.data();
    stream.avail_in = static_cast<uInt>(compressed.size());
    // zlib rejects a null output pointer, which an empty vector may give; `none` stands in for it
    // and is not written, as avail_out is 0.
    stream.next_out = out.empty() ? &none : out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // One call is enough, because all the input and the whole output buffer are at hand. zlib
    // writes at most avail_out bytes, so a stream that holds more than declared stops at the
    // buffer's end.
    const int status = inflate(&stream, Z_FINISH);
    const bool inputLeft = stream.avail_in != 0;
    const bool outputFull = stream.avail_out == 0;
    inflateEnd(&stream);
    switch (status) {
        case Z_STREAM_END:
            if (!outputFull) return "inflates to fewer bytes than its declared size";
            if (inputLeft) return "has bytes after the end of its compressed data";
            return {};
        case Z_DATA_ERROR: return "has damaged compressed data";
        case Z_MEM_ERROR: return "could not be inflated: out of memory";
        default:
            // Z_BUF_ERROR is the usual way here, when the stream has not ended but cannot go on.
            // If 100 bytes were declared, all are filled and input remains, there is more data
            // than declared; otherwise the input ran out.
            return outputFull && inputLeft ? "inflates to more bytes than its declared size"
                                           : "has compressed data that is cut short";
    }
}

std::string readData(Bytes entries, const Entry& entry, std::vector<std::uint8_t>& bytes) {
    const Bytes data = entries.subspan(static_cast<std::size_t>(entry.dataOffset), entry.compressedSize);
    if (entry.method == zip::kMethodStored) {
        bytes.assign(data.begin(), data.end());
    } else {
        bytes.resize(entry.size);
        const std::string fault = inflateInto(data, bytes);
        if (!fault.empty()) return "entry " + quoted(entry.name) + " " + fault;
    }
    // The checksum covers the uncompressed bytes, so one test serves both methods. For an empty
    // entry it is 0.
    if (crc32_z(0, bytes.data(), bytes.size()) != entry.crc32) {
        return "entry " + quoted(entry.name) + " fails its CRC-32 check";
    }
    return {};
}

std::string readEntries(Bytes archive, const ZipLimits& limits, std::vector<ZipEntry>& out) {
    EndRecord end{};
    if (std::string fault = readEndRecord(archive, end); !fault.empty()) return fault;
    // Tested before the vector of entries is allocated and any record is read.
    if (end.entries > limits.mostEntries) {
        return "the archive holds " + std::to_string(end.entries) + " entries, more than the " +
               std::to_string(limits.mostEntries) + " allowed";
    }
    const Bytes directory = archive.subspan(end.directoryOffset, end.directorySize);
    // What lies before the central directory: the entries' headers and data.
    const Bytes region = archive.first(end.directoryOffset);

    std::vector<Entry> entries(end.entries);
    std::set<std::string> names;
    std::uint64_t total = 0;
    std::size_t at = 0;
    for (Entry& entry : entries) {
        if (std::string fault = readCentralRecord(directory, at, entry); !fault.empty()) return fault;
        if (std::string fault = checkCentral(entry); !fault.empty()) return fault;
        // The set holds folded names, so "Data/A.txt" and "data/a.txt" count as the same entry.
        if (!names.insert(entryNameKey(entry.name)).second) {
            return "entry " + quoted(entry.name) + " is in the archive twice";
        }
        // The limit for single entries is optional; an entry of exactly `most` bytes passes.
        if (limits.mostEntryBytes) {
            if (const std::uint64_t most = limits.mostEntryBytes(entry.name); entry.size > most) {
                return "entry " + quoted(entry.name) + " declares " + std::to_string(entry.size) +
                       " bytes uncompressed, more than the " + std::to_string(most) + " allowed for it";
            }
        }
        // Declared sizes are enough for this sum, since unpacking cannot yield more than an entry
        // declares. With 64 bits it cannot overflow, even for 65534 entries of nearly 4 GiB.
        total += entry.size;
        if (total > limits.mostBytes) {
            return "the entries hold more than the " + std::to_string(limits.mostBytes) +
                   " bytes allowed uncompressed (entry " + quoted(entry.name) + " goes past it)";
        }
        // Also sets dataOffset, which checkNoOverlap and readData depend on.
        if (std::string fault = checkLocal(region, entry); !fault.empty()) return fault;
    }
    // `at` now stands behind the last counted record; bytes left over would be, for instance, a
    // record that the end record's count leaves out.
    if (at != directory.size()) return "the central directory holds more than its records";
    if (std::string fault = checkNoOverlap(entries); !fault.empty()) return fault;

    out.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out[i].name = entries[i].name;
        // Unpacks straight into the result, so an error at the third entry leaves two finished
        // ones in `out`.
        if (std::string fault = readData(region, entries[i], out[i].bytes); !fault.empty()) return fault;
    }
    return {};
}

}  // namespace

ZipReadResult readZip(std::span<const std::uint8_t> archive, const ZipLimits& limits) {
    ZipReadResult result;
    result.error = readEntries(archive, limits, result.entries);
    // Drops entries unpacked before an error, so a caller gets either the full archive or none of
    // it.
    if (!result.error.empty()) result.entries.clear();
    return result;
}

}  // namespace camsub::archive
