// The subprogram itself beside a camera library of the other bitness: the
// 64-bit orviZILCAMSub.exe cannot load a 32-bit ORVIZIL_CAM.dll, nor the
// 32-bit one a 64-bit library, and takes the load-failure path, and nothing
// else, for every camera command.

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "orvizil/camsub_block.h"

namespace camsub::e2e {
namespace {

TEST(SubprogramBesideALibraryOfTheOtherBitnessTest, TakesTheLoadFailurePathAndNothingElse) {
    const std::filesystem::path folder = binFolder() / L"doctor-fixtures" / L"other-bitness-library";
    for (const std::wstring command : {L"-c1", L"-c2", L"-c5"}) {
        SCOPED_TRACE(utf8(std::wstring_view(command)));
        auto block = makeBlock({uniqueBlockName(), MappingKind::Pagefile, CAMSUB_BLOCK_SIZE, 0xAB});
        ASSERT_TRUE(block.has_value());

        const RunResult run = runProgram(folder / kSubprogram, {L"-d3", command, L"-s", block->name()}, folder);

        EXPECT_EQ(run.end, ChildEnd::Exited);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(run.output, crlf("Opening shared memory: " + utf8(std::wstring_view(block->name())) +
                                   "\nLoading orviCAM_DLL:\nLoading DLL Error!\n"));
        EXPECT_TRUE(run.errorOutput.empty());
        const std::optional<SharedBlock> result = block->block();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->resultCode, -1);
        EXPECT_EQ(result->successFlag, 0);
        EXPECT_EQ(result->DeviceNo, 3);
        EXPECT_EQ(statusText(*result), CAMSUB_STATUS_LIBRARY_LOAD_FAILED(u));
        // Neither the connection words nor the device slots were touched.
        EXPECT_EQ(static_cast<std::uint32_t>(result->IsUSB30), 0xABABABABu);
        EXPECT_EQ(static_cast<std::uint32_t>(result->PType), 0xABABABABu);
        EXPECT_EQ(result->devices[0].productId, 0xABABu);
    }
}

}  // namespace
}  // namespace camsub::e2e
