/* Functions built to be caught, or passed, by scripts/check-vector-state:
 * each one named dirty_ or unaligned_ must be reported, each one named
 * clean_ must not. Assembly, so that no compiler adds a vzeroupper; local
 * symbols, so that jumps between them stay direct. */
#if defined(__x86_64__)
#  define SP "%rsp"
#  define BP "%rbp"
#  define AX "%rax"
#else
#  define SP "%esp"
#  define BP "%ebp"
#  define AX "%eax"
#endif
#define FN(name) #name ":\n"
/* An aligned 128-bit spill without aligning the stack: sound where the ABI
 * gives 16 bytes (x86-64), a fault waiting in a 32-bit x86 callee. */
#if defined(__x86_64__)
#  define XMM_SPILL clean_xmm_spill_abi16
#else
#  define XMM_SPILL unaligned_xmm_spill
#endif
#define NAME(x) FN(x)
#define DIRTY "  vpcmpeqd %ymm0, %ymm0, %ymm0\n"

__asm__(
    ".text\n"
    FN(clean_plain) "  ret\n"
    FN(clean_xmm_only) "  vpcmpeqd %xmm0, %xmm0, %xmm0\n  ret\n"
    FN(clean_ret) DIRTY "  vzeroupper\n  ret\n"
    FN(clean_both_branches) DIRTY "  test %eax, %eax\n  jz 1f\n  vzeroupper\n  ret\n1:\n  vzeroall\n  ret\n"
    FN(clean_loop) "1:\n" DIRTY "  dec %ecx\n  jnz 1b\n  vzeroupper\n  ret\n"
    FN(clean_tail_jump) DIRTY "  vzeroupper\n  jmp clean_plain\n"
    FN(clean_call) DIRTY "  vzeroupper\n  call clean_plain\n  ret\n"
    FN(clean_cold) DIRTY "  test %eax, %eax\n  jnz clean_cold.cold\n  vzeroupper\n  ret\n"
    FN(clean_aligned_spill) "  push " BP "\n  mov " SP ", " BP "\n  and $-32, " SP "\n  sub $64, " SP "\n"
    "  vmovaps %ymm0, (" SP ")\n  vzeroupper\n  leave\n  ret\n"
    FN(clean_unaligned_spill) "  vmovups %ymm0, -40(" SP ")\n  vzeroupper\n  ret\n"
    FN(dirty_ret) DIRTY "  ret\n"
    FN(dirty_tail_jump) DIRTY "  jmp clean_plain\n"
    FN(dirty_indirect_jump) DIRTY "  jmp *" AX "\n"
    FN(dirty_one_branch) DIRTY "  test %eax, %eax\n  jz 1f\n  vzeroupper\n1:\n  ret\n"
    FN(dirty_after_loop) "1:\n  vzeroupper\n" DIRTY "  dec %ecx\n  jnz 1b\n  ret\n"
    FN(dirty_cold) DIRTY "  test %eax, %eax\n  jnz dirty_cold.cold\n  vzeroupper\n  ret\n"
    FN(unaligned_aligned_spill) "  vmovaps %ymm0, -64(" SP ")\n  vzeroupper\n  ret\n"
    NAME(XMM_SPILL) "  movaps %xmm0, -32(" SP ")\n  ret\n"
    FN(clean_xmm_realigned) "  push " BP "\n  mov " SP ", " BP "\n  and $-16, " SP "\n  sub $32, " SP "\n"
    "  movaps %xmm0, (" SP ")\n  leave\n  ret\n"
    "  .section .text.unlikely\n"
    FN(clean_cold.cold) "  vzeroupper\n  ret\n"
    FN(dirty_cold.cold) "  ret\n"
    "  .text\n");
