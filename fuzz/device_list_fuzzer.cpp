// Arbitrary device counts and record bytes through the device-list command:
// only the records the count promises are read, at most four slots are
// written, every text in a slot ends inside its field, and no byte of the
// block outside the written slots' fields changes.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "camera/camera_commands.h"
#include "camera/device_record.h"
#include "common/run_options.h"
#include "orvizil/camsub_camera_library.h"
#include "platform/fake/fake_platform.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// The library's answers for one input; the exports read them.
std::int32_t gCount = 0;
unsigned char* gRecords = nullptr;

// Known at once: -1 here would keep the command polling, as it must.
std::int32_t fuzzDeviceNum() { return 0; }
std::int32_t fuzzDeviceList(void** records) {
    *records = gRecords;
    return gCount;
}

std::size_t textEnd(const char* field, std::size_t size) { return std::find(field, field + size, '\0') - field; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace camsub;
    if (size < 5) return 0;
    std::memcpy(&gCount, data, sizeof gCount);
    const std::uint8_t fill = data[4];
    data += 5;
    size -= 5;

    // Exactly as many records as the count promises, up to the four the
    // command may read: any read beyond them is caught by the sanitizer.
    const std::size_t records = static_cast<std::size_t>(std::clamp(gCount, 0, 4));
    const std::size_t bytes = records * camera::kDeviceRecordSize;
    std::unique_ptr<unsigned char[]> array(new unsigned char[bytes > 0 ? bytes : 1]);
    for (std::size_t i = 0; i < bytes; ++i) array[i] = size > 0 ? data[i % size] : fill;
    gRecords = bytes > 0 ? array.get() : nullptr;

    platform::fake::FakePlatform fake;
    fake.libraries.available[CAMSUB_CAMERA_LIBRARY_FILE(u)] = {
        {CAMSUB_EXPORT_GET_DEVICE_NUM, reinterpret_cast<platform::ExportAddress>(&fuzzDeviceNum)},
        {CAMSUB_EXPORT_GET_DEVICE_LIST, reinterpret_cast<platform::ExportAddress>(&fuzzDeviceList)},
    };
    std::unique_ptr<platform::Library> library = fake.libraries.load(CAMSUB_CAMERA_LIBRARY_FILE(u));

    auto block = std::make_unique<SharedBlock>();
    std::memset(block.get(), fill, sizeof(SharedBlock));
    SharedBlock before;
    std::memcpy(&before, block.get(), sizeof before);

    RunOptions options;
    ConsoleWriters console(fake.console);
    platform::Platform os = fake.platform();
    CommandContext context{*block, options, os, console, library.get()};
    check(camera::makeDeviceList(context) == kOutcomeSuccess);

    for (std::size_t k = 0; k < CAMSUB_DEVICE_SLOT_COUNT; ++k) {
        const DeviceSlot& slot = block->devices[k];
        const DeviceSlot& old = before.devices[k];
        if (k >= records) {
            check(std::memcmp(&slot, &old, sizeof slot) == 0);
            continue;
        }
        const unsigned char* record = array.get() + k * camera::kDeviceRecordSize;
        check(std::memcmp(slot.reserved, old.reserved, sizeof slot.reserved) == 0);
        const std::size_t name = textEnd(slot.name, sizeof slot.name);
        const std::size_t sn = textEnd(slot.SN, sizeof slot.SN);
        check(name < sizeof slot.name && sn < sizeof slot.SN);
        check(std::memchr(slot.name, ':', name) == nullptr);
        check(std::memcmp(slot.name, record + 6, name) == 0);
        check(std::memcmp(slot.SN, record + 525, sn) == 0);
        // Behind the copied text and its terminator, the slot keeps what it held.
        const std::size_t nameCopied =
            std::min(textEnd(reinterpret_cast<const char*>(record + 6), 512), std::size_t{511});
        const std::size_t snCopied =
            std::min(textEnd(reinterpret_cast<const char*>(record + 525), 65), std::size_t{64});
        check(std::memcmp(slot.name + nameCopied + 1, old.name + nameCopied + 1, sizeof slot.name - nameCopied - 1) ==
              0);
        check(std::memcmp(slot.SN + snCopied + 1, old.SN + snCopied + 1, sizeof slot.SN - snCopied - 1) == 0);
    }
    check(std::memcmp(reinterpret_cast<const unsigned char*>(block.get()),
                      reinterpret_cast<const unsigned char*>(&before), offsetof(SharedBlock, statusText)) == 0);
    return 0;
}
