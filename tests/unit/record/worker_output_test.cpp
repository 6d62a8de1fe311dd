/*
 * Feeds WorkerOutput the pieces of a worker's output and checks the text it keeps, whether it saw
 * the line "done" and whether it had to cut. add returns true once that line is complete or the
 * limit is passed, so done and cut are needed to tell the two apart. The last test writes out long
 * outputs by hand and holds mostWorkerOutput, the limit computed from a task, against their
 * length.
 */
#include "record/worker_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvizil/camsub_camera_library.h"
#include "record/worker_session.h"
#include "scenario/hex_bytes.h"
#include "scenario/scenario_words.h"

namespace camsub::record {
namespace {

TEST(WorkerOutputTest, DoneIsALineOfItsOwnWhereverThePiecesBreak) {
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        bool done;
    } cases[] = {
        {"one piece", {"started\nloaded\ndone\n"}, true},
        {"done first", {"done\n"}, true},
        {"split inside the word", {"started\nlo", "aded\ndo", "ne", "\n"}, true},
        {"a byte at a time", {"d", "o", "n", "e", "\n"}, true},
        {"not yet ended", {"started\ndone"}, false},
        {"part of a longer line", {"undone\n", "done!\n", "done \n"}, false},
        {"with a carriage return", {"done\r\n"}, false},
        {"nothing", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerOutput output(1000);
        std::string all;
        bool finished = false;
        // finished holds the answer of the last add alone and stays false when there are no
        // pieces. The limit of 1000 lies far above every case, so a true here can come from the
        // line, not from a cut.
        for (const std::string& piece : c.pieces) {
            finished = output.add(piece);
            all += piece;
        }
        EXPECT_EQ(output.done(), c.done);
        EXPECT_EQ(finished, c.done);
        EXPECT_FALSE(output.cut());
        EXPECT_EQ(output.text(), all);
    }
}

TEST(WorkerOutputTest, WhatComesAfterDoneIsKeptAndNothingBeyondTheMost) {
    // 5 bytes and then 7 fill the 12 exactly: a full buffer is not yet a cut one.
    WorkerOutput output(12);
    EXPECT_TRUE(output.add("done\n"));
    EXPECT_TRUE(output.add("unload\n"));
    EXPECT_EQ(output.text(), "done\nunload\n");
    EXPECT_FALSE(output.cut());

    WorkerOutput flooded(10);
    EXPECT_FALSE(flooded.add("started\n"));
    // 8 of the 10 bytes are used, so "lo" is all that still fits. add answers true because of the
    // cut.
    EXPECT_TRUE(flooded.add("loaded\ndone\n"));
    EXPECT_TRUE(flooded.cut());
    EXPECT_FALSE(flooded.done()) << "the line \"done\" lay past the most";
    EXPECT_EQ(flooded.text(), "started\nlo");
    EXPECT_TRUE(flooded.add("more"));
    EXPECT_EQ(flooded.text().size(), 10u);
}

// The most holds everything a worker writes for the largest task, and not
// much more.
TEST(WorkerOutputTest, TheMostHoldsTheLargestWorkersLines) {
    WorkerTask list;
    list.list = true;
    list.maxPolls = 100000;
    std::string lines = "started\nloaded\n";
    for (const char* name : kExportNames) lines += "absent " + std::string(name) + "\n";
    // Each poll adds 33 bytes, so the polls alone make 3,300,000 bytes and outweigh the other
    // lines.
    for (int poll = 0; poll < list.maxPolls; ++poll) lines += "call ORVI_GetDeviceNum\nanswer -1\n";
    lines += "call ORVI_GetDeviceNum\nanswer -2147483648\ncall ORVI_GetDeviceList\nlist -2147483648 set\n";
    lines += "readable " + std::to_string(scenario::kMostCameras * CAMSUB_DEVICE_RECORD_SIZE) + "\n";
    const std::vector<unsigned char> record(CAMSUB_DEVICE_RECORD_SIZE, 0xAB);
    for (int i = 0; i < scenario::kMostCameras; ++i)
        lines += "bytes " + scenario::hexBytes(record.data(), record.size()) + "\n";
    lines += "no-count\ndone\naccess 8\n";
    EXPECT_GE(mostWorkerOutput(list), lines.size());
    // The upper bound keeps the limit tied to the task: a huge constant would pass the check above
    // but not this one.
    EXPECT_LE(mostWorkerOutput(list), 5 * lines.size());

    WorkerTask calls;
    calls.device = 9;
    calls.calls = {kExportNames[0], kExportNames[1], kExportNames[2]};
    std::string answered = "started\nloaded\n";
    for (const std::string& name : calls.calls) answered += "call " + name + " 9\nanswer -2147483648\n";
    answered += "done\naccess 8\n";
    EXPECT_GE(mostWorkerOutput(calls), answered.size());
}

}  // namespace
}  // namespace camsub::record
