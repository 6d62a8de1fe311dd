#pragma once

// The support bundle's file name, from the local date and time it is made.

#include <string>

namespace camsub::support {

struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// "camsub-support-20261217-201500.zip" for the first attempt (1), then
// "camsub-support-20261217-201500-2.zip" and so on: the caller tries the
// attempts in turn until a name is free, and never writes over a file.
std::u16string bundleFileName(const LocalTime& time, int attempt);

}  // namespace camsub::support
