// The processor probe: cpuid for the instruction sets, xgetbv for whether the
// system saves the ymm registers on a thread switch (without that, AVX code
// would lose its upper halves).
#include "frame/cpu.h"

#include <atomic>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#  include <cpuid.h>
#  define OFX_CPU_X86 1
#endif

namespace ofx::cpu {
namespace {

Level probe() {
#if OFX_CPU_X86 && defined(__SSE2__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return Level::sse2;
  const bool ssse3 = (c & bit_SSSE3) != 0;
  if (!ssse3) return Level::sse2;
  bool avx = (c & bit_AVX) != 0 && (c & bit_OSXSAVE) != 0;
  if (avx) {
    unsigned lo = 0, hi = 0;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    avx = (lo & 6) == 6;  // the system saves both xmm and ymm state
  }
  if (!avx) return Level::ssse3;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2) != 0) return Level::avx2;
  return Level::avx;
#else
  return Level::plain;
#endif
}

std::atomic<int> most{kLevels - 1};
// -1 until the first probe. Threads that probe at once store the same
// answer, so no lock or initialisation guard is needed.
std::atomic<int> probed{-1};

}  // namespace

Level supported() {
  int p = probed.load(std::memory_order_relaxed);
  if (p < 0) {
    p = static_cast<int>(probe());
    probed.store(p, std::memory_order_relaxed);
  }
  return static_cast<Level>(p);
}

Level level() {
  const int cap = most.load(std::memory_order_relaxed);
  const Level s = supported();
  return static_cast<int>(s) < cap ? s : static_cast<Level>(cap);
}

void limit(Level to) { most.store(static_cast<int>(to), std::memory_order_relaxed); }

}  // namespace ofx::cpu
