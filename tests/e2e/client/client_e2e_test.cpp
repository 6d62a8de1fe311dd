// camsub_client through its DLL, as a C++ integrator calls it: every command,
// every way a run ends, bad requests, many runs at once, and nothing left
// behind (handles, processes).

#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "camera_library_support.h"
#include "e2e_support.h"
#include "main_application_support.h"
#include "orvizil/camsub_client.h"
#include "toolkit/command_line.h"

namespace camsub::e2e {
namespace {

struct FreeResult {
    void operator()(CamsubClientResult* result) const { camsub_client_free_result(result); }
};
using Result = std::unique_ptr<CamsubClientResult, FreeResult>;

constexpr std::wstring_view kMisbehavingChild = L"camsub-e2e-misbehaving-child.exe";

// Two cameras: one whose name is cut at its ':' and holds the byte 0xE9, one
// whose name holds a line feed.
constexpr char kTwoCameras[] =
    "camera\nvendor 0x2A1B\nproduct 0x0010\nname Caf\xE9 Cam:front\nsn SN-1\nchuser 0x5\nchiid 12\ndevtype 3\n"
    "usb30 1\nptype 7\n"
    "camera\nvendor 0x2A1C\nproduct 0x0011\nname two\nsn SN-2\n";

std::string text(const CamsubClientBytes& bytes) { return std::string(bytes.bytes, bytes.length); }
std::string output(const CamsubClientResult& result) { return std::string(result.output, result.outputLength); }

class ClientTest : public ::testing::Test {
protected:
    ClientTest() : subprogram_(utf8(folder_.copyFromBin(kSubprogram).wstring())) {}

    CamsubClientRequest request(int command, int device = 0) const {
        CamsubClientRequest r;
        r.cbSize = sizeof r;
        camsub_client_init_request(&r);
        r.subprogramPath = subprogram_.c_str();
        r.command = command;
        r.device = device;
        r.timeoutMs = 20000;
        return r;
    }

    // A run of the misbehaving child in place of the subprogram, doing what `what[0]` says.
    CamsubClientRequest childRequest(const char* const* what) {
        child_ = utf8(folder_.copyFromBin(kMisbehavingChild).wstring());
        CamsubClientRequest r = request(0);
        r.subprogramPath = child_.c_str();
        r.arguments = what;
        r.argumentCount = 1;
        return r;
    }

    static Result run(const CamsubClientRequest& r) {
        Result result(camsub_client_run(&r));
        if (result && result->end == CAMSUB_CLIENT_NOT_STARTED && result->systemError == kStartDiedInEmulator) {
            reportStartRetry("the subprogram started by camsub_client", result->message);
            result.reset(camsub_client_run(&r));
        }
        if (!result) ADD_FAILURE() << "no result";
        return result;
    }

    TestFolder folder_;
    std::string subprogram_;
    std::string child_;
};

TEST_F(ClientTest, CameraCommandsGiveTheirFieldsDecoded) {
    installCameraLibrary(folder_);
    writeScenario(folder_, kTwoCameras);

    const Result connection = run(request(1, 0));
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->end, CAMSUB_CLIENT_COMPLETED) << connection->message;
    EXPECT_EQ(connection->successFlag, 1);
    EXPECT_EQ(connection->status, CAMSUB_CLIENT_STATUS_DONE);
    EXPECT_STREQ(connection->statusText, "\xE5\x87\xA6\xE7\x90\x86\xE5\xAE\x8C\xE4\xBA\x86");
    EXPECT_EQ(connection->isUsb30Known, 1);
    EXPECT_EQ(connection->isUsb30, 1);
    EXPECT_EQ(connection->pTypeKnown, 1);
    EXPECT_EQ(connection->pType, 7);
    EXPECT_EQ(connection->deviceCount, 0u);
    // The trace's last line for command 1 is the IsUSB30 line.
    EXPECT_TRUE(output(*connection).ends_with("Command 1  DeviceNo 0\r\nIsUSB30 1  PType: 7\r\n"))
        << output(*connection);

    const Result ready = run(request(2, 1));
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->status, CAMSUB_CLIENT_STATUS_DONE);
    EXPECT_EQ(ready->deviceNo, 1);
    EXPECT_EQ(ready->isUsb30Known, 0) << "command 2 writes no IsUSB30";

    const Result list = run(request(5));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, CAMSUB_CLIENT_STATUS_DEVICE_LIST_DONE);
    ASSERT_EQ(list->deviceCount, 2u);
    EXPECT_EQ(list->devices[0].vendorId, 0x2A1B);
    EXPECT_EQ(list->devices[0].productId, 0x0010);
    EXPECT_EQ(list->devices[0].ChiID, 12);
    EXPECT_EQ(list->devices[0].nDevType, 3);
    EXPECT_EQ(list->devices[0].chUser, 0x5);
    EXPECT_EQ(text(list->devices[0].name), "Caf\xE9 Cam") << "the library's bytes, cut at the ':'";
    EXPECT_EQ(text(list->devices[0].serialNumber), "SN-1");
    EXPECT_EQ(text(list->devices[1].name), "two");
    EXPECT_EQ(list->devices[1].vendorId, 0x2A1C);
}

TEST_F(ClientTest, SlotsAreCountedAsWrittenNotAsTheCountLineSays) {
    installCameraLibrary(folder_);
    const struct {
        const char* name;
        std::string scenario;
        std::size_t count;
        std::string trace;
    } cases[] = {
        {"a null record list", std::string(kTwoCameras) + "fault null-list\n", 0, "detect 2 camera(s)"},
        {"a name with a line feed", "camera\nname one\ncamera\nname two\n", 2, "detect 2 camera(s)"},
        {"no camera", "", 0, "detect 0 camera(s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeScenario(folder_, c.scenario);
        const Result list = run(request(5));
        ASSERT_TRUE(list);
        EXPECT_EQ(list->status, CAMSUB_CLIENT_STATUS_DEVICE_LIST_DONE);
        EXPECT_EQ(list->deviceCount, c.count);
        EXPECT_NE(output(*list).find(c.trace), std::string::npos) << output(*list);
    }
}

TEST_F(ClientTest, EachWayARunEnds) {
    folder_.copyFromBin(kMisbehavingChild);
    const std::string missing = utf8((folder_.path() / L"absent\\orviZILCAMSub.exe").wstring());
    const std::wstring smallName = uniqueBlockName();
    const auto small = makeBlock({smallName, MappingKind::SmallFile, CAMSUB_BLOCK_SIZE, 0});
    ASSERT_TRUE(small);
    const std::string smallUtf8 = utf8(smallName);
    const std::string absentUtf8 = utf8(uniqueBlockName());

    const struct {
        const char* name;
        std::string scenario;  // "-" for no camera library at all (first only)
        int command;
        std::uint32_t timeoutMs;
        const char* path;       // null: the folder's subprogram
        const char* blockName;  // a block the caller made (or did not)
        CamsubClientEnd end;
        std::uint32_t exitCode;
        CamsubClientStatus status;
        std::int32_t resultCode;
        const char* crashExport = nullptr;  // where the fault line says a crash was
    } cases[] = {
        // clang-format off
        {"library load failure", "-", 5, 20000, nullptr, nullptr, CAMSUB_CLIENT_COMPLETED, 0,
         CAMSUB_CLIENT_STATUS_LIBRARY_LOAD_FAILED, -1},
        {"not a command", "", 7, 20000, nullptr, nullptr, CAMSUB_CLIENT_COMPLETED, 0, CAMSUB_CLIENT_STATUS_STARTED, -999},
        {"crash in the camera library", "fault crash ORVI_GetDeviceNum\n", 5, 20000, nullptr, nullptr,
         CAMSUB_CLIENT_CRASHED, 0xC0000005u, CAMSUB_CLIENT_STATUS_STARTED, 0, "ORVI_GetDeviceNum"},
        {"a C++ exception out of the camera library: abort", "camera\nfault crash ORVI_GetDeviceList cpp-exception\n", 5,
         20000, nullptr, nullptr, CAMSUB_CLIENT_CRASHED, 3, CAMSUB_CLIENT_STATUS_STARTED, 0, "ORVI_GetDeviceList"},
        {"hang in the camera library", "camera\nfault hang ORVI_IsCameraReady\n", 2, 1500, nullptr, nullptr,
         CAMSUB_CLIENT_TIMED_OUT, 0xDEADu, CAMSUB_CLIENT_STATUS_STARTED, 0},
        {"no subprogram there", "", 0, 20000, missing.c_str(), nullptr, CAMSUB_CLIENT_NOT_STARTED, 0,
         CAMSUB_CLIENT_STATUS_NONE, 0},
        {"no block of that name: exit 1", "", 0, 20000, nullptr, absentUtf8.c_str(), CAMSUB_CLIENT_BLOCK_NOT_OPENED, 1,
         CAMSUB_CLIENT_STATUS_NONE, 0},
        {"a block too small to map: exit 2", "", 0, 20000, nullptr, smallUtf8.c_str(), CAMSUB_CLIENT_BLOCK_NOT_MAPPED, 2,
         CAMSUB_CLIENT_STATUS_NONE, 0},
        // clang-format on
    };
    bool installed = false;  // the first case runs without a camera library
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.scenario != "-" && !installed) {
            installCameraLibrary(folder_);
            installed = true;
        }
        writeScenario(folder_, c.scenario == "-" ? "" : c.scenario);
        CamsubClientRequest r = request(c.command);
        r.timeoutMs = c.timeoutMs;
        if (c.path) r.subprogramPath = c.path;
        if (c.blockName) {
            r.blockName = c.blockName;
            r.flags = CAMSUB_CLIENT_CALLER_BLOCK;
        }
        const auto started = std::chrono::steady_clock::now();
        const Result result = run(r);
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_TRUE(result);
        EXPECT_EQ(result->end, c.end) << camsub_client_end_name(result->end) << ": " << result->message;
        EXPECT_NE(std::string(result->message), "");
        EXPECT_EQ(result->status, c.status) << result->statusText;
        if (c.end == CAMSUB_CLIENT_NOT_STARTED) {
            EXPECT_NE(result->systemError, 0u);
        } else {
            EXPECT_EQ(result->exitCode, c.exitCode);
        }
        if (c.status != CAMSUB_CLIENT_STATUS_NONE) {
            EXPECT_EQ(result->resultCode, c.resultCode);
            EXPECT_EQ(result->successFlag, 0);
        }
        if (c.end == CAMSUB_CLIENT_TIMED_OUT) {
            EXPECT_LT(took, std::chrono::milliseconds(c.timeoutMs + 5000)) << "no wait beyond the time-out";
            EXPECT_NE(output(*result).find("Loading orviCAM_DLL:"), std::string::npos) << "the lines before the hang";
            // Where it hung, read from the subprogram before it was terminated.
            EXPECT_EQ(result->hangKnown, 1);
            EXPECT_STREQ(result->hangExport, "ORVI_IsCameraReady");
            EXPECT_EQ(result->hangCommand, c.command);
            EXPECT_EQ(result->hangDevice, 0);
        } else {
            EXPECT_EQ(result->hangKnown, 0);
            EXPECT_EQ(result->hangExport, nullptr);
        }
        EXPECT_EQ(result->crashKnown, c.crashExport != nullptr ? 1 : 0);
        EXPECT_STREQ(result->crashExport, c.crashExport);
        if (c.crashExport != nullptr) {
            EXPECT_EQ(result->crashCommand, c.command);
            EXPECT_NE(std::string(result->message).find(std::string(" in ") + c.crashExport), std::string::npos)
                << result->message;
        }
    }
}

// A run cut short before it reached the block: the block's fill is not an
// answer, and nothing of it is handed back as a value.
TEST_F(ClientTest, ARunThatNeverReachedTheBlockGivesNoValue) {
    static const char* const hang[] = {"hang"};
    CamsubClientRequest r = childRequest(hang);
    r.timeoutMs = 1000;
    const Result result = run(r);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->end, CAMSUB_CLIENT_TIMED_OUT) << result->message;
    EXPECT_EQ(result->successFlag, 0);
    EXPECT_EQ(result->resultCode, 0);
    EXPECT_EQ(result->deviceNo, 0);
    EXPECT_EQ(result->status, CAMSUB_CLIENT_STATUS_NONE);
    EXPECT_EQ(result->blockRead, 0);
    EXPECT_EQ(result->writtenFields, 0u);
    EXPECT_EQ(result->blockComplete, 0);
}

// What the library answered, also the value the block is filled with, is
// known because the run wrote it; what a library without the export left is not.
TEST_F(ClientTest, IsUsb30AndPTypeAreKnownWhenTheRunWroteThem) {
    installCameraLibrary(folder_);
    const struct {
        const char* name;
        std::string scenario;
        int isUsb30Known, pTypeKnown;
        std::int32_t isUsb30, pType;
    } cases[] = {
        {"the fill's own value", "camera\nusb30 -1515870811\nptype -1515870811\n", 1, 1, -1515870811, -1515870811},
        {"zeros", "camera\nusb30 0\nptype 0\n", 1, 1, 0, 0},
        {"no ORVI_GetPType", "camera\nusb30 1\nptype 7\nabsent ORVI_GetPType\n", 1, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeScenario(folder_, c.scenario);
        const Result result = run(request(1));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->end, CAMSUB_CLIENT_COMPLETED) << result->message;
        EXPECT_EQ(result->isUsb30Known, c.isUsb30Known);
        EXPECT_EQ(result->pTypeKnown, c.pTypeKnown);
        EXPECT_EQ(result->isUsb30, c.isUsb30);
        EXPECT_EQ(result->pType, c.pType);
    }
}

// A caller's block filled with zeros: a slot the run did not write looks like
// one it wrote empty, so the count says which slots are known to be written,
// and the result says that more cannot be told.
TEST_F(ClientTest, ACallersZeroFilledBlockSaysWhatCannotBeCounted) {
    installCameraLibrary(folder_);
    writeScenario(folder_, kTwoCameras);
    const auto runOn = [this](int command) {
        const std::wstring name = uniqueBlockName();
        auto block = makeBlock({name, MappingKind::Pagefile, CAMSUB_BLOCK_SIZE, 0x00});
        const std::string nameUtf8 = utf8(name);
        CamsubClientRequest r = request(command);
        r.blockName = nameUtf8.c_str();
        r.flags = CAMSUB_CLIENT_CALLER_BLOCK;
        return run(r);
    };
    const Result list = runOn(5);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->end, CAMSUB_CLIENT_COMPLETED) << list->message;
    EXPECT_EQ(list->status, CAMSUB_CLIENT_STATUS_DEVICE_LIST_DONE);
    EXPECT_EQ(list->deviceCount, 2u);
    EXPECT_EQ(list->unknownFields, CAMSUB_CLIENT_WROTE_DEVICES) << "slots 2 and 3 may have been written as zeros";
    EXPECT_EQ(list->isUsb30Known, 0) << "command 5 writes no IsUSB30";

    const Result connection = runOn(1);
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->isUsb30Known, 1);
    EXPECT_EQ(connection->isUsb30, 1);
    EXPECT_EQ(connection->pTypeKnown, 1);
    EXPECT_EQ(connection->pType, 7);
    EXPECT_EQ(connection->deviceCount, 0u);
    EXPECT_EQ(connection->unknownFields, 0u);
}

// A run that hung in the camera library's unload after its whole result: the
// block is complete and its success can be trusted.
TEST_F(ClientTest, AHangInTheUnloadLeavesACompleteBlock) {
    installCameraLibrary(folder_);
    writeScenario(folder_, std::string(kTwoCameras) + "fault hang unload\n");
    CamsubClientRequest r = request(5);
    r.timeoutMs = 3000;
    const Result result = run(r);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->end, CAMSUB_CLIENT_TIMED_OUT) << result->message;
    EXPECT_EQ(result->blockComplete, 1);
    EXPECT_EQ(result->successFlag, 1);
    EXPECT_EQ(result->status, CAMSUB_CLIENT_STATUS_DEVICE_LIST_DONE);
    EXPECT_EQ(result->deviceCount, 2u);
    EXPECT_NE(std::string(result->message).find("it had written its whole result first"), std::string::npos)
        << result->message;
}

TEST_F(ClientTest, TheCameraLibrarysFaultLineIsKept) {
    installCameraLibrary(folder_);
    writeScenario(folder_, "pending soon\n");
    const Result result = run(request(5));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->end, CAMSUB_CLIENT_COMPLETED);
    EXPECT_NE(std::string(result->errorOutput, result->errorOutputLength).find("ORVIZIL_CAM.scenario:1:"),
              std::string::npos)
        << result->errorOutput;
}

// The subprogram runs without a console (the process runner's creation
// flags): what a camera library writes through the C runtime's stdout and
// stderr still comes through the pipes, in its place among the trace's lines.
TEST_F(ClientTest, WhatACameraLibraryWritesThroughTheCRuntimeReachesTheResult) {
    folder_.copyFromBin(L"camsub-e2e-crt-writing-library.dll", kCameraLibrary);
    const Result result = run(request(5));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->end, CAMSUB_CLIENT_COMPLETED) << result->message;
    EXPECT_EQ(result->blockComplete, 1);
    const std::string out = output(*result);
    const std::size_t library = out.find("makeDeviceList\r\ncamera library: a line on stdout\r\n");
    EXPECT_NE(library, std::string::npos) << out;
    const std::size_t detected = out.find("makeDeviceList:: detect 0 camera(s)\r\n");
    EXPECT_NE(detected, std::string::npos) << out;
    EXPECT_GT(detected, library) << out;
    EXPECT_EQ(std::string(result->errorOutput, result->errorOutputLength), "camera library: a line on stderr\r\n");
}

TEST_F(ClientTest, BadRequestsGetAClearRefusal) {
    const Result none(camsub_client_run(nullptr));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->end, CAMSUB_CLIENT_INVALID_REQUEST);
    EXPECT_STREQ(none->message, "invalid request: no request (null pointer)");

    const std::wstring taken = uniqueBlockName();
    const auto existing = makeBlock({taken, MappingKind::Pagefile, CAMSUB_BLOCK_SIZE, 0});
    ASSERT_TRUE(existing);
    const std::string takenUtf8 = utf8(taken);
    const struct {
        const char* name;
        int command, device;
        const char* blockName;
        CamsubClientEnd end;
    } cases[] = {
        {"command out of range", 12, 0, nullptr, CAMSUB_CLIENT_INVALID_REQUEST},
        {"device out of range", 1, -3, nullptr, CAMSUB_CLIENT_INVALID_REQUEST},
        {"a name the system refuses", 0, 0, "Local\\no\\such\\folder", CAMSUB_CLIENT_BLOCK_NOT_CREATED},
        {"a name in use", 0, 0, takenUtf8.c_str(), CAMSUB_CLIENT_BLOCK_NOT_CREATED},
        {"not UTF-8", 0, 0, "Local\\\xFF", CAMSUB_CLIENT_INVALID_REQUEST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CamsubClientRequest r = request(c.command, c.device);
        r.blockName = c.blockName;
        const Result result = run(r);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->end, c.end) << result->message;
        EXPECT_STREQ(result->commandLine, "") << "nothing was started";
        EXPECT_EQ(result->blockRead, 0);
    }
}

// The processes running now, as the system lists them.
std::vector<PROCESSENTRY32W> runningProcesses() {
    std::vector<PROCESSENTRY32W> processes;
    const winapi::ScopedFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        processes.push_back(entry);
    }
    return processes;
}

std::size_t childProcesses() {
    const std::vector<PROCESSENTRY32W> processes = runningProcesses();
    return static_cast<std::size_t>(std::count_if(processes.begin(), processes.end(), [](const auto& entry) {
        return entry.th32ParentProcessID == ::GetCurrentProcessId();
    }));
}

// Makes camsub_client.dll's allocations fail once `allowance` of them have
// been made: its import of malloc, through which every allocation of its C++
// run-time goes, is pointed here while the object lives.
class FailingAllocations {
public:
    FailingAllocations() : slot_(mallocSlot()) {
        if (slot_ == nullptr) {
            ADD_FAILURE() << "camsub_client.dll imports no malloc";
            return;
        }
        real_ = reinterpret_cast<Malloc>(*slot_);
        write(reinterpret_cast<void*>(&failing));
        // The C++ run-time throws out of memory from a reserve of its own,
        // whose lock is made with the first use, by malloc: that first use is
        // made while malloc still gives. (Else the lock's failure would be
        // thrown from the same reserve, without end.)
        failFirst = 2;
        CamsubClientResult* refused = nullptr;
        try {
            refused = camsub_client_run(nullptr);
        } catch (...) {
        }
        camsub_client_free_result(refused);
        failFirst = 0;
    }
    ~FailingAllocations() {
        if (slot_ != nullptr) write(reinterpret_cast<void*>(real_));
    }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

    static void allow(long allocations) { allowance = allocations; }

private:
    using Malloc = void* (*)(size_t);

    static void* failing(size_t size) {
        if (failFirst > 0) return --failFirst, nullptr;
        return allowance-- > 0 ? real_(size) : nullptr;
    }

    static void** mallocSlot() {
        auto* const base = reinterpret_cast<BYTE*>(::GetModuleHandleW(L"camsub_client.dll"));
        if (base == nullptr) return nullptr;
        const auto* nt =
            reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
        const DWORD imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
        for (auto* dll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports); dll->Name != 0; ++dll) {
            if (_stricmp(reinterpret_cast<const char*>(base + dll->Name), "msvcrt.dll") != 0) continue;
            auto* name = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + dll->OriginalFirstThunk);
            auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
            for (; name->u1.AddressOfData != 0; ++name, ++slot) {
                if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) continue;
                const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), "malloc") == 0) {
                    return reinterpret_cast<void**>(&slot->u1.Function);
                }
            }
        }
        return nullptr;
    }

    void write(void* function) {
        DWORD protection = 0;
        ::VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &protection);
        *slot_ = function;
        ::VirtualProtect(slot_, sizeof *slot_, protection, &protection);
    }

    static inline Malloc real_ = nullptr;
    static inline std::atomic<long> allowance{1 << 30};
    static inline std::atomic<long> failFirst{0};
    void** slot_;
};

// Wherever memory runs out, the run gives NULL, as the header says: no
// exception comes out of the C entry point.
TEST_F(ClientTest, OutOfMemoryIsNullAndNoException) {
    const FailingAllocations failing;
    bool ran = false;
    for (long allowance = 0; !ran && allowance < 10000; ++allowance) {
        SCOPED_TRACE(allowance);
        const CamsubClientRequest r = request(0);
        FailingAllocations::allow(allowance);
        CamsubClientResult* result = nullptr;
        try {
            result = camsub_client_run(&r);
        } catch (...) {
            ADD_FAILURE() << "an exception crossed the C entry point";
            break;
        }
        FailingAllocations::allow(1 << 30);
        ran = result != nullptr;
        if (ran) {
            EXPECT_EQ(result->end, CAMSUB_CLIENT_COMPLETED) << result->message;
        }
        camsub_client_free_result(result);
    }
    EXPECT_TRUE(ran) << "with memory enough, the run is made";
}

// Memory that runs out while the program runs ends the run all the same: the
// program is terminated at the time-out, never left running behind it.
TEST_F(ClientTest, OutOfMemoryWhileItRunsLeavesNoProcessBehind) {
    installCameraLibrary(folder_);
    writeScenario(folder_, "camera\nfault hang ORVI_IsCameraReady\n");
    static const char* const hang[] = {"hang"};
    const CamsubClientRequest child = childRequest(hang);
    const auto noMemoryFromNowOn = [](void*, const char*, size_t) { FailingAllocations::allow(0); };
    const struct {
        const char* name;
        CamsubClientRequest request;
    } cases[] = {
        {"its output can no longer be kept", child},
        {"where it hung can no longer be read", request(2)},
    };
    const std::size_t before = childProcesses();
    const FailingAllocations failing;
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        c.request.timeoutMs = 1500;
        c.request.onOutput = noMemoryFromNowOn;
        FailingAllocations::allow(1 << 30);
        CamsubClientResult* result = nullptr;
        try {
            result = camsub_client_run(&c.request);
        } catch (...) {
            ADD_FAILURE() << "an exception crossed the C entry point";
        }
        FailingAllocations::allow(1 << 30);
        EXPECT_EQ(result, nullptr);
        camsub_client_free_result(result);
        EXPECT_EQ(childProcesses(), before) << "the hung program was left running";
    }
}

TEST_F(ClientTest, TheDefaultSubprogramLiesBesideTheCaller) {
    CamsubClientRequest r = request(0, 4);
    r.subprogramPath = nullptr;
    const Result result = run(r);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->end, CAMSUB_CLIENT_COMPLETED) << result->message;
    EXPECT_EQ(result->deviceNo, 4);
    EXPECT_EQ(result->resultCode, CAMSUB_RESULT_FAILURE);
    EXPECT_NE(std::string(result->commandLine).find(utf8((binFolder() / kSubprogram).wstring())), std::string::npos)
        << result->commandLine;
}

TEST_F(ClientTest, OutputIsTakenWhateverTheProgramDoesWithItsPipes) {
    static const char* const flood[] = {"flood"};
    CamsubClientRequest r = childRequest(flood);
    const Result flooded = run(r);
    ASSERT_TRUE(flooded);
    EXPECT_EQ(flooded->end, CAMSUB_CLIENT_COMPLETED) << flooded->message;
    EXPECT_EQ(flooded->outputLength, 8192u * 1025u);
    EXPECT_EQ(flooded->outputCut, 0);

    // A process the program started keeps the pipes open: the run ends with the program, not with the pipes.
    const char* const leave[] = {"leave-pipe-open"};
    r.arguments = leave;
    const auto started = std::chrono::steady_clock::now();
    const Result left = run(r);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(left);
    EXPECT_EQ(left->end, CAMSUB_CLIENT_COMPLETED) << left->message;
    EXPECT_LT(took, std::chrono::seconds(5));
    const std::string out = output(*left);
    const std::size_t at = out.find("left ");
    ASSERT_NE(at, std::string::npos) << out;
    const DWORD grandchild = static_cast<DWORD>(std::stoul(out.substr(at + 5)));
    EXPECT_FALSE(processEnded(grandchild)) << "the library ends only the process it started";
    const winapi::ScopedKernelHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, grandchild));
    ASSERT_TRUE(process.valid());
    ::TerminateProcess(process.get(), 1);
    ::WaitForSingleObject(process.get(), 5000);
}

// Every instance the runs started ends with the test, whatever it found.
struct EndsTheInstances {
    const TestFolder& folder;
    ~EndsTheInstances() { endLoggedInstances(folder.path()); }
};

// The relaunch text reaches the new main application exactly, also a text the
// subprogram would read as an option of its own, and changes nothing else.
TEST_F(ClientTest, CommandFourHandsTheRelaunchTextOnExactly) {
    const DesktopLock lock;
    folder_.copyFromBin(kMainApplication);
    const EndsTheInstances ends{folder_};
    const char* const texts[] = {
        "--exit-after=20000 \"a b\\\\\"",
        "-c3",
        "/profile lab",
        "a \"quoted\" arg",
        "trailing\\",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E path",
        "-s x",
        "-p x",
        "/d7",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        CamsubClientRequest r = request(4);
        r.relaunchText = text;
        r.restartCount = 2;
        const Result result = run(r);
        const std::vector<LogLine> log =
            waitForLog(folder_.path(), [](const auto& lines) { return !startedProcesses(lines).empty(); });
        ASSERT_TRUE(result);
        EXPECT_EQ(result->end, CAMSUB_CLIENT_COMPLETED) << result->message;
        EXPECT_EQ(result->successFlag, 1);
        EXPECT_EQ(result->status, CAMSUB_CLIENT_STATUS_MAIN_APPLICATION_STARTED);
        EXPECT_EQ(output(*result),
                  "Opening shared memory: " + std::string(result->blockName) + "\r\nCommand 4  DeviceNo 0\r\n")
            << result->commandLine;
        const std::vector<DWORD> started = startedProcesses(log);
        ASSERT_EQ(started.size(), 1u);
        EXPECT_FALSE(processEnded(started[0])) << "the main application outlives the run";
        const std::vector<std::string> events = eventsOf(log, started[0]);
        ASSERT_FALSE(events.empty());
        EXPECT_TRUE(events[0].ends_with(" " + std::string(text) + " /rb3")) << events[0];
        endLoggedInstances(folder_.path());
        std::filesystem::remove(folder_.path() / kMainApplicationLog);
    }

    const Result close = run(request(3));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->resultCode, CAMSUB_RESULT_FAILURE) << "command 3 with no main application";
    EXPECT_EQ(close->status, CAMSUB_CLIENT_STATUS_STARTED);
}

// Command 4 cut short after it closed the main application: the block says
// orviZIL ixo終了 with successFlag 0 while the command waits for a second
// instance that hangs. The command did not finish, and the result says so.
TEST_F(ClientTest, ACutShortCommandFourSaysItDidNotFinish) {
    const DesktopLock lock;
    folder_.copyFromBin(kMainApplication);
    const EndsTheInstances ends{folder_};
    std::vector<BackgroundProgram> instances;
    for (int k = 0; k < 2; ++k) {
        auto started =
            BackgroundProgram::start(folder_.path() / kMainApplication,
                                     {L"--exit-after=60000", L"--minimized", L"--hang-after=300"}, folder_.path());
        ASSERT_TRUE(started);
        const DWORD id = started->processId();
        instances.push_back(std::move(*started));
        const auto log = waitForLog(folder_.path(), [id](const std::vector<LogLine>& lines) {
            const auto events = eventsOf(lines, id);
            return std::find(events.begin(), events.end(), "hanging") != events.end();
        });
        ASSERT_FALSE(eventsOf(log, id).empty());
    }
    // The close takes a second or two; the passes that wait for the hung
    // second instance take eight more.
    CamsubClientRequest r = request(4);
    r.timeoutMs = 6000;
    const Result result = run(r);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->end, CAMSUB_CLIENT_TIMED_OUT) << result->message;
    EXPECT_STREQ(result->statusText, "orviZIL ixo\xE7\xB5\x82\xE4\xBA\x86");
    EXPECT_EQ(result->status, CAMSUB_CLIENT_STATUS_STARTED) << "the command did not finish";
    EXPECT_EQ(result->successFlag, 0);
    EXPECT_EQ(result->blockComplete, 0);
    EXPECT_NE(std::string(result->message).find("look for its window (the marker)"), std::string::npos)
        << result->message;
}

TEST_F(ClientTest, RunsFromSeveralThreadsStayApart) {
    installCameraLibrary(folder_);
    writeScenario(folder_, kTwoCameras);
    constexpr int kThreads = 4;
    constexpr int kRunsEach = 3;
    std::vector<std::vector<Result>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < kRunsEach; ++k) {
                // Command 1 on device 0 and command 5, interleaved, so a crossed block shows.
                const CamsubClientRequest r = (t + k) % 2 ? request(1, 0) : request(5, 1);
                results[t].push_back(run(r));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::vector<std::string> names;
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kRunsEach; ++k) {
            SCOPED_TRACE(testing::Message() << "thread " << t << " run " << k);
            const Result& result = results[t][k];
            ASSERT_TRUE(result);
            ASSERT_EQ(result->end, CAMSUB_CLIENT_COMPLETED) << result->message;
            names.push_back(result->blockName);
            if ((t + k) % 2) {
                EXPECT_EQ(result->status, CAMSUB_CLIENT_STATUS_DONE);
                EXPECT_EQ(result->deviceNo, 0);
                EXPECT_EQ(result->pType, 7);
                EXPECT_EQ(result->deviceCount, 0u);
            } else {
                EXPECT_EQ(result->status, CAMSUB_CLIENT_STATUS_DEVICE_LIST_DONE);
                EXPECT_EQ(result->deviceNo, 1);
                EXPECT_EQ(result->deviceCount, 2u);
                EXPECT_EQ(result->isUsb30Known, 0);
            }
            EXPECT_NE(output(*result).find("Opening shared memory: " + std::string(result->blockName)),
                      std::string::npos);
        }
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << "each run has a block of its own";
}

// The process of the folder's subprogram once it runs, opened to be
// terminated; waits for it to appear at most ten seconds.
winapi::ScopedKernelHandle startedSubprogram(const std::filesystem::path& image) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        for (const PROCESSENTRY32W& entry : runningProcesses()) {
            if (_wcsicmp(entry.szExeFile, kSubprogram.data()) != 0) continue;
            winapi::ScopedKernelHandle process(::OpenProcess(
                PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ProcessID));
            wchar_t path[MAX_PATH * 2];
            DWORD length = static_cast<DWORD>(std::size(path));
            if (process.valid() && ::QueryFullProcessImageNameW(process.get(), 0, path, &length) &&
                _wcsicmp(path, image.c_str()) == 0 && ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) {
                return process;
            }
        }
    }
    ADD_FAILURE() << "the subprogram did not start";
    return {};
}

// Ends what the process `parentId` started and left running. Under Wine, the
// console host of a process killed while it was starting that host may run on
// for good; it holds this test's own output open too, and CTest would wait
// for it.
void endProcessesStartedBy(DWORD parentId) {
    for (const PROCESSENTRY32W& entry : runningProcesses()) {
        if (entry.th32ParentProcessID != parentId) continue;
        const winapi::ScopedKernelHandle left(
            ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
        if (!left.valid()) continue;
        ::TerminateProcess(left.get(), 1);
        ::WaitForSingleObject(left.get(), 5000);
    }
}

// A subprogram killed right after its start may leave a process behind that
// holds its output pipes open (under Wine, the console host of one started
// with a console, for 15 s and more). Every parent of ours returns at once all
// the same: it waits for the process, never for the end of its output.
TEST_F(ClientTest, EveryParentReturnsAtOnceAfterAnEarlyKill) {
    installCameraLibrary(folder_);
    writeScenario(folder_, "camera\nfault hang ORVI_GetDeviceNum\n");
    const std::filesystem::path host = folder_.copyFromBin(L"camsub-host.exe");
    const std::filesystem::path subprogram = folder_.path() / kSubprogram;
    const struct {
        const char* name;
        std::function<void()> run;
    } parents[] = {
        {"camsub_client", [&] { run(request(5)); }},
        // The kill may land while the runner's CreateProcessW is still under
        // way (under Wine it then fails with ERROR_WAIT_1): a start the kill cut
        // short must return at once too, so this one is no failed start.
        {"the test runner",
         [&] {
             process::ProcessRequest started;
             started.program = subprogram.wstring();
             started.commandLine = testbed::buildCommandLine(subprogram, {L"-d0", L"-c5"});
             started.workingDirectory = folder_.path().wstring();
             started.timeoutMs = static_cast<std::uint32_t>(kDefaultTimeout.count());
             process::runProcess(started);
         }},
        {"camsub-host",
         [&] {
             runHost(host, {L"--", L"-d0", L"-c5"}, folder_.path());
         }},
    };
    for (const auto& parent : parents) {
        SCOPED_TRACE(parent.name);
        std::chrono::steady_clock::time_point returned;
        std::thread running([&] {
            parent.run();
            returned = std::chrono::steady_clock::now();
        });
        const winapi::ScopedKernelHandle process = startedSubprogram(subprogram);
        ::TerminateProcess(process.get(), 1);
        const auto killed = std::chrono::steady_clock::now();
        running.join();
        EXPECT_LT(returned - killed, std::chrono::seconds(1));
        if (process.valid()) endProcessesStartedBy(::GetProcessId(process.get()));
    }
}

// Parents built as integrators build them get the same run: in C with gcc and
// clang against today's header, against the first header shipped and the last
// one before cbSize (programs built then, run with today's DLL), and for the
// MSVC target with lld-link. The fields the first header lacks are printed by
// the others.
TEST_F(ClientTest, CallersOfEveryHeaderAndCompilerGetTheSameRun) {
    installCameraLibrary(folder_);
    writeScenario(folder_, kTwoCameras);
    folder_.copyFromBin(L"camsub_client.dll");
    const std::string line =
        "end=completed exitCode=0 resultCode=0 successFlag=1 status=device-list-done devices=2"
        " [2A1B:0010 name=436166E92043616D sn=534E2D31] [2A1C:0011 name=74776F sn=534E2D32]";
    const std::string later = line + " complete=1 written=0x4F\r\n";
    const struct {
        std::wstring_view caller;
        std::string expected;
    } cases[] = {
        {L"camsub-client-c-caller-gcc.exe", later},
        {L"camsub-client-c-caller-clang.exe", later},
        {L"camsub-client-c-caller-first.exe", line + "\r\n"},
        {L"camsub-client-c-caller-last-without-size.exe", later},
        {L"camsub-client-msvc-caller.exe", later},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.caller));
        const RunResult run = runProgram(folder_.copyFromBin(c.caller), {L"5", L"0", L"20000"}, folder_.path());
        EXPECT_EQ(run.exitCode, 0u) << run.errorOutput;
        EXPECT_EQ(run.output, c.expected);
    }
}

// A program built against a header without cbSize has a request of the first
// layout, or of a later one whose callback today's DLL cannot know is there:
// the library writes nothing past the first layout and reads nothing past it,
// so the callbacks the program put behind it are never called at the time-out.
TEST_F(ClientTest, AProgramBuiltBeforeCbSizeIsNeitherWrittenNorReadPast) {
    installCameraLibrary(folder_);
    writeScenario(folder_, "camera\nfault hang ORVI_IsCameraReady\n");
    folder_.copyFromBin(L"camsub_client.dll");
    const std::string line = "end=timed-out exitCode=57005 resultCode=0 successFlag=0 status=started devices=0";
    const struct {
        std::wstring_view caller;
        std::string expected;
    } cases[] = {
        {L"camsub-client-c-caller-first.exe", line + "\r\n"},
        {L"camsub-client-c-caller-last-without-size.exe",
         line + " complete=0 written=0x0F hang=ORVI_IsCameraReady\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.caller));
        const RunResult run = runProgram(folder_.copyFromBin(c.caller), {L"2", L"0", L"1000"}, folder_.path());
        EXPECT_EQ(run.exitCode, 1u) << "1: the run did not complete; 2, 3: past the request\n" << run.errorOutput;
        EXPECT_EQ(run.output, c.expected);
    }
}

// A program that takes the entry by the name the header's prose uses,
// GetProcAddress of "camsub_client_run", reaches the entry for programs built
// before 1.1. Handed today's request, it refuses it: the caller's process lives
// and is told why.
TEST_F(ClientTest, TodaysRequestAtTheEntryOfEarlierProgramsIsRefused) {
    using UnsizedRun = CamsubClientEnd* (*)(const CamsubClientRequest*);
    const HMODULE library = ::GetModuleHandleW(L"camsub_client.dll");
    ASSERT_NE(library, nullptr);
    const auto unsizedRun = reinterpret_cast<UnsizedRun>(::GetProcAddress(library, "camsub_client_run"));
    ASSERT_NE(unsizedRun, nullptr);
    CamsubClientRequest r = request(5);
    // The result of that entry begins with how the run ended.
    CamsubClientEnd* const ended = unsizedRun(&r);
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(*ended, CAMSUB_CLIENT_INVALID_REQUEST);
    camsub_client_free_result(reinterpret_cast<CamsubClientResult*>(ended));
}

// The caller's cbSize bounds what the library writes and takes; the result
// names its own size, the DLL its version.
TEST_F(ClientTest, TheCallersSizeBoundsTheRequestAndTheVersionIsTheHeaders) {
    EXPECT_EQ(camsub_client_version(), static_cast<std::uint32_t>(CAMSUB_CLIENT_VERSION));
    struct {
        CamsubClientRequest request;
        std::array<unsigned char, 32> behind;
    } frame;
    std::memset(&frame, 0xCC, sizeof frame);
    const auto behindUntouched = [&frame] {
        return std::all_of(frame.behind.begin(), frame.behind.end(), [](unsigned char b) { return b == 0xCC; });
    };
    frame.request.cbSize = sizeof frame.request + 8;  // a header newer than the DLL
    camsub_client_init_request(&frame.request);
    EXPECT_EQ(frame.request.command, static_cast<int>(0xCCCCCCCCu)) << "nothing is written";
    const Result newer(camsub_client_run(&frame.request));
    ASSERT_TRUE(newer);
    EXPECT_EQ(newer->end, CAMSUB_CLIENT_INVALID_REQUEST);
    EXPECT_EQ(
        std::string(newer->message)
            .rfind("invalid request: cbSize is " + std::to_string(sizeof frame.request + 8) + ", not the size", 0),
        0u)
        << newer->message;
    EXPECT_EQ(newer->cbSize, sizeof(CamsubClientResult));

    frame.request.cbSize = sizeof frame.request;
    camsub_client_init_request(&frame.request);
    EXPECT_TRUE(behindUntouched());
    EXPECT_EQ(frame.request.cbSize, sizeof frame.request);
    EXPECT_EQ(frame.request.command, 0);
    EXPECT_EQ(frame.request.onTimeout, nullptr);
    frame.request.subprogramPath = subprogram_.c_str();
    const Result result = run(frame.request);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->end, CAMSUB_CLIENT_COMPLETED) << result->message;
    EXPECT_TRUE(CAMSUB_CLIENT_RESULT_HAS(result.get(), crashExport));
    EXPECT_TRUE(behindUntouched());
}

// The handles open in this process: every handle value the system knows.
// (GetProcessHandleCount answers 0 under Wine.)
std::size_t openHandles() {
    std::size_t count = 0;
    DWORD flags = 0;
    for (std::uintptr_t value = 4; value < 0x10000; value += 4) {
        if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

TEST_F(ClientTest, HandlesAndProcessesAreBackWhereTheyWere) {
    installCameraLibrary(folder_);
    writeScenario(folder_, "camera\nfault hang ORVI_IsCameraReady\n");
    run(request(5));  // the first run loads what stays loaded
    const std::size_t before = openHandles();
    {
        const winapi::ScopedKernelHandle probe(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_EQ(openHandles(), before + 1) << "the count sees a handle opened";
    }
    const std::size_t childrenBefore = childProcesses();

    CamsubClientRequest hang = request(2);
    hang.timeoutMs = 1000;
    const char* const missing = "C:\\no\\such\\orviZILCAMSub.exe";
    CamsubClientRequest absent = request(1);
    absent.subprogramPath = missing;
    CamsubClientRequest wrong = request(11);
    for (const CamsubClientRequest& r : {request(5), hang, absent, wrong, request(1)}) run(r);

    EXPECT_EQ(openHandles(), before);
    EXPECT_EQ(childProcesses(), childrenBefore);
}

}  // namespace
}  // namespace camsub::e2e
