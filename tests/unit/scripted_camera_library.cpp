#include "scripted_camera_library.h"

#include <algorithm>
#include <cstring>

namespace camsub::testing {
namespace {

ScriptedCameraLibrary* active = nullptr;

void record(std::string call) {
    const char* noted = active->note.cameraExport.load();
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
    return answers[std::min(active->deviceNumCalls++, answers.size() - 1)];
}

std::int32_t getDeviceList(void** records) {
    record(std::string("ORVI_GetDeviceList(") +
                            (records == nullptr ? "null" : *records == nullptr ? "&null" : "&set") + ")");
    if (records != nullptr) *records = const_cast<unsigned char*>(active->script.records);
    return active->script.listCount;
}

template <typename Function>
platform::ExportAddress exportAddress(Function function) {
    return reinterpret_cast<platform::ExportAddress>(function);
}

void writeUint16(unsigned char* at, std::uint16_t value) {
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void writeText(unsigned char* field, std::size_t fieldSize, const std::string& text) {
    const std::size_t stored = std::min(text.size(), fieldSize);
    std::memcpy(field, text.data(), stored);
    if (stored < fieldSize) field[stored] = '\0';
}

}  // namespace

ScriptedCameraLibrary::ScriptedCameraLibrary(platform::fake::FakePlatform& fake, unsigned exports)
    : calls(fake.calls), note(fake.note) {
    active = this;
    std::map<std::string, platform::ExportAddress> table;
    if (exports & kIsUsb30) table["ORVI_IsUSB30"] = exportAddress(&isUsb30);
    if (exports & kGetPType) table["ORVI_GetPType"] = exportAddress(&getPType);
    if (exports & kIsCameraReady) table["ORVI_IsCameraReady"] = exportAddress(&isCameraReady);
    if (exports & kGetDeviceNum) table["ORVI_GetDeviceNum"] = exportAddress(&getDeviceNum);
    if (exports & kGetDeviceList) table["ORVI_GetDeviceList"] = exportAddress(&getDeviceList);
    fake.libraries.available[u"ORVIZIL_CAM.dll"] = std::move(table);
}

ScriptedCameraLibrary::~ScriptedCameraLibrary() { active = nullptr; }

DeviceRecords::DeviceRecords(const std::vector<RecordFields>& records) : bytes_(records.size() * 590, 0xCC) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        unsigned char* record = bytes_.data() + i * 590;
        const RecordFields& fields = records[i];
        writeUint16(record + 2, fields.productId);
        writeUint16(record + 4, fields.vendorId);
        writeText(record + 6, 512, fields.name);
        writeUint16(record + 518, fields.chiId);
        writeUint16(record + 520, fields.devType);
        record[524] = fields.chUser;
        writeText(record + 525, 65, fields.sn);
    }
}

}  // namespace camsub::testing
