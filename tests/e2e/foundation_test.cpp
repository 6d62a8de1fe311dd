#include <gtest/gtest.h>

#include "e2e_support.h"

namespace camsub::e2e {
namespace {

TEST(FoundationTest, PrivateModeRunPrintsTheTraceAndEndsWithError) {
    TestFolder folder;
    folder.copyFromBin(kSubprogram);
    const RunResult run = runSubprogram(folder, {L"-d3", L"-c0"});
    EXPECT_EQ(run.end, ChildEnd::Exited);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output, crlf("Error!\n"));
    EXPECT_EQ(run.errorOutput, "");
}

}  // namespace
}  // namespace camsub::e2e
