/*
 * A 32-bit camera library that faults inside ORVI_IsCameraReady and handles
 * the fault itself, as x86 code does with a frame-based handler (the
 * EXCEPTION_REGISTRATION on the stack, linked at fs:[0], that __try makes):
 * the handler resumes after the faulting write, and the call answers 1.
 */
#include <windows.h>

/* The faulting instruction below, movl $1, (%eax): C7 00 01 00 00 00. */
#define FAULTING_INSTRUCTION_BYTES 6

static EXCEPTION_DISPOSITION __cdecl skipTheWrite(EXCEPTION_RECORD* record, void* frame, CONTEXT* context,
                                                  void* dispatcher) {
    (void)frame;
    (void)dispatcher;
    if (record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || (record->ExceptionFlags & EXCEPTION_UNWINDING) != 0) {
        return ExceptionContinueSearch;
    }
    context->Eip += FAULTING_INSTRUCTION_BYTES;
    return ExceptionContinueExecution;
}

__declspec(dllexport) int ORVI_IsCameraReady(int deviceNo) {
    (void)deviceNo;
    int answer = 0;
    __asm__ volatile(
        "pushl %[handler]\n\t"
        "pushl %%fs:0\n\t"
        "movl %%esp, %%fs:0\n\t"
        "xorl %%eax, %%eax\n\t"
        "movl $1, (%%eax)\n\t"
        "movl (%%esp), %%ecx\n\t"
        "movl %%ecx, %%fs:0\n\t"
        "addl $8, %%esp\n\t"
        "movl $1, %[answer]\n\t"
        : [answer] "=m"(answer)
        : [handler] "r"(skipTheWrite)
        : "eax", "ecx", "memory");
    return answer;
}
