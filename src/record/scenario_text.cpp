/*
 * Turns a recording into text: the scenario a simulator can replay, the short summary the recorder
 * prints, and the message for a library that failed outside its calls. scenarioText writes the
 * settings for the whole library first, then one section per camera, then the faults. The number
 * of sections comes from cameraCount, which weighs both the record bytes and the per-device
 * answers. The functions only read their arguments and keep no state.
 */
#include "record/scenario_text.h"

#include <algorithm>
#include <cstdio>

#include "orvizil/camsub_camera_library.h"
#include "scenario/hex_bytes.h"
#include "scenario/scenario_words.h"

namespace camsub::record {
namespace {

using namespace scenario;

// One setting: "<word> <value>\n", or "<word>\n" without a value.
std::string setting(std::string_view word, const std::string& value = {}) {
    return std::string(word) + (value.empty() ? "" : " " + value) + "\n";
}

constexpr std::size_t kRecordSize = CAMSUB_DEVICE_RECORD_SIZE;

// A record's text for a comment: up to its terminator, printable ASCII as it
// is, every other byte as \xHH.
std::string shownText(const unsigned char* field, std::size_t size) {
    std::string out = "\"";
    // Stops at the field's size as well, since a field filled to its last byte has no terminator.
    for (std::size_t i = 0; i < size && field[i] != 0; ++i) {
        const unsigned char c = field[i];
        // Quotes and backslashes are escaped too, so that the closing quote and a \xHH stay
        // unambiguous; an escaped line break cannot end the comment line early.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    return out + "\"";
}

// Reads at fixed offsets over the record, so the caller must pass a whole one.
std::string recordComment(const unsigned char* record) {
    char ids[16];
    // The ids are stored low byte first, so the higher offset is printed first: the bytes 34 12
    // show as 1234.
    std::snprintf(ids, sizeof ids, "%02X%02X:%02X%02X", record[CAMSUB_RECORD_VENDOR_ID_OFFSET + 1],
                  record[CAMSUB_RECORD_VENDOR_ID_OFFSET], record[CAMSUB_RECORD_PRODUCT_ID_OFFSET + 1],
                  record[CAMSUB_RECORD_PRODUCT_ID_OFFSET]);
    return std::string("  # ") + ids + " name " +
           shownText(record + CAMSUB_RECORD_NAME_OFFSET, CAMSUB_RECORD_NAME_SIZE) + " sn " +
           shownText(record + CAMSUB_RECORD_SN_OFFSET, CAMSUB_RECORD_SN_SIZE) + "\n";
}

// The same test runList makes before it measures the records: a positive count and a pointer that
// was set.
bool recordsWereRead(const Recording& recording) {
    return recording.listCount && *recording.listCount > 0 && !recording.listNull;
}

std::size_t cameraCount(const Recording& recording) {
    // Rounded up, so a record cut short still counts: one byte more than two whole records gives
    // three cameras.
    const std::size_t records = (recording.records.size() + kRecordSize - 1) / kRecordSize;
    // A pointer to nothing readable still needs a camera to point into.
    const std::size_t least = recordsWereRead(recording) ? 1 : 0;
    // The largest of the three, so neither recorded bytes nor a device's answers are left without
    // a camera section.
    return std::max({records, recording.devices.size(), least});
}

// ORVI_GetDeviceNum's count as the scenario gives it, or none when that
// answer never came for another reason (absent, crashed, hung).
std::optional<std::int32_t> scenarioCount(const Recording& recording) {
    // The order matters: polling that ran out is written as -1 before the other two are looked at,
    // and the list's count stands in only when there is no other.
    if (recording.noCount) return -1;
    if (recording.count) return recording.count;
    return recording.listCount;
}

// The kind of a crash in `exportName` as `before`KIND`after`, where it is not
// the scenario's default; "" otherwise.
std::string kindOf(const Recording& recording, const std::string& exportName, std::string_view before,
                   std::string_view after) {
    const auto kind = recording.crashKinds.find(exportName);
    return kind == recording.crashKinds.end()
               ? std::string()
               : std::string(before) + std::string(crashKindName(kind->second)) + std::string(after);
}

}  // namespace

std::string scenarioText(const Recording& recording) {
    std::string out =
        "# " CAMSUB_CAMERA_LIBRARY_FILE() " as camsub-record found it. Beside the camera-library simulator,\n"
        "# as ORVIZIL_CAM.scenario, it makes the simulator answer the same.\n";
    for (const std::string& name : recording.absent) out += setting(kAbsent, name);
    const std::optional<std::int32_t> count = scenarioCount(recording);
    const std::size_t cameras = cameraCount(recording);
    // Written only when a count followed the -1 answers; when polling ran out, -1 is the count
    // itself.
    if (recording.count && recording.pendingAnswers > 0) {
        out += setting(kPending, std::to_string(recording.pendingAnswers));
    }
    if (count) out += setting(kCount, std::to_string(*count));
    const std::int32_t countAnswered = count.value_or(static_cast<std::int32_t>(cameras));
    // A list count that agrees needs no line: 2 and 2 write nothing, while a count of 2 and a list
    // of 1 write the 1.
    if (recording.listCount && *recording.listCount != countAnswered) {
        out += setting(kListCount, std::to_string(*recording.listCount));
    }
    if (recording.listNull) out += setting(kFault, std::string(kNullList));
    // Whole records for every camera need no byte total. A set pointer to unreadable memory with a
    // count of 1 gives one camera and 0 bytes, which differs from one record and is written as 0.
    if (recordsWereRead(recording) && recording.records.size() != cameras * kRecordSize) {
        out += setting(kListBytes, std::to_string(recording.records.size()));
    }
    for (std::size_t camera = 0; camera < cameras; ++camera) {
        out += setting(kCamera);
        const std::size_t at = camera * kRecordSize;
        if (at < recording.records.size()) {
            const std::size_t size = std::min(kRecordSize, recording.records.size() - at);
            // Only a whole record gets the readable comment; a cut one could end before the name
            // or serial number.
            if (size == kRecordSize) out += recordComment(recording.records.data() + at);
            out += "  " + setting(kRecord, hexBytes(recording.records.data() + at, size));
        }
        // Records can outnumber the devices asked; such a camera keeps its record and has no
        // answers.
        if (camera >= recording.devices.size()) continue;
        const DeviceAnswers& answers = recording.devices[camera];
        if (answers.isUsb30) out += "  " + setting(kUsb30, std::to_string(*answers.isUsb30));
        if (answers.pType) out += "  " + setting(kPType, std::to_string(*answers.pType));
        if (answers.ready) out += "  " + setting(kReady, std::to_string(*answers.ready));
    }
    for (const auto& [name, fault] : recording.faults) {
        // The blank before the kind comes from kindOf, so a fault without a recorded kind ends at
        // the name.
        out += setting(kFault, std::string(fault == CallFault::Crash ? kCrash : kHang) + " " + name +
                                   kindOf(recording, name, " ", ""));
    }
    return out;
}

std::string summaryText(const Recording& recording, std::string_view file, bool serialsMasked) {
    std::string out = "camsub-record: " CAMSUB_CAMERA_LIBRARY_FILE() " recorded into " + std::string(file) + "\n";
    std::string absent;
    for (const std::string& name : recording.absent) absent += (absent.empty() ? "" : ", ") + name;
    out += "  absent exports: " + (absent.empty() ? std::string("none") : absent) + "\n";
    out += "  " CAMSUB_EXPORT_GET_DEVICE_NUM ": ";
    // Tested before the count, as in scenarioCount, so that polling that ran out reads as no
    // count.
    if (recording.noCount) {
        out += "no count after " + std::to_string(recording.pendingAnswers) + " answers of -1\n";
    } else if (recording.count) {
        out += std::to_string(*recording.count) + " after " + std::to_string(recording.pendingAnswers) +
               " answers of -1\n";
    } else {
        out += "no answer\n";
    }
    out += "  " CAMSUB_EXPORT_GET_DEVICE_LIST ": ";
    if (recording.listCount) {
        out += std::to_string(*recording.listCount) + (recording.listNull ? ", record pointer null" : "") + ", " +
               std::to_string(recording.records.size()) + " record bytes readable\n";
    } else {
        out += "no answer\n";
    }
    out += "  devices asked: " + std::to_string(recording.devices.size()) + "\n";
    std::string faults;
    for (const auto& [name, fault] : recording.faults) {
        faults += (faults.empty() ? "" : ", ") + std::string(fault == CallFault::Crash ? "crash in " : "hang in ") +
                  name + kindOf(recording, name, " (", ")");
    }
    out += "  faults: " + (faults.empty() ? std::string("none") : faults) + "\n";
    out += std::string("  serial numbers: ") + (serialsMasked ? "masked" : "as the library gave them") + "\n";
    return out;
}

std::string loadFaultText(const LoadFault& fault, std::uint32_t timeoutMs) {
    // The library's load, or the loaded library outside its calls.
    const std::string subject = fault.loaded ? CAMSUB_CAMERA_LIBRARY_FILE() : "loading " CAMSUB_CAMERA_LIBRARY_FILE();
    const std::string where = fault.loaded ? " outside any of its calls" : "";
    const std::string silence = " said nothing more for " + std::to_string(timeoutMs) + " ms (--timeout-ms)";
    switch (fault.end) {
        case WorkerEnd::TimedOut:
            return fault.loaded ? subject + " hung the worker" + where + ": it" + silence
                                : subject + " did not end: the worker" + silence;
        case WorkerEnd::Crashed: {
            char code[16];
            std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(fault.exitCode));
            return subject + " crashed the worker" + where + " with exception " + code;
        }
        // Both leave the switch for the sentence with the exit code below.
        case WorkerEnd::Finished:
        case WorkerEnd::NotStarted: break;
    }
    return subject + " ended the worker" + where + " with exit code " + std::to_string(fault.exitCode);
}

}  // namespace camsub::record
