#pragma once

// Where the PE reader gets its bytes from: the file on disk in the program, a
// buffer in the tests and the fuzzer. The reader asks only for the ranges it
// needs and checks every range against size() before it asks.

#include <cstdint>
#include <cstring>
#include <span>

namespace camsub::doctor {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Fills `out` from `offset`; the caller guarantees offset + out.size() <= size().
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

}  // namespace camsub::doctor
