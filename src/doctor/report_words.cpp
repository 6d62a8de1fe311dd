/*
 * Turns command numbers and the doctor's enumerations into the fixed words of its reports, by four
 * switches that share no state and can be called in any order. No switch has a default: a value
 * outside the listed cases falls through to the last line of its function and gives an empty view,
 * not an error.
 */
#include "doctor/report_words.h"

#include "orvizil/camsub_doctor_report.h"

#include "orvizil/camsub_block.h"

namespace camsub::doctor {

std::u16string_view commandTitle(int command) {
    switch (command) {
        case CAMSUB_COMMAND_CONNECTION_INFO: return u"connection information";
        case CAMSUB_COMMAND_CAMERA_READY: return u"readiness call";
        case CAMSUB_COMMAND_CLOSE_MAIN_APPLICATION: return u"close the main application";
        case CAMSUB_COMMAND_RESTART_MAIN_APPLICATION: return u"restart the main application";
        case CAMSUB_COMMAND_DEVICE_LIST: return u"device list";
    }
    // The number is a plain int, so it may match none of the five cases; a caller that prints the
    // title has to expect an empty one.
    return u"";
}

std::u16string_view placeName(DllPlace place) {
    switch (place) {
        case DllPlace::Missing: return u"missing";
        case DllPlace::Folder: return u"folder";
        case DllPlace::SystemFolder: return u"system folder";
        case DllPlace::KnownDll: return u"known DLL";
        case DllPlace::SideBySide: return u"side-by-side store";
        case DllPlace::SideBySideUnverified: return u"unverified side-by-side";
        case DllPlace::ApiSet: return u"API set";
        case DllPlace::ApiSetUnknown: return u"unknown API set";
        case DllPlace::ApiSetUnverified: return u"unverified API set";
    }
    return u"";
}

std::u16string_view severityName(Severity severity) {
    switch (severity) {
        // The spelling of the three weights comes from the included header's macros, so a change
        // of wording belongs there.
        case Severity::Note: return CAMSUB_DOCTOR_WEIGHT_NOTE(u);
        case Severity::Warning: return CAMSUB_DOCTOR_WEIGHT_WARNING(u);
        case Severity::Stop: return CAMSUB_DOCTOR_WEIGHT_STOP(u);
    }
    return u"";
}

std::u16string_view loadCheckName(LoadCheck check) {
    switch (check) {
        case LoadCheck::NotRequested: return u"not requested";
        case LoadCheck::Loaded: return u"loaded";
        case LoadCheck::Failed: return u"failed";
        // Both reasons for skipping share one word; a report that wants to tell them apart needs
        // the LoadCheck value itself.
        case LoadCheck::SkippedOtherArchitecture:
        case LoadCheck::SkippedOtherFolder: return u"skipped";
    }
    return u"";
}

}  // namespace camsub::doctor
