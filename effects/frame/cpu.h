// The processor policy of OrvaneFx: which instruction sets the vector kernels
// may use. One probe answers what the processor runs and the system saves;
// each kernel then picks, once per call of the operation that runs it, the
// widest of its implementations that the level allows.
//
// 256-bit code is used in the 32-bit Windows build too. That ABI promises a
// callee only 4-byte stack alignment, and the build says so to GCC
// (-mincoming-stack-boundary=2): every function that keeps vector values on
// its stack then aligns its own frame (and $-32 on esp) before it spills a
// ymm register, which scripts/check-vector-state verifies in the built DLL
// and the Windows tests exercise from every misalignment.
//
// Every function that writes a 256-bit register leaves with the upper halves
// cleared (vzeroupper), also where it ends in a tail call; the same check
// verifies that too.
#pragma once

#include <cstddef>

namespace ofx::cpu {

// Ordered: each level includes the ones below it.
enum class Level : int {
  plain,  // no vector instructions
  sse2,   // every x86-64 processor; the 32-bit build's baseline
  ssse3,  // byte shuffles
  avx,    // 256-bit floats, where the system also saves the ymm registers
  avx2,   // 256-bit integers
};
inline constexpr int kLevels = 5;

// The widest level this build has code for and this processor and system run.
Level supported();

// The level kernels are chosen for: supported(), or less under limit().
Level level();

// The one seam for tests: kernels chosen after this use at most `most`, so a
// test can run every path this processor has, one after another. Product
// code never calls it. limit(Level::avx2) lifts it again.
void limit(Level most);

// One implementation of a kernel and the level it needs.
template <class Fn>
struct Option {
  Level needs;
  Fn fn;
};

// The first of `options` (widest first, ending with a plain one) that the
// current level allows.
template <class Fn, size_t N>
Fn choose(const Option<Fn> (&options)[N]) {
  const Level at = level();
  for (const Option<Fn> &o : options) {
    if (o.needs <= at) return o.fn;
  }
  return options[N - 1].fn;
}

}  // namespace ofx::cpu
