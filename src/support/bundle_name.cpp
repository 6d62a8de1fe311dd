/*
 * Prints the time into an ASCII name, adds the attempt number from the second attempt on, and
 * widens the result character by character.
 */
#include "support/bundle_name.h"

#include <cstdio>
#include <string>

namespace camsub::support {

std::u16string bundleFileName(const LocalTime& time, int attempt) {
    // Room for six ints of any value: at most 15 + 6 * 11 + 1 characters and the terminator.
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "camsub-support-%04d%02d%02d-%02d%02d%02d", time.year, time.month, time.day,
                  time.hour, time.minute, time.second);
    std::string name = stamp;
    if (attempt > 1) {
        name += '-';
        name += std::to_string(attempt);
    }
    name += ".zip";
    return std::u16string(name.begin(), name.end());
}

}  // namespace camsub::support
