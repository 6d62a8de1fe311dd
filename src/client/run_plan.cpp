/*
 * Turns a request into a plan, or into a refusal with its reason. planRun decodes the texts and
 * checks the flags, then goes one of two ways: a given argument list is copied as it is, otherwise
 * the numbers and the relaunch text fill the options. argumentsFor builds the final list from
 * whichever was filled and adds the block name.
 */
#include "client/run_plan.h"

#include <string_view>

#include "text/decimal.h"
#include "text/utf8_decode.h"

namespace camsub::client {
namespace {

struct Refused {
    std::string reason;
};

// A UTF-8 text of the request; `what` names it in the refusal.
std::optional<std::u16string> text(const char* value, const char* what, Refused& refused) {
    // A null text gives nullopt and leaves `refused` alone, while bad UTF-8 gives nullopt and a
    // reason. Callers must therefore look at the reason to tell an absent text from an invalid
    // one.
    if (value == nullptr) return std::nullopt;
    std::optional<std::u16string> decoded = decodeUtf8(value);
    if (!decoded) refused.reason = std::string(what) + " is not valid UTF-8";
    return decoded;
}

bool digit(int value, const char* what, Refused& refused) {
    if (value >= 0 && value <= 9) return true;
    refused.reason = std::string(what) + " must be 0 to 9, not " + std::to_string(value);
    return false;
}

}  // namespace

PlanOrRefusal planRun(const CamsubClientRequest& request) {
    Refused refused;
    RunPlan plan;
    plan.timeoutMs = request.timeoutMs;
    plan.callerBlock = (request.flags & CAMSUB_CLIENT_CALLER_BLOCK) != 0;
    plan.subprogram = text(request.subprogramPath, "the subprogram's path", refused);
    plan.blockName = text(request.blockName, "the block name", refused);
    plan.workingDirectory = text(request.workingDirectory, "the working directory", refused);
    // One check serves the three texts above; if several are invalid, the last one's reason is
    // reported.
    if (!refused.reason.empty()) return {std::nullopt, refused.reason};
    if (plan.subprogram && plan.subprogram->empty()) return {std::nullopt, "the subprogram's path is empty"};
    if (plan.blockName && plan.blockName->empty()) return {std::nullopt, "the block name is empty"};
    if (plan.callerBlock && !plan.blockName) return {std::nullopt, "a block the caller made needs its name"};
    if ((request.flags & ~CAMSUB_CLIENT_CALLER_BLOCK) != 0) return {std::nullopt, "unknown flags"};

    // Either a pointer or a count chooses this way. A pointer with a count of 0 gives an empty
    // list, so the run gets only "-s NAME". The command, device, restart count and relaunch text
    // are not looked at here.
    if (request.arguments != nullptr || request.argumentCount != 0) {
        if (request.arguments == nullptr) return {std::nullopt, "argumentCount without arguments (null pointer)"};
        plan.givenArguments.emplace();
        for (std::size_t i = 0; i < request.argumentCount; ++i) {
            if (request.arguments[i] == nullptr) return {std::nullopt, "argument " + std::to_string(i) + " is null"};
            std::optional<std::u16string> argument = text(request.arguments[i], "an argument", refused);
            if (!argument) return {std::nullopt, refused.reason};
            plan.givenArguments->push_back(std::move(*argument));
        }
        return {std::move(plan), {}};
    }
    if (!digit(request.command, "the command", refused) || !digit(request.device, "the device", refused) ||
        !digit(request.restartCount, "the restart count", refused)) {
        return {std::nullopt, refused.reason};
    }
    plan.options.device = request.device;
    plan.options.command = request.command;
    plan.options.restartCount = request.restartCount;
    plan.options.relaunchText = text(request.relaunchText, "the relaunch text", refused);
    if (!refused.reason.empty()) return {std::nullopt, refused.reason};
    // A fresh block name never reads as an option; a name of the caller's may.
    if (plan.blockName) {
        if (std::optional<std::string> reason = noOrderFor(plan.options.relaunchText, *plan.blockName)) {
            return {std::nullopt, std::move(*reason)};
        }
    }
    return {std::move(plan), {}};
}

std::vector<std::u16string> argumentsFor(const RunPlan& plan, std::u16string_view blockName) {
    if (!plan.givenArguments) return subprogramArguments(plan.options, blockName);
    std::vector<std::u16string> arguments = *plan.givenArguments;
    arguments.insert(arguments.end(), {u"-s", std::u16string(blockName)});
    return arguments;
}

// The hyphen between the numbers keeps names apart: process 12 with serial 34 ends in "12-34",
// process 123 with serial 4 in "123-4".
std::u16string freshBlockName(std::uint32_t processId, std::uint64_t serial) {
    std::u16string name = u"Local\\camsub-client-";
    name += decimal(processId);
    name += u'-';
    name += decimal(serial);
    return name;
}

}  // namespace camsub::client
