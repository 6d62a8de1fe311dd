/*
 * Turns a scenario's text into a Scenario in one pass, or into an error that names its line. parse
 * cuts the text into lines and gives each to parseLine, which picks what to do by the line's first
 * word. The handlers write into the one Scenario the Parser holds; on bad input they store a
 * message and return false, which ends the pass. What depends on the final number of cameras is
 * noted along the way and checked after the last line.
 */
#include "scenario/scenario_reader.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "orvizil/camsub_camera_library.h"
#include "scenario/hex_bytes.h"

namespace camsub::scenario {
namespace {

// The names that "absent" and "fault" are matched against, by exact comparison, case included.
const char* const kExportNames[CAMSUB_EXPORT_COUNT] = CAMSUB_EXPORT_NAMES;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into `text`, so it lives no longer than the caller's bytes. A '\r' is cut
// at the end alone.
std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && (isBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Decimal, or hexadecimal after "0x", with one optional '-' before either.
std::optional<std::int64_t> parseNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    // The sign is gone by now, so "-0x10" arrives as "0x10", is read as "10" in base 16 and gives
    // -16. A bare "0x" stays decimal and fails, because reading stops at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // from_chars takes a '-' of its own: the digits must begin at once.
    if (text.empty() || text.size() > 12 || text.front() == '-') return std::nullopt;
    // At most 12 digits get here, leading zeros included. Even 12 hexadecimal ones stay below
    // 2^48, so neither the value nor its negation can overflow.
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops without an error at the first character that is no digit: "12a" would pass
    // as 12 if the end were not compared.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

class Parser {
public:
    // Good for one text per Parser: the line count and the notes carry on from call to call, and
    // success moves the scenario out.
    ScenarioReading parse(std::string_view text) {
        while (!text.empty()) {
            ++currentLine_;
            const std::size_t end = std::min(text.find('\n'), text.size());
            const std::string_view line = text.substr(0, end);
            // A last line without '\n' has end == size, and removing end + 1 characters would go
            // past the view, which is undefined. For "a\nb" the first round removes 2 characters,
            // the second 1.
            text.remove_prefix(std::min(end + 1, text.size()));
            if (!parseLine(line)) return failureAt(currentLine_, error_);
        }
        // Resolved here because a fault may stand before the "camera" line it refers to. The map's
        // order decides which problem is reported first: the lowest camera index, and not the
        // earliest line.
        for (const auto& [camera, line] : unterminated_) {
            if (camera.index >= scenario_.cameras.size()) {
                return failureAt(line, "there is no camera " + std::to_string(camera.index));
            }
            Camera& target = scenario_.cameras[camera.index];
            if (target.record) return failureAt(line, "camera " + std::to_string(camera.index) + " is given by record");
            (camera.serial ? target.serialUnterminated : target.nameUnterminated) = true;
        }
        // Waits for the last line too, since each further camera raises the limit. Without cameras
        // the limit is 0, and only "list-bytes 0" passes.
        const std::size_t arrayBytes = scenario_.cameras.size() * CAMSUB_DEVICE_RECORD_SIZE;
        if (scenario_.listBytes && *scenario_.listBytes > arrayBytes) {
            return failureAt(listBytesLine_, "list-bytes " + std::to_string(*scenario_.listBytes) +
                                                 " is more than the " + std::to_string(arrayBytes) +
                                                 " bytes of the cameras' records");
        }
        return ScenarioReading{std::move(scenario_), {}};
    }

private:
    // Key of the unterminated texts. Ordering by index and then by `serial` keeps a camera's name
    // and serial number as two entries, the name first.
    struct TextField {
        std::size_t index;
        bool serial;
        bool operator<(const TextField& other) const {
            return index != other.index ? index < other.index : serial < other.serial;
        }
    };

    // The reason names the line first: "<line>: <what is wrong>".
    static ScenarioReading failureAt(int line, const std::string& message) {
        return ScenarioReading{std::nullopt, std::to_string(line) + ": " + message};
    }

    // Returns false so that a handler can store its reason and leave in one statement: `return
    // fail(...)`.
    bool fail(std::string message) {
        error_ = std::move(message);
        return false;
    }

    // The upper bound comes from the target's type, the lower one from the caller. The comparison
    // is done in 64 bits before the cast, so nothing is cut off silently: for an 8-bit field 255
    // passes and 256 is refused. On failure `target` keeps its old value.
    template <typename Integer>
    bool number(std::string_view key, std::string_view value, Integer& target, std::int64_t min) {
        const std::optional<std::int64_t> parsed = parseNumber(value);
        if (!parsed || *parsed < min || *parsed > std::numeric_limits<Integer>::max()) {
            return fail(std::string(key) + " needs a number from " + std::to_string(min) + " to " +
                        std::to_string(std::numeric_limits<Integer>::max()) + ", not \"" + std::string(value) + "\"");
        }
        target = static_cast<Integer>(*parsed);
        return true;
    }

    // The longest text accepted is one byte short of the field, which leaves room for a
    // terminating zero. `field` must be at least 1, or the subtraction wraps around.
    bool text(std::string_view key, std::string_view value, std::string& target, std::size_t field) {
        if (value.size() > field - 1) {
            return fail(std::string(key) + " is longer than " + std::to_string(field - 1) + " bytes");
        }
        target = std::string(value);
        return true;
    }

    // The pointer goes into the cameras vector, so it must not be kept across the next "camera"
    // line, which may move the elements. On null the error is already stored and the caller just
    // returns false.
    Camera* currentCamera(std::string_view key) {
        if (scenario_.cameras.empty()) {
            fail(std::string(key) + " comes before the first \"camera\" line");
            return nullptr;
        }
        return &scenario_.cameras.back();
    }

    bool parseLine(std::string_view line) {
        while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
        // Drops the '\r' of a CRLF line end and leaves blanks before it alone, as they may belong
        // to a text.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // '#' starts a comment only as the first non-blank character: in "name Cam #2" it is part
        // of the name.
        if (line.empty() || line.front() == kComment) return true;
        const std::size_t keyEnd = std::min(line.find_first_of(" \t"), line.size());
        const std::string_view key = line.substr(0, keyEnd);
        std::string_view rest = line.substr(keyEnd);
        // Texts keep their bytes as they are, inner and trailing blanks included.
        while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
        // Numbers and words use `value`, names and serial numbers use `rest`. A line "name Cam A "
        // with a blank at its end has the rest "Cam A " and the value "Cam A".
        const std::string_view value = trimBlanks(rest);
        constexpr std::int64_t kMinInt32 = std::numeric_limits<std::int32_t>::min();

        if (key == kCamera) {
            if (!value.empty()) return fail("camera takes no value");
            // Checked before the camera is added, so the list cannot grow past the limit.
            if (scenario_.cameras.size() == static_cast<std::size_t>(kMostCameras)) {
                return fail("more than " + std::to_string(kMostCameras) +
                            " cameras: no recording holds more, and the subprogram shows four");
            }
            scenario_.cameras.emplace_back();
            return true;
        }
        if (key == kPending) return number(key, value, scenario_.pendingAnswers, 0);
        if (key == kCount) {
            // Read into a local first, because number() needs a plain integer to take its range
            // from and the setting itself is an optional.
            std::int32_t count = 0;
            if (!number(key, value, count, kMinInt32)) return false;
            scenario_.count = count;
            return true;
        }
        if (key == kFault) return parseFault(value);
        if (key == kAnnounceUnload) {
            if (!value.empty()) return fail("announce-unload takes no value");
            scenario_.announceUnload = true;
            return true;
        }
        if (key == kAbsent || key == kListCount || key == kListBytes) return parseLibrarySetting(key, value);
        if (key == kReady || key == kRecord) {
            Camera* camera = currentCamera(key);
            if (camera == nullptr) return false;
            if (key == kReady) return number(key, value, camera->ready, kMinInt32);
            // A camera is described either by its raw record or field by field. This refuses a
            // record after a field; the check on camera->record below refuses a field after a
            // record. currentCamera has ensured there is a camera, so size() - 1 cannot wrap.
            if (fieldCameras_.count(scenario_.cameras.size() - 1) != 0) return fail("record follows a record field");
            return recordBytes(value, *camera);
        }
        if (key == kName || key == kSerial || key == kVendor || key == kProduct || key == kChUser || key == kChiId ||
            key == kDevType || key == kUsb30 || key == kPType) {
            Camera* camera = currentCamera(key);
            if (camera == nullptr) return false;
            // These two settings, like "ready", may accompany a raw record, so they neither
            // conflict with one nor mark the camera as given by fields.
            if (key != kUsb30 && key != kPType) {
                if (camera->record) return fail(std::string(key) + " on a camera given by record");
                fieldCameras_.insert(scenario_.cameras.size() - 1);
            }
            if (key == kName) return text(key, rest, camera->name, CAMSUB_RECORD_NAME_SIZE);
            if (key == kSerial) return text(key, rest, camera->serial, CAMSUB_RECORD_SN_SIZE);
            if (key == kVendor) return number(key, value, camera->vendorId, 0);
            if (key == kProduct) return number(key, value, camera->productId, 0);
            if (key == kChUser) return number(key, value, camera->chUser, 0);
            if (key == kChiId) return number(key, value, camera->chiId, 0);
            if (key == kDevType) return number(key, value, camera->devType, 0);
            if (key == kUsb30) return number(key, value, camera->isUsb30, kMinInt32);
            return number(key, value, camera->pType, kMinInt32);
        }
        return fail("unknown setting \"" + std::string(key) + "\"");
    }

    // What a recording of a real library adds: exports it lacks, a list count
    // of its own, and a record array that ends early.
    bool parseLibrarySetting(std::string_view key, std::string_view value) {
        if (key == kAbsent) {
            if (std::find(std::begin(kExportNames), std::end(kExportNames), value) == std::end(kExportNames)) {
                return fail("absent needs an export name, not \"" + std::string(value) + "\"");
            }
            scenario_.absentExports.insert(std::string(value));
            return true;
        }
        if (key == kListCount) {
            std::int32_t count = 0;
            if (!number(key, value, count, std::numeric_limits<std::int32_t>::min())) return false;
            scenario_.listCount = count;
            return true;
        }
        // Kept for the check in parse, which runs when currentLine_ has moved on. A repeated
        // setting replaces both the line and the value.
        listBytesLine_ = currentLine_;
        std::int32_t bytes = 0;
        if (!number(key, value, bytes, 0)) return false;
        scenario_.listBytes = static_cast<std::size_t>(bytes);
        return true;
    }

    bool recordBytes(std::string_view value, Camera& camera) {
        HexReading reading = readHexBytes(value);
        if (reading.wrongAt) {
            // substr stops at the end of the value, so a single digit left over is quoted alone.
            return fail("record needs pairs of hexadecimal digits, not \"" +
                        std::string(value.substr(*reading.wrongAt, 2)) + "\"");
        }
        std::vector<unsigned char>& bytes = reading.bytes;
        // A shorter record is accepted as it is, without padding.
        if (bytes.size() > CAMSUB_DEVICE_RECORD_SIZE) {
            return fail("record is longer than " + std::to_string(CAMSUB_DEVICE_RECORD_SIZE) + " bytes");
        }
        camera.record = std::move(bytes);
        return true;
    }

    bool parseFault(std::string_view value) {
        const std::size_t kindEnd = std::min(value.find_first_of(" \t"), value.size());
        const std::string_view kind = value.substr(0, kindEnd);
        const std::string_view argument = trimBlanks(value.substr(kindEnd));
        if (kind == kNullList) {
            if (!argument.empty()) return fail("fault null-list takes nothing more");
            scenario_.nullList = true;
            return true;
        }
        if (kind == kUnterminatedName || kind == kUnterminatedSerial) {
            // The 16-bit target lets number() refuse signs and huge values before the index is
            // compared. Index 64 is refused here at once; a smaller one that no camera has is
            // found by parse after the last line.
            std::uint16_t camera = 0;
            if (!number("the camera of fault " + std::string(kind), argument, camera, 0)) return false;
            if (camera >= kMostCameras) return fail("there is no camera " + std::to_string(camera));
            // emplace keeps an existing entry, so a repeated fault is reported with the line it
            // first stood on.
            unterminated_.emplace(TextField{camera, kind == kUnterminatedSerial}, currentLine_);
            return true;
        }
        if (kind == kCrash) {
            // "crash EXPORT [KIND]": an export name has no blanks.
            const std::size_t nameEnd = std::min(argument.find_first_of(" \t"), argument.size());
            const std::string_view exportName = argument.substr(0, nameEnd);
            const std::string_view crashKind = trimBlanks(argument.substr(nameEnd));
            const std::optional<CrashKind> named = crashKindNamed(crashKind);
            if (!crashKind.empty() && !named) {
                return fail("fault crash takes a kind of " + crashKindNames() + ", not \"" + std::string(crashKind) +
                            "\"");
            }
            // Must come before the kind is stored: it checks the export name, so crashKinds holds
            // no name that was refused as a fault.
            if (!parseCrashOrHang(kind, exportName)) return false;
            scenario_.crashKinds[std::string(exportName)] = named.value_or(kDefaultCrashKind);
            return true;
        }
        // The whole argument is taken as the name, so anything after the export makes it unknown.
        if (kind == kHang) return parseCrashOrHang(kind, argument);
        return fail("unknown fault \"" + std::string(kind) +
                    "\" (null-list, unterminated-name, unterminated-sn, crash, hang)");
    }

    bool parseCrashOrHang(std::string_view kind, std::string_view argument) {
        // A crash in the unload is caught by the loader, not reliably a crash of the host.
        const bool unload = kind == kHang && argument == kUnloadFault;
        const bool known =
            unload || std::find(std::begin(kExportNames), std::end(kExportNames), argument) != std::end(kExportNames);
        if (!known) {
            return fail("fault " + std::string(kind) + " needs an export name" + (kind == kHang ? " or unload" : "") +
                        ", not \"" + std::string(argument) + "\"");
        }
        // The last fault given for an export wins: a crash followed by a hang leaves the hang.
        scenario_.faults[std::string(argument)] = kind == kCrash ? Fault::Crash : Fault::Hang;
        return true;
    }

    Scenario scenario_;
    // Raised before each line is parsed, so the first line is 1.
    int currentLine_ = 0;
    // The value is the line of the fault, for errors found after the pass.
    std::map<TextField, int> unterminated_;
    // Indices of the cameras that have at least one record field set.
    std::set<std::size_t> fieldCameras_;
    int listBytesLine_ = 0;
    std::string error_;
};

}  // namespace

std::optional<Fault> Scenario::faultOf(std::string_view name) const {
    const auto found = faults.find(std::string(name));
    if (found == faults.end()) return std::nullopt;
    return found->second;
}

// Gives the default kind for a name without a crash fault as well, so it does not tell whether the
// export crashes; faultOf does.
CrashKind Scenario::crashKindOf(std::string_view name) const {
    const auto found = crashKinds.find(std::string(name));
    return found == crashKinds.end() ? kDefaultCrashKind : found->second;
}

ScenarioReading readScenario(std::string_view text) { return Parser().parse(text); }

}  // namespace camsub::scenario
