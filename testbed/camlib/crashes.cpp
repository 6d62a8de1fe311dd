#include "crashes.h"

#include <intrin.h>

#include <stdexcept>

namespace camlib {
namespace {

// Writable data of this DLL: a jump here faults as an execution of memory
// that holds no code, at an address inside this module.
unsigned char notCode[16] = {0xC3};

// What the compiler cannot see through, so each fault is emitted as written.
volatile int zero = 0;
volatile int dividend = 1;
volatile int quotient = 0;
volatile bool deeper = true;

int recurse(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    // The frame is used after the call: no tail call, every level takes stack.
    return deeper ? recurse(depth + 1) + frame[0] : 0;
}

}  // namespace

void crash(CrashKind kind) {
    volatile int* volatile nowhere = nullptr;
    switch (kind) {
        case CrashKind::AccessViolation: *nowhere = 1; break;
        case CrashKind::ReadViolation: static_cast<void>(*nowhere); break;
        case CrashKind::ExecuteViolation: {
            void (*volatile jump)() = reinterpret_cast<void (*)()>(notCode);
            jump();
            break;
        }
        case CrashKind::StackOverflow: recurse(0); break;
        case CrashKind::IllegalInstruction: __builtin_trap();
        case CrashKind::DivideByZero: quotient = dividend / zero; break;
        case CrashKind::Breakpoint: __debugbreak(); break;
        case CrashKind::CppException: throw std::runtime_error("the camera library gave up");
    }
}

}  // namespace camlib
