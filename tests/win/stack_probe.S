/* int stack_probe_call(fn, args, nbytes, returns_fp, ret, misalign) -- cdecl, i386.
 * See stack_probe.h. ESP just before the call is kept in EBX, which both
 * stdcall and cdecl callees preserve; after the call ESP - EBX is what the
 * callee popped. */

#if defined(_WIN32) && !defined(_WIN64)
#define SYM(name) _##name
#else
#define SYM(name) name
#endif

    .text
    .globl SYM(stack_probe_call)
SYM(stack_probe_call):
    pushl   %ebp
    movl    %esp, %ebp
    pushl   %ebx
    pushl   %esi
    pushl   %edi

    movl    16(%ebp), %ecx          /* nbytes */
    subl    %ecx, %esp
    andl    $-32, %esp              /* aligned for 256-bit values, */
    subl    28(%ebp), %esp          /* less misalign bytes */
    movl    %esp, %edi
    movl    12(%ebp), %esi          /* args */
    cld
    rep movsb
    movl    %esp, %ebx
    call    *8(%ebp)                /* fn */

    movl    24(%ebp), %ecx          /* ret */
    cmpl    $0, 20(%ebp)            /* returns_fp */
    je      1f
    testl   %ecx, %ecx
    jz      2f
    fstpl   8(%ecx)
    jmp     1f
2:  fstp    %st(0)
1:  testl   %ecx, %ecx
    jz      3f
    movl    %eax, 0(%ecx)
    movl    %edx, 4(%ecx)
3:  movl    %esp, %eax
    subl    %ebx, %eax              /* bytes the callee popped */

    leal    -12(%ebp), %esp
    popl    %edi
    popl    %esi
    popl    %ebx
    popl    %ebp
    ret
