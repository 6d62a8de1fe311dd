#pragma once

// Where the PE reader gets its bytes from, and the one checked way it reads
// them. A ByteSource is the file on disk in the program and a buffer in the
// tests and the fuzzer; the reader never calls it itself: every read goes
// through a CheckedSource, which hands back a bounded view of a range inside
// the file, or nothing.

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace camsub::pe {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Fills `out` from `offset`; only ever asked for a range inside size().
    // False when the bytes could not be read.
    virtual bool read(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

class SpanByteSource final : public ByteSource {
public:
    explicit SpanByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
};

// The image's fixed-layout structures are read as they lie in the file: little-endian.
static_assert(std::endian::native == std::endian::little, "the PE reader reads little-endian structures in place");

template <typename T>
concept FixedLayout = std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>;

// Bytes read from one range of the file, owned; every access is checked
// against the range.
class ByteView {
public:
    explicit ByteView(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::size_t size() const { return bytes_.size(); }

    template <FixedLayout T>
    std::optional<T> get(std::size_t at) const {
        if (at > bytes_.size() || sizeof(T) > bytes_.size() - at) return std::nullopt;
        T value;
        std::memcpy(&value, bytes_.data() + at, sizeof(T));
        return value;
    }
    std::string_view chars() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }
    // The bytes from `at` up to the first zero; nothing when no zero follows.
    std::optional<std::string_view> zeroEnded(std::size_t at) const {
        if (at >= bytes_.size()) return std::nullopt;
        const auto* begin = reinterpret_cast<const char*>(bytes_.data()) + at;
        const void* zero = std::memchr(begin, 0, bytes_.size() - at);
        if (zero == nullptr) return std::nullopt;
        return std::string_view(begin, static_cast<std::size_t>(static_cast<const char*>(zero) - begin));
    }

private:
    std::vector<std::uint8_t> bytes_;
};

class CheckedSource {
public:
    explicit CheckedSource(ByteSource& source) : source_(source), size_(source.size()) {}
    std::uint64_t size() const { return size_; }
    bool inFile(std::uint64_t offset, std::uint64_t size) const { return offset <= size_ && size <= size_ - offset; }

    // The `size` bytes at `offset`; nothing when they are not all inside the
    // file or could not be read (failed() tells which).
    std::optional<ByteView> view(std::uint64_t offset, std::uint64_t size) {
        if (!inFile(offset, size)) return std::nullopt;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        if (!source_.read(offset, bytes)) {
            failed_ = true;
            return std::nullopt;
        }
        return ByteView(std::move(bytes));
    }
    template <FixedLayout T>
    std::optional<T> get(std::uint64_t offset) {
        const std::optional<ByteView> bytes = view(offset, sizeof(T));
        return bytes ? bytes->get<T>(0) : std::nullopt;
    }
    // A read inside the file failed: the file itself is unreadable.
    bool failed() const { return failed_; }

private:
    ByteSource& source_;
    std::uint64_t size_;
    bool failed_ = false;
};

}  // namespace camsub::pe
