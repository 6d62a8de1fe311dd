#pragma once

// How the stand-ins report what went wrong: a value, or the reason it could
// not be had as one UTF-8 sentence that a program prints as it is.
//
//   Result<ParentBlock> block = ParentBlock::create(request);
//   if (!block) return report(block.reason());

#include <string>
#include <utility>
#include <variant>

namespace camsub::testbed {

struct Failure {
    std::string reason;  // UTF-8
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    explicit operator bool() const { return state_.index() == 0; }
    T& operator*() { return std::get<0>(state_); }
    const T& operator*() const { return std::get<0>(state_); }
    T* operator->() { return &std::get<0>(state_); }
    const T* operator->() const { return &std::get<0>(state_); }
    // Only on failure.
    const std::string& reason() const { return std::get<1>(state_).reason; }

private:
    std::variant<T, Failure> state_;
};

}  // namespace camsub::testbed
