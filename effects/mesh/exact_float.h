// Tangents, frustum planes and the feedback product are defined operation by
// operation in 32-bit floats (doubles where stated), so results agree bit for
// bit across builds. A file that relies on that includes this after the system
// headers: it forbids fused multiply-add and, in a 32-bit x86 build, moves float and
// double arithmetic from the x87 unit (which keeps 80-bit intermediates) to
// SSE2 (which rounds every operation to its type).
#pragma once

#if defined(__clang__)
#  pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
#  pragma GCC optimize("fp-contract=off")
#  if defined(__i386__) && !defined(__SSE2_MATH__)
#    pragma GCC target("sse2", "fpmath=sse")
#  endif
#endif
