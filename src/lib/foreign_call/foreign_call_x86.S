/*
 * Calls of a foreign export that work whether it is __cdecl (the caller
 * removes the arguments) or __stdcall (the callee removes them). Each thunk
 * keeps the stack pointer in ebx, which both conventions preserve, and puts it
 * back after the call, so the frame is intact either way. The call is made on
 * a 16-byte aligned stack: the i386 System V ABI requires it, Windows needs
 * only 4 bytes.
 * Declared in x86_thunks.h; eax, the callee's answer, is passed back
 * untouched.
 */

/* C symbols carry a leading underscore on 32-bit Windows, none in ELF. */
#define CAMSUB_CONCAT_(a, b) a##b
#define CAMSUB_CONCAT(a, b) CAMSUB_CONCAT_(a, b)
#define CAMSUB_C_SYMBOL(name) CAMSUB_CONCAT(__USER_LABEL_PREFIX__, name)

    .text

    .globl CAMSUB_C_SYMBOL(camsub_x86_call_with_word)
    .p2align 4
CAMSUB_C_SYMBOL(camsub_x86_call_with_word):
    pushl %ebx
    movl %esp, %ebx              /* 4(%ebx) return address, 8(%ebx) function, 12(%ebx) word */
    andl $-16, %esp
    subl $12, %esp               /* with the word below, esp is 16-byte aligned at the call */
    pushl 12(%ebx)
    call *8(%ebx)
    movl %ebx, %esp              /* whatever the callee removed or left */
    popl %ebx
    ret

    .globl CAMSUB_C_SYMBOL(camsub_x86_call_with_nothing)
    .p2align 4
CAMSUB_C_SYMBOL(camsub_x86_call_with_nothing):
    pushl %ebx
    movl %esp, %ebx
    andl $-16, %esp
    call *8(%ebx)
    movl %ebx, %esp
    popl %ebx
    ret

#if defined(__ELF__)
    /* No executable stack for the program that links this. */
    .section .note.GNU-stack, "", @progbits
#endif
