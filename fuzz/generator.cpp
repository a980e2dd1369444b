// Drawing calls: which operation comes next and the values of its arguments.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

#include "ops.h"

namespace fuzz {

namespace {

// Builds a random call sequence one Call at a time. next() picks an operation from tables weighted
// by how often each should occur, then the operation's own gen callback fills the arguments,
// drawing on the value helpers here. Those helpers mix ordinary values with a small share of
// extreme ones, and handle arguments come from the lists in the model m. The model also decides,
// through in_begin and each operation's allowed check, what may be issued at this point.
const float kSpecialFloats[] = {std::nanf(""), -std::nanf(""), INFINITY,    -INFINITY, 0.0f,    -0.0f,
                                1e30f,         -1e30f,         FLT_MAX,     -FLT_MAX,  FLT_MIN, 1e-40f,
                                1e9f,          -1e9f,          16777217.0f, 255,       0.5f,    -1};
const int32_t kSpecialInts[] = {INT_MIN, INT_MIN + 1, -65536, -256,  -2,    -1,      0,       1,           7,
                                8,       9,           127,    128,   254,   255,     256,     2549,        2550,
                                2554,    2555,        2556,   50000, 65536, 1 << 24, 1 << 30, INT_MAX - 1, INT_MAX};

}  // namespace

// One draw picks the class: 15% special values, 20% within 0 to 1, and the remaining 65% spread
// over -300 to 300.
float Generator::f() {
  const double p = unit();
  if (p < 0.15) return kSpecialFloats[range(0, static_cast<int>(std::size(kSpecialFloats)) - 1)];
  if (p < 0.35) return static_cast<float>(unit());
  return static_cast<float>((unit() - 0.5) * 600);
}

float Generator::coord() {
  if (chance(0.08)) return f();
  return static_cast<float>(unit() * 300 - 20);
}

float Generator::unit_f() {
  if (chance(0.1)) return f();
  return static_cast<float>(unit());
}

int32_t Generator::i() {
  if (chance(0.4)) return kSpecialInts[range(0, static_cast<int>(std::size(kSpecialInts)) - 1)];
  return range(-5, 300);
}

int32_t Generator::mode(int n) {
  if (chance(0.12)) return i();
  return range(0, n - 1);
}

// Covers the valid indices 0 to n - 1 plus the first bad one on either side: n = 4 gives -1 to 4.
int32_t Generator::index_near(int n) {
  if (chance(0.1)) return i();
  return range(-1, n);
}

uint64_t Generator::pick(HandleKind k) {
  const auto &list = k == HLive ? m.lives : m.of[k];
  if (list.empty()) return kNull;
  // Recent handles more often: they are the ones with state worth poking.
  const size_t n = list.size();
  // With 20 handles this picks among indices 12 to 19; the other half of the draws still covers
  // the whole list.
  if (n > 8 && chance(0.5)) return list[n - 1 - static_cast<size_t>(range(0, 7))];
  return list[static_cast<size_t>(range(0, static_cast<int>(n) - 1))];
}

uint64_t Generator::tex(bool nullable) {
  if (nullable && chance(0.06)) return kNull;
  return pick(HTexture);
}

uint64_t Generator::particle() {
  if (!m.lives.empty() && chance(0.3)) return pick(HLive);
  return pick(HParticle);
}

uint64_t Generator::vec() {
  const double p = unit();
  // The limits are cumulative over a single p, so an empty list passes its share on: p = 0.1
  // without scratch handles falls to the valves.
  if (p < 0.15 && !m.of[HScratch].empty()) return pick(HScratch);
  if (p < 0.22 && !m.of[HValve].empty()) return pick(HValve);
  if (p < 0.28 && !m.of[HEntity].empty()) return pick(HEntity);
  return pool(pools().vecs.size());
}

bool Generator::next(Call &c) {
  const auto &t = ops();
  auto find = [&](const char *name) {
    for (size_t k = 0; k < t.size(); ++k)
      if (std::strcmp(t[k].name, name) == 0) return static_cast<uint16_t>(k);
    return static_cast<uint16_t>(0);
  };
  // Start-up as most hosts do it: the loader, then the texture system.
  static const uint16_t init_ext = find("glInitExt"), init_sys = find("Texture_InitSystem");
  c = Call{};
  if (index == 0 && chance(0.8)) {
    c.op = init_ext;
    return true;
  }
  if (index == 1 && chance(0.8)) {
    c.op = init_sys;
    return true;
  }
  // Weighted choice among the bound operations allowed here.
  static std::vector<uint16_t> outside, inside;
  if (outside.empty())
    for (size_t k = 0; k < t.size(); ++k) {
      // A null fn means there is no binding to test, so the operation stays; only a pointer to a
      // null entry drops it.
      if (t[k].fn != nullptr && *t[k].fn == nullptr) continue;
      // A weight of 3 enters the operation three times, so a uniform pick from the table honours
      // the weights.
      for (int w = 0; w < t[k].weight; ++w) {
        if (t[k].where != Inside) outside.push_back(static_cast<uint16_t>(k));
        if (t[k].where != Outside) inside.push_back(static_cast<uint16_t>(k));
      }
    }
  const auto &table = m.in_begin ? inside : outside;
  if (table.empty()) return false;
  for (int tries = 0; tries < 100; ++tries) {
    // Cleared on each try so that arguments from a rejected attempt cannot leak into the next.
    c = Call{};
    c.op = table[static_cast<size_t>(range(0, static_cast<int>(table.size()) - 1))];
    const Op &o = t[c.op];
    if (o.gen(*this, c) && (o.allowed == nullptr || o.allowed(m, c))) return true;
  }
  return false;
}

}  // namespace fuzz
