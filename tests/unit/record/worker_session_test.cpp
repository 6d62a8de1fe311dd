/*
 * Checks what a worker does with the library and which lines it reports, with plain functions in
 * place of the real exports. A test sets the global answers and the FakeLibrary, run executes one
 * task through runWorkerTask and collects its lines, and the test compares lines and sleeps. The
 * exports are called through bare addresses and cannot carry state, which is why their answers
 * live in a global that the fixture resets. The order of the lines matters: a call is announced
 * before its answer, so that a crash in between can be traced to it.
 */
#include "record/worker_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "orvizil/camsub_camera_library.h"

namespace camsub::record {
namespace {

using Lines = std::vector<std::string>;

// What the exports below answer; one library at a time.
struct Answers {
    // Needs at least one value before getDeviceNum is called, since the index is taken from size()
    // - 1.
    std::vector<std::int32_t> deviceNum;  // in turn; the last one repeats
    std::size_t deviceNumCalls = 0;
    // Set independently of the records, so that a test can claim more of them than there are.
    std::int32_t listCount = 0;
    // Only lent: the test's own buffer must outlive the run.
    void* records = nullptr;
    std::int32_t perDevice = 0;  // IsUSB30 answers this plus the device number
} answers;

// With {-1, -1, 2} the calls answer -1, -1, 2 and then 2 for good, because the index stops at the
// last entry.
std::int32_t getDeviceNum() {
    const std::size_t at = std::min(answers.deviceNumCalls++, answers.deviceNum.size() - 1);
    return answers.deviceNum[at];
}
std::int32_t getDeviceList(void** records) {
    *records = answers.records;
    return answers.listCount;
}
std::int32_t isUsb30(std::int32_t device) { return answers.perDevice + device; }

class FakeLibrary final : public WorkerLibrary {
public:
    // ORVI_GetPType and ORVI_IsCameraReady are left out on purpose, so the tests also cover absent
    // exports. Each address has to be called with the signature of its function above.
    std::map<std::string, foreign_call::ExportAddress> exports{
        {CAMSUB_EXPORT_GET_DEVICE_NUM, reinterpret_cast<foreign_call::ExportAddress>(&getDeviceNum)},
        {CAMSUB_EXPORT_GET_DEVICE_LIST, reinterpret_cast<foreign_call::ExportAddress>(&getDeviceList)},
        {CAMSUB_EXPORT_IS_USB30, reinterpret_cast<foreign_call::ExportAddress>(&isUsb30)},
    };
    std::size_t readable = 0;
    // Waits are noted and not carried out, so polling tests take no time.
    std::vector<std::uint32_t> sleeps;

    foreign_call::ExportAddress findExport(const char* name) override {
        const auto found = exports.find(name);
        return found == exports.end() ? nullptr : found->second;
    }
    // The address is ignored; only the smaller of the two sizes counts. With 80 records readable
    // and 64 wanted, the answer is 64 * 590 = 37760.
    std::size_t readableBytes(const void*, std::size_t wanted) override { return std::min(readable, wanted); }
    void sleep(std::uint32_t milliseconds) override { sleeps.push_back(milliseconds); }
};

Lines run(const WorkerTask& task, FakeLibrary& library) {
    Lines lines;
    // Each line is copied into a string, as the view need not stay valid after the callback.
    runWorkerTask(task, library, [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

WorkerTask listTask(int maxPolls) {
    WorkerTask task;
    task.list = true;
    task.maxPolls = maxPolls;
    return task;
}

class WorkerSessionTest : public ::testing::Test {
protected:
    // The global would otherwise carry the call counter and the answers of one test into the next.
    WorkerSessionTest() { answers = Answers{}; }
    FakeLibrary library;
};

TEST_F(WorkerSessionTest, ListPollsAsTheSubprogramDoesThenReadsWhatIsReadable) {
    std::vector<unsigned char> records(2 * CAMSUB_DEVICE_RECORD_SIZE, 0xAB);
    // Marks the start of the first record, so that swapped or shifted records show in the hex
    // text.
    records[0] = 0x01;
    answers.deviceNum = {-1, -1, 2};
    answers.listCount = 2;
    answers.records = records.data();
    // The second record ends after three bytes.
    library.readable = CAMSUB_DEVICE_RECORD_SIZE + 3;

    const Lines lines = run(listTask(300), library);

    // The first record in hex: 01 followed by AB for each remaining byte.
    const std::string first = "01" + [] {
        std::string rest;
        for (int i = 1; i < CAMSUB_DEVICE_RECORD_SIZE; ++i) rest += "AB";
        return rest;
    }();
    // Absent exports are reported first, even those a list task does not call. 593 is one record
    // of 590 bytes plus 3, so the second bytes line is cut short.
    EXPECT_EQ(lines, (Lines{"absent ORVI_GetPType", "absent ORVI_IsCameraReady", "call ORVI_GetDeviceNum", "answer -1",
                            "call ORVI_GetDeviceNum", "answer -1", "call ORVI_GetDeviceNum", "answer 2",
                            "call ORVI_GetDeviceList", "list 2 set", "readable 593", "bytes " + first, "bytes ABABAB",
                            "done"}));
    // One wait of 100 ms after each of the two -1 answers and none once the count has come.
    EXPECT_EQ(library.sleeps, (std::vector<std::uint32_t>{100, 100}));
}

TEST_F(WorkerSessionTest, AbsurdCountsReadABoundedNumberOfRecordsOrNone) {
    // 80 records are more than the 64 that may be read, so the limit and not the buffer ends the
    // reading.
    static std::vector<unsigned char> plenty(80 * CAMSUB_DEVICE_RECORD_SIZE, 0);
    const struct {
        const char* name;
        std::int32_t count;
        void* records;
        std::size_t recordLines;
    } cases[] = {
        {"INT_MAX: at most 64 records", INT_MAX, plenty.data(), 64},
        {"negative: none", INT_MIN, plenty.data(), 0},
        {"null pointer", 3, nullptr, 0},
    };
    library.readable = plenty.size();
    // Without this export there is no polling: the list is called directly, and the empty
    // deviceNum is never indexed.
    library.exports.erase(CAMSUB_EXPORT_GET_DEVICE_NUM);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers.listCount = c.count;
        answers.records = c.records;

        const Lines lines = run(listTask(1), library);

        const auto list = std::find(lines.begin(), lines.end(), "call ORVI_GetDeviceList");
        ASSERT_NE(list, lines.end());
        EXPECT_EQ(*(list + 1), "list " + std::to_string(c.count) + (c.records ? " set" : " null"));
        const auto recordLines =
            std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("bytes "); });
        EXPECT_EQ(static_cast<std::size_t>(recordLines), c.recordLines);
        // 37760 is 64 records of 590 bytes. A negative count or a null pointer must not lead to
        // this line.
        const bool readableSaid = std::find(lines.begin(), lines.end(), "readable 37760") != lines.end();
        EXPECT_EQ(readableSaid, c.recordLines != 0);
        EXPECT_EQ(lines.back(), "done");
    }
}

TEST_F(WorkerSessionTest, ACountThatNeverComesEndsAtTheLastPollWithoutTheList) {
    answers.deviceNum = {-1};

    const Lines lines = run(listTask(3), library);

    EXPECT_EQ(std::count(lines.begin(), lines.end(), "answer -1"), 3);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "call ORVI_GetDeviceList"), lines.end());
    EXPECT_EQ(lines[lines.size() - 2], "no-count");
    // Three polls have two waits between them; after the last one waiting would be pointless.
    EXPECT_EQ(library.sleeps.size(), 2u);
}

TEST_F(WorkerSessionTest, CallsAnnounceEachCallBeforeItIsMadeAndSkipAbsentExports) {
    // 40 plus device 2 gives 42, which proves that the device number reached the export.
    answers.perDevice = 40;
    WorkerTask task;
    task.device = 2;
    // The second export is missing from the library: it gets neither a call line nor an answer,
    // and the task still ends with "done".
    task.calls = {CAMSUB_EXPORT_IS_USB30, CAMSUB_EXPORT_GET_PTYPE};

    EXPECT_EQ(run(task, library), (Lines{"call ORVI_IsUSB30 2", "answer 42", "done"}));
}

}  // namespace
}  // namespace camsub::record
