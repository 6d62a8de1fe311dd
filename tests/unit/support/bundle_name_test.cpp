/*
 * Checks the bundle's file name for given times and attempt numbers, passed in as values so that
 * no clock is involved.
 */
#include "support/bundle_name.h"

#include <gtest/gtest.h>

#include <vector>

namespace camsub::support {
namespace {

TEST(BundleNameTest, NamesTheMomentAndTheAttempt) {
    struct Case {
        LocalTime time;
        int attempt;
        std::u16string name;
    };
    // Date and time fields are padded with zeros, the attempt is not, and it appears from the
    // second attempt on.
    const std::vector<Case> cases{
        {{2026, 12, 17, 20, 15, 0}, 1, u"camsub-support-20261217-201500.zip"},
        {{2026, 12, 17, 20, 15, 0}, 2, u"camsub-support-20261217-201500-2.zip"},
        {{2027, 1, 2, 3, 4, 5}, 10, u"camsub-support-20270102-030405-10.zip"},
        {{2027, 1, 2, 0, 0, 9}, 1, u"camsub-support-20270102-000009.zip"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bundleFileName(c.time, c.attempt), c.name);
    }
}

}  // namespace
}  // namespace camsub::support
