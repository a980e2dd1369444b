/* Calls a function with a raw block of stack arguments and reports how
 * many bytes of them the callee popped: its size for a stdcall function,
 * 0 for a cdecl one. A mismatch with what the export's decorated name
 * promises unbalances every caller's stack. 32-bit x86 only. */
#ifndef ORVANE_STACK_PROBE_H
#define ORVANE_STACK_PROBE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct stack_probe_ret {
  uint32_t eax, edx; /* integer / pointer / 64-bit results */
  double st0;        /* float or double result when returns_fp is set */
} stack_probe_ret;

/* Copies `nbytes` (a multiple of 4) from `args` onto the stack as the
 * argument area, 32-byte aligned less `misalign` bytes (a multiple of 4
 * below 32: the 32-bit Windows ABI promises callees only 4-byte alignment,
 * and 256-bit code needs 32), calls `fn` and returns the
 * number of bytes the callee removed. `returns_fp` must be set for
 * functions returning float/double, so that their x87 result is popped (and
 * stored in ret->st0) rather than left on the FPU stack. `ret` may be NULL. */
int stack_probe_call(const void *fn, const void *args, uint32_t nbytes, int returns_fp, stack_probe_ret *ret,
                     uint32_t misalign);

#ifdef __cplusplus
}
#endif

#endif
