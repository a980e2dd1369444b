// The table of operations: one per export of both libraries, plus a few host
// actions (loading matrices). Each knows how to draw its arguments from the
// model, what it needs to be called at all, and what its result must be. The
// entries live in ops/, one file per family.
//
// An operation's signature has one letter per argument: i int, u unsigned,
// f float; T texture (or null), P particle kind or live particle, V valve,
// E emitter, N entity, S surface; v vector (harness-owned, or a ScratchPoint,
// valve or entity record), m matrix, B bitmap (or null), s string (or null,
// or the previous ShuffleString result), F file name, A float array,
// I triangle array (each harness-owned, or null), b a harness buffer (1) or
// null (0).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <random>
#include <string>

#include "model.h"

namespace fuzz {

// One argument resolved as it goes to the export: the field its letter uses.
struct Arg {
  int32_t i = 0;
  uint32_t u = 0;
  float f = 0;
  intptr_t h = 0;
  const char *s = nullptr;
};

// Raised by a check that fails: the run stops there.
struct Failure {
  std::string tag;  // short, stable: what a reduced sequence must reproduce
  std::string message;
};

struct Executor;
struct Generator;

// A string argument that stands for the previous ShuffleString result.
constexpr uint64_t kPreviousShuffle = kPool | 0xFFFFFFull;

struct Op {
  const char *name;
  void **fn;        // the binding; null for host actions
  const char *sig;  // one letter per argument (see above)
  Where where;
  int weight;
  bool (*gen)(Generator &, Call &);
  void (*run)(Executor &, const Call &, const Arg *);
  bool (*allowed)(const Model &, const Call &);  // the host's contract beyond the arguments
  HandleKind creates;                            // kind of handle the result is, HCount for none
};

const std::vector<Op> &ops();

// Issues calls: the model, the current call, and the checks.
struct Executor {
  const Inputs &in;
  Model m;
  uint64_t key = 0;  // of the current repetition of the current call
  uint32_t index = 0;
  const Op *op = nullptr;

  explicit Executor(const Inputs &inputs) : in(inputs) {}
  [[noreturn]] void fail(const char *tag, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
  void expect(bool ok, const char *tag, const char *fmt, ...) __attribute__((format(printf, 4, 5)));
  // Resolves the arguments; false when a reference is unresolved, dead, or
  // the call would break the host's contract here.
  bool resolve(const Call &c, Arg *r);
  // Runs one recorded call (all its repetitions) and the GL checks after it;
  // returns the number of export calls issued (0 when it was skipped).
  uint64_t execute(uint32_t index, const Call &c);
  void gl_checks();
  void finish();  // closes any bracket left open, as a host must
};

// Draws calls and their arguments from the model.
struct Generator {
  std::mt19937_64 rng;
  const Model &m;
  const Inputs &in;
  uint32_t index = 0;
  Generator(uint64_t seed, const Model &model, const Inputs &inputs) : rng(seed), m(model), in(inputs) {}

  double unit() { return std::uniform_real_distribution<double>(0, 1)(rng); }
  bool chance(double p) { return unit() < p; }
  int range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  float f();                    // any float, specials included
  float coord();                // mostly a host coordinate
  float unit_f();               // mostly 0-1
  int32_t i();                  // any int, extremes included
  int32_t mode(int n);          // mostly 0..n-1, sometimes outside
  int32_t index_near(int n);    // mostly 0..n-1, sometimes just outside or extreme
  uint64_t pick(HandleKind k);  // kNull when there is none
  uint64_t tex(bool nullable);
  uint64_t particle();  // a kind or a live particle
  uint64_t vec();       // a vector for tForm_PointI
  uint64_t pool(size_t n) { return kPool | static_cast<uint64_t>(range(0, static_cast<int>(n) - 1)); }
  // Chooses the next call; false when nothing could be drawn.
  bool next(Call &c);
};

}  // namespace fuzz
