// The live list: spawning, one update step, fading and removal. What the list
// holds, in order, is read from a recorded Render_Particle2D; the doubles of a
// surviving particle are read from its record.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "fx.h"
#include "gl_context.h"
#include "recorder.h"
#include "test_particle_support.h"

using fxtest::GLEWTest;
using namespace particle_test;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Spawns one particle of side 0 at x, so that its drawn left edge is x.
ofx_handle at(ofx_handle k, float x, float vx = 0.0f) { return fx::part(k, x, 0, 0, vx, 0, 0); }

}  // namespace

TEST_F(GLEWTest, DefaultKindLivesNineteenUpdatesAndGoesInTheTwentieth) {
  const ofx_handle k = held(fx::CreateParticle(0));
  const ofx_handle p = fx::part(k, 10, 20, 4, 1, 2, 0.5f);
  ASSERT_NE(p, 0);
  double alpha = 1.0;
  for (int i = 1; i <= 19; ++i) {
    fx::Particle_Update();
    alpha -= 0.05;
    ASSERT_EQ(drawn().size(), 1u) << "after update " << i;
  }
  EXPECT_EQ(particle(p).alpha, alpha);
  EXPECT_NEAR(particle(p).alpha, 0.05, 1e-12);
  fx::Particle_Update();
  EXPECT_TRUE(drawn().empty());
}

TEST_F(GLEWTest, TheFirstUpdateMovesWithTheSpawnedVelocity) {
  const ofx_handle k = kind(1, 0, 0.25f);
  const ofx_handle p = fx::part(k, 10, 20, 4, 1.5f, -3, 0.5f);
  const ParticleRecord &r = particle(p);
  EXPECT_EQ(r.x, 10.0);
  EXPECT_EQ(r.vy, -3.0);
  fx::Particle_Update();
  EXPECT_EQ(r.x, 11.5);
  EXPECT_EQ(r.y, 17.0) << "y moves by the spawned vy, not vy + weight";
  EXPECT_EQ(r.z, 4.5);
  EXPECT_EQ(r.vx, 1.5);
  EXPECT_EQ(r.vy, -2.75);
  EXPECT_EQ(r.vz, 0.5);
  fx::Particle_Update();
  EXPECT_EQ(r.y, 14.25);
  EXPECT_EQ(r.vy, -2.5);

  // Arguments are widened floats, and the arithmetic stays in doubles.
  const ofx_handle q = fx::part(kind(1, 0, 0.1f), 0.1f, 0, 0, 0, 0.3f, 0);
  fx::Particle_Update();
  fx::Particle_Update();
  EXPECT_EQ(particle(q).y, static_cast<double>(0.3f) + (static_cast<double>(0.3f) + static_cast<double>(0.1f)));
  EXPECT_EQ(particle(q).x, static_cast<double>(0.1f));
}

TEST_F(GLEWTest, RemovalIsStrictlyBelowTwoHundredthsAndNeverForNaN) {
  // 0x1.47ae16p-6 is a float just above 0.02; 67 steps of this fade land on
  // the double 0.02 exactly.
  const float just_above = 0x1.47ae16p-6f, tiny_fade = 0x1.73b25cp-36f;
  {
    double a = just_above;
    for (int i = 0; i < 67; ++i) a -= tiny_fade;
    ASSERT_EQ(a, 0.02) << "premise of the boundary case";
  }
  struct Case {
    const char *what;
    float alpha, fade;
    int kept;  // updates survived; -1 for never removed within 200
  };
  const Case cases[] = {
      {"falls exactly to 0.02 and stays; the next step removes it", just_above, tiny_fade, 67},
      {"the float 0.02 is below the double 0.02", 0.02f, 0.0f, 0},
      {"one step to 0.03 stays", 0.08f, 0.05f, 1},
      {"default alpha with fade 0.5 goes in the second update", 1.0f, 0.5f, 1},
      {"negative fade makes it brighter, never removed", 0.5f, -0.01f, -1},
      {"negative alpha is removed at once", -1.0f, 0.0f, 0},
      {"NaN alpha is never removed", kNaN, 0.05f, -1},
      {"NaN fade makes alpha NaN, never removed", 1.0f, kNaN, -1},
      {"infinity minus infinity is NaN, never removed", kInf, kInf, -1},
      {"minus infinity is removed", 1.0f, kInf, 0},
  };
  for (const auto &c : cases) {
    const ofx_handle p = at(kind(c.alpha, c.fade), 1);
    ASSERT_NE(p, 0);
    const int limit = c.kept < 0 ? 200 : c.kept;
    for (int i = 0; i < limit; ++i) fx::Particle_Update();
    EXPECT_EQ(drawn().size(), 1u) << c.what << ": alive after " << limit;
    fx::Particle_Update();
    EXPECT_EQ(drawn().size(), c.kept < 0 ? 1u : 0u) << c.what << ": one more update";
    // Leave the list empty for the next case.
    fx::Particle_SetAlpha(p, -1, 0);
    fx::Particle_Update();
    ASSERT_TRUE(drawn().empty()) << c.what;
  }
}

TEST_F(GLEWTest, RemovalMovesTheLastEntryIntoTheGap) {
  const ofx_handle stays = kind(1, 0), goes = kind(0.5f, 1);
  at(stays, 0);
  at(goes, 1);
  at(stays, 2);
  at(stays, 3);
  fx::Particle_Update();
  EXPECT_EQ(drawn_x(), (std::vector<float>{0, 3, 2}));
}

TEST_F(GLEWTest, SeveralRemovalsInOneUpdateAdvanceEverySurvivorOnce) {
  const ofx_handle stays = kind(1, 0), goes = kind(0.5f, 1);
  struct Case {
    const char *what;
    std::vector<bool> removed;
    std::vector<float> order;  // the survivors' spawn positions, in list order after the update
  };
  const Case cases[] = {
      // Entry 0 goes and so do the entries moved into it (7, 6); 5 stays
      // there; then 1 goes for 4, and 3 (the last by then) goes.
      {"head, runs and the last entry", {1, 1, 0, 1, 0, 0, 1, 1}, {5, 4, 2}},
      {"the last entry alone", {0, 0, 0, 1}, {0, 1, 2}},
      {"a run at the end", {0, 0, 1, 1, 1}, {0, 1}},
      {"every other one", {1, 0, 1, 0, 1, 0}, {5, 1, 3}},
      {"all of them", {1, 1, 1}, {}},
      {"none", {0, 0}, {0, 1}},
  };
  for (const auto &c : cases) {
    std::vector<ofx_handle> handles;
    for (size_t i = 0; i < c.removed.size(); ++i)
      handles.push_back(at(c.removed[i] ? goes : stays, static_cast<float>(i) * 10, 1));
    fx::Particle_Update();
    std::vector<float> expected_x;
    for (float spawn : c.order) expected_x.push_back(spawn * 10 + 1);
    EXPECT_EQ(drawn_x(), expected_x) << c.what << ": each survivor moved by its vx exactly once";
    for (float spawn : c.order) EXPECT_EQ(particle(handles[static_cast<size_t>(spawn)]).x, spawn * 10 + 1) << c.what;
    // Clear the list for the next case.
    for (float spawn : c.order) fx::Particle_SetAlpha(handles[static_cast<size_t>(spawn)], -1, 0);
    fx::Particle_Update();
    ASSERT_TRUE(drawn().empty()) << c.what;
  }
}

// The marks of an update are cleared up to the last entry it had: a death at
// entry 64 of 65 (the first entry of the second word of marks) must not
// remove entry 64 again in a later update.
TEST_F(GLEWTest, ADeathPastAWordOfEntriesLeavesNoMarkBehind) {
  const ofx_handle stays = kind(1, 0), goes = kind(0.5f, 1);
  for (int i = 0; i < 64; ++i) at(stays, static_cast<float>(i));
  at(goes, 64);
  fx::Particle_Update();
  ASSERT_EQ(drawn_x().size(), 64u);
  at(stays, 100);
  at(stays, 101);
  at(goes, 102);
  fx::Particle_Update();
  const std::vector<float> x = drawn_x();
  ASSERT_EQ(x.size(), 66u) << "only the new short-lived one goes";
  EXPECT_EQ(x[64], 100);
  EXPECT_EQ(x[65], 101);
}

TEST_F(GLEWTest, LiveParticlesKeepWhatTheirKindHadAtSpawnTime) {
  const ofx_handle tex = 0x4560;  // a kind only keeps it; nothing is drawn here
  const ofx_handle k = kind(0.75f, 0.125f, 0.5f, tex);
  const ofx_handle p = fx::part(k, 1, 2, 3, 0, 0, 0);
  fx::Particle_SetAlpha(k, 0.25f, 0.0625f);
  fx::Particle_SetWeight(k, 4);
  const ParticleRecord &r = particle(p);
  EXPECT_EQ(r.texture, tex);
  EXPECT_EQ(r.alpha, 0.75);
  EXPECT_EQ(r.fade, 0.125);
  EXPECT_EQ(r.weight, 0.5);
  fx::Particle_Update();
  EXPECT_EQ(r.alpha, 0.625);
  EXPECT_EQ(r.vy, 0.5);
  EXPECT_EQ(particle(k).alpha, 0.25) << "an update leaves the kind alone";

  // A live handle serves as a kind: its values now, not its kind's.
  const ofx_handle q = fx::part(p, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(particle(q).alpha, 0.625);
  EXPECT_EQ(particle(q).fade, 0.125);
  EXPECT_EQ(particle(q).weight, 0.5);
  EXPECT_EQ(particle(q).texture, tex);
  EXPECT_EQ(particle(q).vy, 0.0) << "velocity and position come from the arguments";
}

TEST_F(GLEWTest, SetAlphaOnALiveHandleChangesThatParticleAlone) {
  const ofx_handle k = held(fx::CreateParticle(0));
  const ofx_handle a = at(k, 1), b = at(k, 2);
  EXPECT_EQ(fx::Particle_SetAlpha(a, 0.5f, 0.25f), a);
  EXPECT_EQ(fx::Particle_SetWeight(a, 3), a);
  EXPECT_EQ(fx::Particle_GetWeight(a), 3.0f);
  EXPECT_EQ(fx::Particle_GetWeight(b), 0.01f);
  auto d = drawn();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].alpha, 0.5f) << "drawn with the new opacity at once";
  EXPECT_EQ(d[1].alpha, 1.0f);
  fx::Particle_Update();
  d = drawn();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].alpha, 0.25f) << "the new fade from the next update on";
  EXPECT_EQ(d[1].alpha, 0.95f);
  EXPECT_EQ(particle(k).alpha, 1.0);
  fx::Particle_Update();
  EXPECT_EQ(drawn_x(), (std::vector<float>{2})) << "0.5 - 2 x 0.25 is below 0.02";
}

// Works without a GL context: the list is empty at load, and an update of
// it makes no GL call and leaves it empty, with room for exactly 50,000.
TEST(LiveParticles, UpdateStraightAfterLoadDoesNothing) {
  rec::start();
  fx::Particle_Update();
  EXPECT_EQ(rec::take(), rec::Calls{});
  const ofx_handle k = kind(1, 0.5f);  // two updates each
  const ofx_handle p = at(k, 10, 1);
  ASSERT_NE(p, 0);
  fx::Particle_Update();
  EXPECT_EQ(particle(p).x, 11.0) << "the first spawn is the list's only entry, advanced once";
  for (int i = 1; i < 50000; ++i) ASSERT_NE(at(k, 0), 0) << "spawn " << i + 1;
  EXPECT_EQ(at(k, 0), 0) << "the 50,001st";
  fx::Particle_Update();  // the list empty again for the tests after this one
  fx::Particle_Update();
}

// Works without a GL context: spawning and updating make no GL call.
TEST(LiveParticles, AFullListTakesNoMoreAndStaysConsistent) {
  const ofx_handle k = kind(1, 1);  // every particle goes in the next update
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 50000; ++i) ASSERT_NE(fx::part(k, 0, 0, 0, 0, 0, 0), 0) << "round " << round << ", " << i;
    EXPECT_EQ(fx::part(k, 0, 0, 0, 0, 0, 0), 0) << "the 50,001st";
    EXPECT_EQ(fx::part(k, 0, 0, 0, 0, 0, 0), 0) << "and the one after";
    fx::Particle_Update();  // all 50,000 go; the failed calls left nothing behind
  }
}

TEST(LiveParticles, LiveHandlesAreDistinctAndRemovedOnesAreReused) {
  const ofx_handle k = kind(1, 1);
  std::vector<ofx_handle> first;
  for (int i = 0; i < 100; ++i) first.push_back(fx::part(k, 0, 0, 0, 0, 0, 0));
  std::vector<ofx_handle> sorted = first;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  fx::Particle_Update();
  // Records of removed particles serve the next spawns: spawning and fading
  // forever needs no more than 50,000 records.
  std::vector<ofx_handle> second;
  for (int i = 0; i < 100; ++i) second.push_back(fx::part(k, 0, 0, 0, 0, 0, 0));
  std::sort(second.begin(), second.end());
  EXPECT_EQ(second, sorted);
  fx::Particle_Update();
}

// Under the sanitizer build this also shows that a full list's worth of
// particles, faded out, leaves nothing allocated behind.
TEST(LiveParticles, AFullListOfDefaultParticlesFadesOutInTwentyUpdates) {
  const ofx_handle k = held(fx::CreateParticle(0));
  for (int i = 0; i < 50000; ++i) ASSERT_NE(fx::part(k, 1, 2, 3, 0.5f, 0.5f, 0), 0) << i;
  for (int i = 0; i < 19; ++i) fx::Particle_Update();
  EXPECT_EQ(fx::part(k, 0, 0, 0, 0, 0, 0), 0) << "all 50,000 still alive after 19 updates";
  fx::Particle_Update();
  for (int i = 0; i < 50000; ++i) ASSERT_NE(fx::part(k, 0, 0, 0, 0, 0, 0), 0) << "room again: " << i;
  for (int i = 0; i < 20; ++i) fx::Particle_Update();
}

// ---- The list after churn, against a host's model of the update ------------

namespace {

// The list as a host can follow it: the handles in list order and a copy of
// each record, stepped by the walk from entry 0 that moves the last entry into
// each gap and examines that slot again.
struct ListModel {
  std::vector<ofx_handle> handles;
  std::vector<ParticleRecord> records;

  void update() {
    for (size_t i = 0; i < records.size();) {
      ParticleRecord &p = records[i];
      p.x += p.vx;
      p.y += p.vy;
      p.z += p.vz;
      p.vy += p.weight;
      p.alpha -= p.fade;
      if (p.alpha < 0.02) {
        records[i] = records.back();
        handles[i] = handles.back();
        records.pop_back();
        handles.pop_back();
      } else {
        ++i;
      }
    }
  }
};

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every record of the model against the library's, field by field and bit
// for bit (NaN included).
::testing::AssertionResult records_match(const ListModel &m) {
  for (size_t i = 0; i < m.records.size(); ++i) {
    const ParticleRecord &want = m.records[i], &got = particle(m.handles[i]);
    const double ParticleRecord::*fields[] = {&ParticleRecord::alpha, &ParticleRecord::fade, &ParticleRecord::vx,
                                              &ParticleRecord::vy,    &ParticleRecord::vz,   &ParticleRecord::x,
                                              &ParticleRecord::y,     &ParticleRecord::z,    &ParticleRecord::weight};
    bool same = got.texture == want.texture;
    for (auto f : fields) same = same && same_bits(got.*f, want.*f);
    if (!same)
      return ::testing::AssertionFailure()
             << "entry " << i << ": alpha " << got.alpha << " x " << got.x << " y " << got.y << ", expected alpha "
             << want.alpha << " x " << want.x << " y " << want.y;
  }
  return ::testing::AssertionSuccess();
}

// The draw against the model's order: each entry's alpha and corner as the
// draw narrows them. Random positions tell the particles apart.
::testing::AssertionResult order_matches(const ListModel &m) {
  const std::vector<Drawn> d = drawn();
  if (d.size() != m.records.size())
    return ::testing::AssertionFailure() << d.size() << " drawn, " << m.records.size() << " expected";
  for (size_t i = 0; i < d.size(); ++i) {
    const ParticleRecord &p = m.records[i];
    const float a = static_cast<float>(p.alpha), s = static_cast<float>(p.z);
    const float left = static_cast<float>(p.x) - s / 2, top = static_cast<float>(p.y) - s / 2;
    const bool alpha_same = d[i].alpha == a || (std::isnan(d[i].alpha) && std::isnan(a));
    if (!alpha_same || d[i].left != left || d[i].top != top)
      return ::testing::AssertionFailure()
             << "entry " << i << " drawn at (" << d[i].left << ", " << d[i].top << ") alpha " << d[i].alpha
             << ", expected (" << left << ", " << top << ") alpha " << a;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST_F(GLEWTest, AfterChurnTheListIsWhatTheWalkFromTheHeadLeaves) {
  // 67 steps of this fade land the alpha on the double 0.02 exactly; it goes
  // in the 68th.
  const float just_above = 0x1.47ae16p-6f, tiny_fade = 0x1.73b25cp-36f;
  struct Flavour {
    float alpha, fade;
  };
  // Kinds that go within 20 updates, and a few that last: spawned one time
  // in 16, so that the list does not fill up with them.
  const Flavour fading[] = {{1, 0.05f}, {1, 0.1f}, {1, 0.2f}, {1, 0.34f}, {0.5f, 0.5f}, {1, 1}};
  const Flavour lasting[] = {
      {1, 0},         // stays until the host lowers its alpha
      {kNaN, 0.05f},  // never goes by itself either
      {just_above, tiny_fade},
  };
  std::vector<ofx_handle> fading_kinds, lasting_kinds;
  float weight = 0;
  for (const Flavour &f : fading) fading_kinds.push_back(kind(f.alpha, f.fade, weight += 0.001f));
  for (const Flavour &f : lasting) lasting_kinds.push_back(kind(f.alpha, f.fade, weight += 0.001f));
  // What the host sets on live particles now and then; mostly an end.
  const Flavour host_values[] = {{-1, 0},   {-1, 0},      {-1, 0},   {just_above, tiny_fade},
                                 {kNaN, 0}, {0.3f, 0.1f}, {0.02f, 0}};

  struct Case {
    const char *what;
    unsigned seed;
    int cycles;
    int spawns;      // up to this many a cycle
    int run;         // neighbours spawned of one kind, so that they go together
    int host_sets;   // live particles given a new alpha and fade each cycle
    int kill_every;  // every this many cycles the host sets every alpha to -1 (0: never)
    int draw_every;  // updates between comparisons of the order
  };
  const Case cases[] = {
      {"short lives, a few spawned each update", 1, 300, 40, 1, 2, 0, 1},
      {"runs of neighbours of one kind, across 64-entry blocks", 2, 200, 150, 70, 2, 0, 2},
      {"everything goes in one update now and then", 3, 240, 120, 5, 4, 37, 3},
      {"a long list scattered over the pool", 4, 100, 8000, 3, 300, 0, 45},
  };

  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 rng(c.seed);
    auto uniform = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    auto coord = [&] { return static_cast<float>(rng() % 100000) / 97.0f; };
    ListModel m;
    for (int cycle = 1; cycle <= c.cycles; ++cycle) {
      const size_t spawns = uniform(static_cast<size_t>(c.spawns) + 1);
      ofx_handle run_kind = 0;
      for (size_t i = 0; i < spawns && m.handles.size() < 50000; ++i) {
        if (i % static_cast<size_t>(c.run) == 0)
          run_kind = uniform(16) == 0 ? lasting_kinds[uniform(lasting_kinds.size())]
                                      : fading_kinds[uniform(fading_kinds.size())];
        // Now and then a live particle serves as the kind.
        const bool from_live = !m.handles.empty() && uniform(20) == 0;
        const size_t source = from_live ? uniform(m.handles.size()) : 0;
        const ofx_handle k = from_live ? m.handles[source] : run_kind;
        const ParticleRecord from = from_live ? m.records[source] : particle(k);
        const float x = coord(), y = coord(), z = static_cast<float>(uniform(8));
        const float vx = coord() / 512, vy = -coord() / 512, vz = static_cast<float>(uniform(3)) / 4;
        const ofx_handle p = fx::part(k, x, y, z, vx, vy, vz);
        ASSERT_NE(p, 0);
        m.handles.push_back(p);
        m.records.push_back({from.texture, from.alpha, from.fade, vx, vy, vz, x, y, z, from.weight});
      }
      for (int i = 0; i < c.host_sets && !m.handles.empty(); ++i) {
        const size_t at = uniform(m.handles.size());
        const Flavour &v = host_values[uniform(std::size(host_values))];
        fx::Particle_SetAlpha(m.handles[at], v.alpha, v.fade);
        m.records[at].alpha = v.alpha;
        m.records[at].fade = v.fade;
      }
      if (c.kill_every != 0 && cycle % c.kill_every == 0) {
        for (size_t i = 0; i < m.handles.size(); ++i) {
          fx::Particle_SetAlpha(m.handles[i], -1, 0);
          m.records[i].alpha = -1;
          m.records[i].fade = 0;
        }
      }
      fx::Particle_Update();
      m.update();
      ASSERT_TRUE(records_match(m)) << "after update " << cycle;
      if (cycle % c.draw_every == 0 || cycle == c.cycles) {
        ASSERT_TRUE(order_matches(m)) << "after update " << cycle;
      }
    }
    // Empty the list for the next case.
    for (ofx_handle p : m.handles) fx::Particle_SetAlpha(p, -1, 0);
    fx::Particle_Update();
    ASSERT_TRUE(drawn().empty());
  }
}
