/*
 * The harness that shows, instruction by instruction, what a call does to the
 * caller's stack pointer and callee-saved registers (i386 ELF; the test
 * program is linked without PIE, so the state below has a fixed address).
 *
 *   void camsub_test_probe_call(void (*target)(void), const uint32_t* words,
 *                               uint32_t wordCount, uint32_t cleanupWords,
 *                               struct CallProbe* probe);
 *
 * Sets ebx, esi, edi and ebp to sentinels, pushes words[wordCount-1] ...
 * words[0] on a 16-byte aligned stack, calls target, then removes cleanupWords
 * words as the caller of that convention would: wordCount for cdecl, 0 for
 * stdcall. It then records into *probe the stack pointer minus the one before
 * the pushes (0 when caller and callee agree), the four registers and eax.
 */

    .data
    .p2align 2
probe_target:   .long 0
probe_cleanup:  .long 0
probe_out:      .long 0
probe_frame:    .long 0     /* esp of this function's frame, to return to */
probe_baseline: .long 0     /* esp before the words were pushed */

    .text
    .globl camsub_test_probe_call
    .type camsub_test_probe_call, @function
    .p2align 4
camsub_test_probe_call:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    /* 20(%esp) target, 24 words, 28 wordCount, 32 cleanupWords, 36 probe */
    movl 20(%esp), %eax
    movl %eax, probe_target
    movl 32(%esp), %eax
    movl %eax, probe_cleanup
    movl 36(%esp), %eax
    movl %eax, probe_out
    movl 24(%esp), %ecx
    movl 28(%esp), %edx
    movl %esp, probe_frame

    andl $-16, %esp
    leal (,%edx,4), %eax
    negl %eax
    andl $15, %eax
    subl %eax, %esp
    movl %esp, probe_baseline
1:  testl %edx, %edx
    jz 2f
    decl %edx
    pushl (%ecx,%edx,4)
    jmp 1b

2:  movl $0x0B0B0B0B, %ebx
    movl $0x5E5E5E5E, %esi
    movl $0xD1D1D1D1, %edi
    movl $0xBEBEBEBE, %ebp
    call *probe_target

    movl probe_cleanup, %ecx
    leal (%esp,%ecx,4), %esp
    movl probe_out, %ecx
    movl %esp, %edx
    subl probe_baseline, %edx
    movl %edx, 0(%ecx)
    movl %ebx, 4(%ecx)
    movl %esi, 8(%ecx)
    movl %edi, 12(%ecx)
    movl %ebp, 16(%ecx)
    movl %eax, 20(%ecx)

    movl probe_frame, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
    .size camsub_test_probe_call, . - camsub_test_probe_call

/*
 * Callees that answer how far the stack pointer at their call lies from a
 * 16-byte boundary, in both conventions: int32_t (void) as cdecl, and
 * int32_t (int32_t) as stdcall (it removes its argument).
 */
    .globl camsub_test_cdecl_call_misalignment
    .type camsub_test_cdecl_call_misalignment, @function
    .p2align 4
camsub_test_cdecl_call_misalignment:
    leal 4(%esp), %eax
    andl $15, %eax
    ret
    .size camsub_test_cdecl_call_misalignment, . - camsub_test_cdecl_call_misalignment

    .globl camsub_test_stdcall_call_misalignment
    .type camsub_test_stdcall_call_misalignment, @function
    .p2align 4
camsub_test_stdcall_call_misalignment:
    leal 4(%esp), %eax
    andl $15, %eax
    ret $4
    .size camsub_test_stdcall_call_misalignment, . - camsub_test_stdcall_call_misalignment

    .section .note.GNU-stack, "", @progbits
