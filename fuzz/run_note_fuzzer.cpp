// Arbitrary bytes as the memory of a hung subprogram's image, through the
// client's run-note reader: everything there is the child's. Checked: no read
// outside the bytes (the reader asks its source only for ranges inside it, and
// the sanitizer sees every byte read), and a note is believed only whole: its
// export one of the camera library's own names.

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "client/run_note_reading.h"
#include "orvizil/camsub_camera_library.h"
#include "pe/byte_source.h"

namespace {

const char* const kExports[CAMSUB_EXPORT_COUNT] = CAMSUB_EXPORT_NAMES;

// Refuses every range that does not lie inside the bytes, as a failed read of
// the child's memory would, and ends the run: the reader must never ask one.
class CheckedSource final : public camsub::pe::ByteSource {
public:
    explicit CheckedSource(std::span<const std::uint8_t> bytes) : inner_(bytes), size_(bytes.size()) {}
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        if (offset > size_ || out.size() > size_ - offset) std::abort();
        return inner_.read(offset, out);
    }

private:
    camsub::pe::SpanByteSource inner_;
    std::uint64_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckedSource image({data, size});
    const camsub::client::RunNoteReading reading = camsub::client::readRunNote(image);
    if (reading.outcome != camsub::client::RunNoteOutcome::Read) {
        if (reading.cameraExport != nullptr) std::abort();
        return 0;
    }
    if (reading.cameraExport != nullptr &&
        std::none_of(std::begin(kExports), std::end(kExports),
                     [&](const char* known) { return std::string_view(known) == reading.cameraExport; })) {
        std::abort();
    }
    return 0;
}
