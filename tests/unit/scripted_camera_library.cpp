/*
 * Plays the camera library with free functions that log each call and answer from the script of
 * the active ScriptedCameraLibrary. The constructor publishes the object through a file-level
 * pointer and enters the chosen functions in the fake's library table under their export names.
 * The script is read at call time, so a test may fill or change it after construction.
 * DeviceRecords builds raw record bytes whose address a test can put into the script.
 */
#include "scripted_camera_library.h"

#include <algorithm>
#include <cstring>

#include "orvizil/camsub_camera_library.h"

namespace camsub::testing {
namespace {

// Set from construction to destruction. The exports dereference it without a check, so none may be
// called outside that span.
ScriptedCameraLibrary* active = nullptr;

void record(std::string call) {
    // A null name means that no export is noted at this moment. notedAtCalls gets one entry per
    // export call, while calls is the fake's shared log, so their indexes need not match.
    const char* noted = active->note.cameraExport();
    active->notedAtCalls.push_back(noted == nullptr ? "outside" : noted);
    active->calls.push_back(std::move(call));
}

std::int32_t isUsb30(std::int32_t deviceNo) {
    record("ORVI_IsUSB30(" + std::to_string(deviceNo) + ")");
    return active->script.isUsb30;
}

std::int32_t getPType(std::int32_t deviceNo) {
    record("ORVI_GetPType(" + std::to_string(deviceNo) + ")");
    return active->script.pType;
}

std::int32_t isCameraReady(std::int32_t deviceNo) {
    record("ORVI_IsCameraReady(" + std::to_string(deviceNo) + ")");
    return 1;
}

std::int32_t getDeviceNum() {
    record("ORVI_GetDeviceNum()");
    const std::vector<std::int32_t>& answers = active->script.deviceNumAnswers;
    // The index stops at the last answer: {0, 2} gives 0, 2, 2 and so on. The list must hold at
    // least one answer, because size() - 1 wraps around for an empty one.
    return answers[std::min(active->deviceNumCalls++, answers.size() - 1)];
}

std::int32_t getDeviceList(void** records) {
    // Logged before the store below, so the entry shows what the caller's pointer held on the way
    // in.
    record(std::string("ORVI_GetDeviceList(") +
           (records == nullptr    ? "null"
            : *records == nullptr ? "&null"
                                  : "&set") +
           ")");
    // The caller gets the script's own pointer, not a copy, so the record bytes must outlive its
    // use of them.
    if (records != nullptr) *records = const_cast<unsigned char*>(active->script.records);
    return active->script.listCount;
}

template <typename Function>
platform::ExportAddress exportAddress(Function function) {
    return reinterpret_cast<platform::ExportAddress>(function);
}

void writeUint16(unsigned char* at, std::uint16_t value) {
    // Low byte first: 0x1234 is stored as 0x34, 0x12. Writing single bytes also works at an
    // unaligned offset.
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void writeText(unsigned char* field, std::size_t fieldSize, const std::string& text) {
    const std::size_t stored = std::min(text.size(), fieldSize);
    std::memcpy(field, text.data(), stored);
    // Just one terminator is written, and none when the text fills the field; the bytes behind it
    // keep the buffer's fill.
    if (stored < fieldSize) field[stored] = '\0';
}

}  // namespace

ScriptedCameraLibrary::ScriptedCameraLibrary(platform::fake::FakePlatform& fake, unsigned exports)
    : calls(fake.calls), note(fake.note) {
    active = this;
    std::map<std::string, platform::ExportAddress> table;
    if (exports & kIsUsb30) table[CAMSUB_EXPORT_IS_USB30] = exportAddress(&isUsb30);
    if (exports & kGetPType) table[CAMSUB_EXPORT_GET_PTYPE] = exportAddress(&getPType);
    if (exports & kIsCameraReady) table[CAMSUB_EXPORT_IS_CAMERA_READY] = exportAddress(&isCameraReady);
    if (exports & kGetDeviceNum) table[CAMSUB_EXPORT_GET_DEVICE_NUM] = exportAddress(&getDeviceNum);
    if (exports & kGetDeviceList) table[CAMSUB_EXPORT_GET_DEVICE_LIST] = exportAddress(&getDeviceList);
    // Replaces a table entered earlier for this library. With kNoExports the library is still
    // listed, with an empty table.
    fake.libraries.available[CAMSUB_CAMERA_LIBRARY_FILE(u)] = std::move(table);
}

ScriptedCameraLibrary::~ScriptedCameraLibrary() { active = nullptr; }

DeviceRecords::DeviceRecords(const std::vector<RecordFields>& records)
    : bytes_(records.size() * CAMSUB_DEVICE_RECORD_SIZE, 0xCC) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        unsigned char* record = bytes_.data() + i * CAMSUB_DEVICE_RECORD_SIZE;
        const RecordFields& fields = records[i];
        writeUint16(record + CAMSUB_RECORD_PRODUCT_ID_OFFSET, fields.productId);
        writeUint16(record + CAMSUB_RECORD_VENDOR_ID_OFFSET, fields.vendorId);
        writeText(record + CAMSUB_RECORD_NAME_OFFSET, CAMSUB_RECORD_NAME_SIZE, fields.name);
        writeUint16(record + CAMSUB_RECORD_CHI_ID_OFFSET, fields.chiId);
        writeUint16(record + CAMSUB_RECORD_DEV_TYPE_OFFSET, fields.devType);
        record[CAMSUB_RECORD_CH_USER_OFFSET] = fields.chUser;
        writeText(record + CAMSUB_RECORD_SN_OFFSET, CAMSUB_RECORD_SN_SIZE, fields.sn);
    }
}

}  // namespace camsub::testing
