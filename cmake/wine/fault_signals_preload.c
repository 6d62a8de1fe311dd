/* Preloaded into every Linux process of the 32-bit Wine prefix (with-prefix
 * and run name it through LD_PRELOAD, by $LIB, so that a 64-bit process loads
 * the empty 64-bit build of this file and says nothing).
 *
 * Under qemu-user, the context of a fault signal carries no trap number
 * (trapno is -1) and an instruction fetch's page fault lacks the fetch bit of
 * its error code. Wine's i386 handler decides the Windows exception by these
 * two: every access violation would arrive as an illegal instruction, and
 * executing a page that cannot be executed as reading it. The handlers that
 * Wine installs for the fault signals are wrapped so that they see what the
 * processor reports on a real machine; where a trap number is there already,
 * nothing is changed. */
#if defined(__i386__)
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stddef.h>
#include <ucontext.h>

enum {
    TRAP_DIVIDE = 0,
    TRAP_DEBUG = 1,
    TRAP_BREAKPOINT = 3,
    TRAP_OVERFLOW = 4,
    TRAP_INVALID_OPCODE = 6,
    TRAP_PROTECTION = 13,
    TRAP_PAGE_FAULT = 14,
    TRAP_FLOATING_POINT = 16,
    TRAP_ALIGNMENT = 17,
    PAGE_FAULT_INSTRUCTION_FETCH = 0x10,
    SIGNAL_FROM_KERNEL = 0x80
};

typedef void (*InfoHandler)(int, siginfo_t*, void*);
typedef int (*Sigaction)(int, const struct sigaction*, struct sigaction*);

static InfoHandler wrapped[NSIG];

static int trap_number(int signal_number, const siginfo_t* info) {
    switch (signal_number) {
        case SIGSEGV: return info->si_code == SIGNAL_FROM_KERNEL ? TRAP_PROTECTION : TRAP_PAGE_FAULT;
        case SIGBUS: return info->si_code == BUS_ADRALN ? TRAP_ALIGNMENT : TRAP_PAGE_FAULT;
        case SIGILL: return TRAP_INVALID_OPCODE;
        case SIGFPE:
            if (info->si_code == FPE_INTDIV) return TRAP_DIVIDE;
            return info->si_code == FPE_INTOVF ? TRAP_OVERFLOW : TRAP_FLOATING_POINT;
        case SIGTRAP: return info->si_code == TRAP_TRACE ? TRAP_DEBUG : TRAP_BREAKPOINT;
        default: return -1;
    }
}

static void with_trap_number(int signal_number, siginfo_t* info, void* context) {
    greg_t* registers = ((ucontext_t*)context)->uc_mcontext.gregs;
    if (registers[REG_TRAPNO] == -1) {
        registers[REG_TRAPNO] = trap_number(signal_number, info);
        if (registers[REG_TRAPNO] == TRAP_PAGE_FAULT && (greg_t)(size_t)info->si_addr == registers[REG_EIP])
            registers[REG_ERR] |= PAGE_FAULT_INSTRUCTION_FETCH;
    }
    wrapped[signal_number](signal_number, info, context);
}

static int is_fault_signal(int signal_number) {
    return signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGILL || signal_number == SIGFPE ||
           signal_number == SIGTRAP;
}

int sigaction(int signal_number, const struct sigaction* action, struct sigaction* previous) {
    static Sigaction next;
    if (!next) next = (Sigaction)dlsym(RTLD_NEXT, "sigaction");
    if (!is_fault_signal(signal_number)) return next(signal_number, action, previous);

    InfoHandler before = wrapped[signal_number];
    struct sigaction replacement;
    const struct sigaction* installed = action;
    if (action) {
        wrapped[signal_number] = (action->sa_flags & SA_SIGINFO) ? action->sa_sigaction : NULL;
        if (wrapped[signal_number]) {
            replacement = *action;
            replacement.sa_sigaction = with_trap_number;
            installed = &replacement;
        }
    }
    int result = next(signal_number, installed, previous);
    if (result != 0)
        wrapped[signal_number] = before;
    else if (previous && previous->sa_sigaction == with_trap_number)
        previous->sa_sigaction = before;
    return result;
}
#endif
