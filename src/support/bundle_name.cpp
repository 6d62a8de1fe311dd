#include "support/bundle_name.h"

#include "text/decimal.h"

namespace camsub::support {
namespace {

std::u16string padded(int value, std::size_t digits) {
    const std::u16string text = decimal(value);
    return text.size() < digits ? std::u16string(digits - text.size(), u'0') + text : text;
}

}  // namespace

std::u16string bundleFileName(const LocalTime& time, int attempt) {
    std::u16string name = u"camsub-support-" + padded(time.year, 4) + padded(time.month, 2) + padded(time.day, 2) +
                          u"-" + padded(time.hour, 2) + padded(time.minute, 2) + padded(time.second, 2);
    if (attempt > 1) name += u"-" + decimal(attempt);
    return name + u".zip";
}

}  // namespace camsub::support
