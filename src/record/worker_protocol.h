#pragma once

// The lines a worker writes to its recorder, one word and its values a line,
// each line out as it is written:
//
//   started              the worker runs (written before the library is loaded)
//   loaded               the library is loaded
//   not-loaded           the library could not be loaded
//   absent NAME          an export the library lacks (list task)
//   call NAME [DEVICE]   about to call NAME
//   answer N             what the call returned
//   list N set|null      ORVI_GetDeviceList's count and whether it set the pointer
//   readable N           how many bytes of the wanted records can be read
//   bytes HEX            the readable bytes of the record array, up to one record a line
//   no-count             ORVI_GetDeviceNum still answered -1 after the last poll
//   done                 the task ended normally; the worker may be ended now
//   access N             just before the worker ends on an access violation: read (0),
//                        write (1) or execute (8); the exception's code is its exit code

#include <string>
#include <string_view>

namespace camsub::record::protocol {

inline constexpr std::string_view kStarted = "started";
inline constexpr std::string_view kLoaded = "loaded";
inline constexpr std::string_view kNotLoaded = "not-loaded";
inline constexpr std::string_view kAbsent = "absent";
inline constexpr std::string_view kCall = "call";
inline constexpr std::string_view kAnswer = "answer";
inline constexpr std::string_view kList = "list";
inline constexpr std::string_view kListSet = "set";
inline constexpr std::string_view kListNull = "null";
inline constexpr std::string_view kReadable = "readable";
inline constexpr std::string_view kBytes = "bytes";
inline constexpr std::string_view kNoCount = "no-count";
inline constexpr std::string_view kDone = "done";
inline constexpr std::string_view kAccess = "access";

// "<word> <values>", without the line end.
inline std::string line(std::string_view word, std::string_view values) {
    return std::string(word) + " " + std::string(values);
}

}  // namespace camsub::record::protocol
