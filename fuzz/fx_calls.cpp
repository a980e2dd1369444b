// fx_calls: random call sequences across every export of both libraries.
//
//   fx_calls --seed 7 --calls 50000       one seed; on a failure, the shortest
//                                         sequence found that reproduces it
//   fx_calls --seeds 1-20 --calls 100000  several seeds in turn
//   fx_calls --seed 7 --record FILE       the same, and the calls it ran saved
//   fx_calls --replay FILE                the calls of a saved sequence
//   fx_calls --table [--check FILE]       the bad-input table in Markdown
//
// --trace prints every generated call as it was recorded (a seed's sequence
// is fixed, so two builds can be compared line by line). Saved sequences are
// text, one call a line, with each operation by its name (calls_text.cpp);
// --shortest FILE saves the shortest failing sequence a reduction finds.
//
// --raster keeps rasterisation on (by default each child turns on
// GL_RASTERIZER_DISCARD: the checks concern calls and state, not pixels).
//
// Each sequence runs in a child process with its own GL context, so a crash
// or a sanitizer report is caught and the sequence can be replayed in parts.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fx.h"
#include "harness.h"
#include "model.h"

using namespace fuzz;

#ifdef __SANITIZE_ADDRESS__
// Requests the libraries must turn into 0 (a texture of 3 GB) may fail to
// allocate: let them see the null a host's allocator gives, not a report.
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

const char *kind_text(Outcome::Kind k) {
  switch (k) {
    case Outcome::Pass: return "pass";
    case Outcome::Invariant: return "check failed";
    case Outcome::Crash: return "crash or sanitizer report";
    case Outcome::Timeout: return "timeout";
    default: return "error";
  }
}

bool same_failure(const Outcome &a, const Outcome &b) { return a.kind == b.kind && a.signature == b.signature; }

// Delta reduction: drop chunks of calls while the same failure remains,
// halving the chunk size down to single calls.
std::vector<bool> reduce(const Inputs &in, const std::vector<Call> &calls, const Outcome &target, double timeout,
                         double time_limit) {
  std::vector<uint32_t> cur(calls.size());
  for (uint32_t i = 0; i < cur.size(); ++i) cur[i] = i;
  auto mask = [&](const std::vector<uint32_t> &idx) {
    std::vector<bool> keep(calls.size(), false);
    for (uint32_t i : idx) keep[i] = true;
    return keep;
  };
  const double start = now();
  int trials = 0;
  auto fails = [&](const std::vector<uint32_t> &idx) {
    ++trials;
    const Outcome o = run_replay(in, calls, mask(idx), timeout, true);
    return same_failure(o, target);
  };
  size_t chunk = cur.size() / 2;
  if (chunk == 0) chunk = 1;
  for (;;) {
    bool changed = false;
    for (size_t startpos = 0; startpos < cur.size();) {
      if (now() - start > time_limit) {
        std::fprintf(stderr, "reduction stopped at the time limit (%d trials)\n", trials);
        return mask(cur);
      }
      std::vector<uint32_t> cand;
      cand.reserve(cur.size());
      for (size_t k = 0; k < cur.size(); ++k)
        if (k < startpos || k >= startpos + chunk) cand.push_back(cur[k]);
      if (!cand.empty() && fails(cand)) {
        cur.swap(cand);
        changed = true;
      } else {
        startpos += chunk;
      }
    }
    if (chunk == 1 && !changed) break;
    if (chunk > 1) chunk /= 2;
  }
  std::fprintf(stderr, "reduced to %zu calls in %d trials (%.1f s)\n", cur.size(), trials, now() - start);
  return mask(cur);
}

struct Args {
  std::vector<uint64_t> seeds;
  uint64_t calls = 20000;
  double timeout = 600;
  double reduce_limit = 900;
  bool reduce = true;
  bool coverage = false;
  bool table = false;
  bool require_all = false;
  bool raster = false;
  bool trace = false;
  std::string check;
  std::string record;    // the generated calls, as text
  std::string replay;    // a saved sequence to run instead of a seed
  std::string shortest;  // where a reduction's result goes
};

void usage() {
  std::fprintf(stderr,
               "usage: fx_calls [--seed N | --seeds A-B|A,B,...] [--calls N] [--timeout S] [--no-reduce]\n"
               "                [--reduce-limit S] [--coverage] [--require-all-exports] [--trace]\n"
               "                [--record FILE] [--shortest FILE]\n"
               "       fx_calls --replay FILE [--timeout S] [--no-reduce] [--shortest FILE] [--record FILE]\n"
               "       fx_calls --table [--check FILE]\n");
  std::exit(2);
}

std::vector<uint64_t> parse_seeds(const std::string &s) {
  std::vector<uint64_t> out;
  size_t pos = 0;
  while (pos < s.size()) {
    size_t end = s.find(',', pos);
    if (end == std::string::npos) end = s.size();
    const std::string part = s.substr(pos, end - pos);
    const size_t dash = part.find('-');
    if (dash != std::string::npos) {
      const uint64_t a = std::stoull(part.substr(0, dash)), b = std::stoull(part.substr(dash + 1));
      for (uint64_t k = a; k <= b; ++k) out.push_back(k);
    } else {
      out.push_back(std::stoull(part));
    }
    pos = end + 1;
  }
  return out;
}

Args parse(int argc, char **argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    const std::string s = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    if (s == "--seed" || s == "--seeds") a.seeds = parse_seeds(value());
    else if (s == "--calls") a.calls = std::stoull(value());
    else if (s == "--timeout") a.timeout = std::stod(value());
    else if (s == "--reduce-limit") a.reduce_limit = std::stod(value());
    else if (s == "--no-reduce") a.reduce = false;
    else if (s == "--coverage") a.coverage = true;
    else if (s == "--require-all-exports") a.require_all = true;
    else if (s == "--table") a.table = true;
    else if (s == "--raster") a.raster = true;
    else if (s == "--trace") a.trace = true;
    else if (s == "--check") a.check = value();
    else if (s == "--record") a.record = value();
    else if (s == "--replay") a.replay = value();
    else if (s == "--shortest") a.shortest = value();
    else usage();
  }
  if (!a.record.empty() && a.seeds.size() > 1) {
    std::fprintf(stderr, "--record saves one seed's calls\n");
    std::exit(2);
  }
  if (a.seeds.empty()) a.seeds.push_back(1);
  return a;
}

// Reduces recorded calls that failed as `first` did and prints (and with
// --shortest saves) the shortest sequence found.
void shrink(const Inputs &in, const Args &a, std::vector<Call> calls, const Outcome &first, double seconds,
            const std::string &origin) {
  if (calls.size() > static_cast<size_t>(first.failed_at) + 1) calls.resize(first.failed_at + 1);
  const double timeout = std::min(a.timeout, 2 * seconds + 20);
  std::vector<bool> keep(calls.size(), true);
  const Outcome replayed = run_replay(in, calls, keep, timeout, true);
  if (!same_failure(replayed, first)) {
    std::printf("  the recorded sequence of %zu calls does not fail the same way on replay (%s: %s)\n", calls.size(),
                kind_text(replayed.kind), replayed.message.c_str());
    return;
  }
  keep = reduce(in, calls, first, timeout, a.reduce_limit);
  const Outcome last = run_replay(in, calls, keep, timeout, false);
  const std::vector<std::string> lines = describe(in, calls, keep);
  std::printf("  shortest sequence found (%zu calls) -> %s\n", lines.size(), last.message.c_str());
  for (const std::string &l : lines) std::printf("    %s\n", l.c_str());
  if (!a.shortest.empty()) {
    const std::string header = "Shortest sequence found from " + origin + ", which failed with:\n" + last.message;
    if (write_calls(in, a.shortest, header, calls, keep)) std::printf("  saved in %s\n", a.shortest.c_str());
    else std::printf("  could not write %s\n", a.shortest.c_str());
  }
}

// Finds and prints the shortest sequence that still fails as `first` did.
void report(const Inputs &in, const Args &a, uint64_t seed, const Outcome &first, double seconds) {
  std::printf("seed %llu: %s after %llu calls: %s\n", static_cast<unsigned long long>(seed), kind_text(first.kind),
              static_cast<unsigned long long>(first.calls), first.message.c_str());
  std::printf("  replay: fx_calls --seed %llu --calls %llu\n", static_cast<unsigned long long>(seed),
              static_cast<unsigned long long>(a.calls));
  if (!a.reduce) return;
  RunOptions opt;
  opt.seed = seed;
  opt.budget = a.calls;
  opt.timeout = a.timeout;
  opt.quiet_child = true;
  std::vector<Call> calls;
  const Outcome again = run_generated(in, opt, &calls, nullptr);
  if (!same_failure(again, first)) {
    std::printf("  the failure did not come back on a second run (%s: %s)\n", kind_text(again.kind),
                again.message.c_str());
    return;
  }
  Outcome target = first;
  target.failed_at = again.failed_at;
  shrink(in, a, calls, target, seconds, "seed " + std::to_string(seed) + ", " + std::to_string(a.calls) + " calls");
}

// Runs a saved sequence: it passes when no check fails and every call still
// applies.
int replay(const Inputs &in, const Args &a) {
  std::vector<Call> calls;
  std::string error;
  if (!read_calls(in, a.replay, calls, error)) {
    std::printf("%s\n", error.c_str());
    return 2;
  }
  const std::vector<bool> keep(calls.size(), true);
  // Written back, the calls read give the same text: what was saved is what runs.
  if (!a.record.empty() && !write_calls(in, a.record, "replayed from " + a.replay, calls, keep)) {
    std::printf("could not write %s\n", a.record.c_str());
    return 2;
  }
  const double t0 = now();
  const Outcome o = run_replay(in, calls, keep, a.timeout, false);
  const double dt = now() - t0;
  if (o.kind != Outcome::Pass) {
    std::printf("%s: %s after %llu calls: %s\n", a.replay.c_str(), kind_text(o.kind),
                static_cast<unsigned long long>(o.calls), o.message.c_str());
    std::vector<Call> head(calls.begin(), calls.begin() + std::min<size_t>(calls.size(), o.failed_at + 1));
    std::printf("  at: %s\n", describe(in, head, std::vector<bool>(head.size(), true)).back().c_str());
    if (a.reduce && calls.size() > 1) shrink(in, a, calls, o, dt, a.replay);
    return 1;
  }
  if (o.skipped > 0) {
    std::vector<Call> head(calls.begin(), calls.begin() + o.first_skipped + 1);
    std::printf("%s: %u of %zu calls no longer apply (a handle not made, a bracket not open), the first: %s\n",
                a.replay.c_str(), o.skipped, calls.size(),
                describe(in, head, std::vector<bool>(head.size(), true)).back().c_str());
    return 1;
  }
  std::printf("%s: %zu calls (%llu export calls) in %.2f s: pass\n", a.replay.c_str(), calls.size(),
              static_cast<unsigned long long>(o.calls), dt);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  const Args a = parse(argc, argv);
  if (!fx::load()) return 4;
  Inputs in = make_inputs();
  make_pools();
  set_rasterize(a.raster);
  int status = 0;
  if (a.table) {
    status = print_table(in, a.check);
    remove_inputs(in);
    return status;
  }
  if (!a.replay.empty()) {
    status = replay(in, a);
    remove_inputs(in);
    return status;
  }
  const std::vector<std::string> names = op_names();
  const std::vector<bool> available = op_available();
  std::vector<uint64_t> total_cov(names.size(), 0), total_ns(names.size(), 0);
  uint64_t total_calls = 0;
  const double all_start = now();
  for (uint64_t seed : a.seeds) {
    RunOptions opt;
    opt.seed = seed;
    opt.budget = a.calls;
    opt.timeout = a.timeout;
    std::vector<uint64_t> cov;
    const double t0 = now();
    std::vector<Call> recorded;
    const bool keep_calls = a.trace || !a.record.empty();
    Outcome o = run_generated(in, opt, keep_calls ? &recorded : nullptr, &cov);
    if (o.leak_check_died) {
      // Nothing was found, nothing was checked: the same seed once more.
      std::printf("seed %llu: the leak checker died at exit; running the seed again\n",
                  static_cast<unsigned long long>(seed));
      o = run_generated(in, opt, keep_calls ? &recorded : nullptr, &cov);
    }
    if (!a.record.empty()) {
      const std::string header = "fx_calls --seed " + std::to_string(seed) + " --calls " + std::to_string(a.calls) +
                                 (o.kind == Outcome::Pass ? "" : "\nfailed with: " + o.message);
      if (!write_calls(in, a.record, header, recorded, std::vector<bool>(recorded.size(), true))) {
        std::printf("could not write %s\n", a.record.c_str());
        status = 1;
      }
    }
    const double dt = now() - t0;
    if (a.trace)
      for (const std::string &l : describe(in, recorded, std::vector<bool>(recorded.size(), true)))
        std::printf("  %s\n", l.c_str());
    total_calls += o.calls;
    for (size_t k = 0; k < names.size() && k < cov.size(); ++k) total_cov[k] += cov[k];
    for (size_t k = 0; k < names.size() && names.size() + k < cov.size(); ++k) total_ns[k] += cov[names.size() + k];
    if (o.kind == Outcome::Pass) {
      std::printf("seed %llu: %llu calls in %.2f s (%.0f calls/s): pass\n", static_cast<unsigned long long>(seed),
                  static_cast<unsigned long long>(o.calls), dt, static_cast<double>(o.calls) / dt);
    } else {
      status = 1;
      report(in, a, seed, o, dt);
    }
    std::fflush(stdout);
  }
  const double all = now() - all_start;
  std::printf("total: %llu calls, %zu seeds, %.1f s, %.0f calls/s\n", static_cast<unsigned long long>(total_calls),
              a.seeds.size(), all, static_cast<double>(total_calls) / all);
  std::vector<std::string> never;
  for (size_t k = 0; k < names.size(); ++k)
    if (available[k] && total_cov[k] == 0) never.push_back(names[k]);
  if (a.coverage)
    for (size_t k = 0; k < names.size(); ++k)
      std::printf("  %-24s %s%10llu calls %8.3f s\n", names[k].c_str(), available[k] ? "" : "(not bound) ",
                  static_cast<unsigned long long>(total_cov[k]), static_cast<double>(total_ns[k]) * 1e-9);
  int unbound = 0;
  for (size_t k = 0; k < names.size(); ++k) unbound += available[k] ? 0 : 1;
  if (unbound > 0) std::printf("exports not bound (not built yet): %d\n", unbound);
  if (!never.empty() && status == 0) {
    std::printf("exports never called:");
    for (const auto &n : never) std::printf(" %s", n.c_str());
    std::printf("\n");
    if (a.require_all) status = 1;
  }
  remove_inputs(in);
  return status;
}
