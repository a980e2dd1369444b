// The loop every comparison row uses: the library and its reference in the
// same run, side by side.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

// Total time of each side over all iterations.
struct Times {
  Clock::duration lib{}, ref{};
};

// Runs lib() and ref() once in every iteration, alternating which goes first,
// so that the two totals come from the same conditions (caches, clock speed,
// the machine's load). Anything a side needs finished before its clock stops
// (glFinish, ClobberMemory) belongs inside that side's call.
template <class Lib, class Ref>
Times alternate(benchmark::State &state, Lib &&lib, Ref &&ref) {
  Times t;
  bool lib_first = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const auto t0 = Clock::now();
      if (lib_first == (turn == 0)) {
        lib();
        t.lib += Clock::now() - t0;
      } else {
        ref();
        t.ref += Clock::now() - t0;
      }
    }
    lib_first = !lib_first;
  }
  return t;
}

// The counters bench/report.py reads: "ratio" (library time over reference
// time), and "lib_ns<per>" and "ref_ns<per>", nanoseconds per call divided by
// items (per = "_per_particle" with items = 50000 gives nanoseconds per
// particle).
inline void report(benchmark::State &state, const Times &t, double items = 1, const std::string &per = "") {
  const double n = static_cast<double>(state.iterations()) * items;
  if (n <= 0 || t.ref.count() <= 0) return;
  state.counters["ratio"] = std::chrono::duration<double>(t.lib).count() / std::chrono::duration<double>(t.ref).count();
  state.counters["lib_ns" + per] = std::chrono::duration<double, std::nano>(t.lib).count() / n;
  state.counters["ref_ns" + per] = std::chrono::duration<double, std::nano>(t.ref).count() / n;
}

// Both at once, for the common case.
template <class Lib, class Ref>
void compare(benchmark::State &state, Lib &&lib, Ref &&ref, double items = 1, const std::string &per = "") {
  report(state, alternate(state, lib, ref), items, per);
}

}  // namespace bench
