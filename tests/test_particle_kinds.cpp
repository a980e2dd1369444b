// Particle kinds, valves, emitters and the camera values: the records the host
// fills, what each setter returns and what Emitter_Spawn copies. None of it
// needs a GL context.
#include <GL/glew.h>

#include <cstring>
#include <functional>
#include <limits>

#include "fx.h"
#include "gl_context.h"
#include "recorder.h"
#include "test_particle_support.h"

using fxtest::GLEWTest;
using namespace particle_test;

// The rows run in order on the same three records and check return values alone; what the setters
// store is checked in the tests below.
TEST(ParticleRecords, SettersReturnWhatTheTableSays) {
  const ofx_handle p = held(fx::CreateParticle(0));
  const ofx_handle v = held(fx::CreateValve());
  const ofx_handle e = held(fx::CreateEmitter());
  struct Case {
    const char *what;
    // 64 bits hold a handle as well as an int, and widening keeps the sign, so -3 and INT32_MIN
    // compare as they are.
    std::function<int64_t()> run;
    int64_t expected;
  };
  const Case cases[] = {
      {"Particle_SetAlpha returns the particle", [&] { return fx::Particle_SetAlpha(p, 0.5f, 0.1f); }, p},
      {"Particle_SetWeight returns the particle", [&] { return fx::Particle_SetWeight(p, 2.0f); }, p},
      {"ValveOffset returns the valve", [&] { return fx::ValveOffset(v, 1, 2, 3); }, v},
      {"Valve_spawnType returns the type", [&] { return fx::Valve_spawnType(v, 7); }, 7},
      {"Valve_spawnType returns a negative type", [&] { return fx::Valve_spawnType(v, -3); }, -3},
      {"Valve_particleIndex returns the index", [&] { return fx::Valve_particleIndex(v, 42); }, 42},
      {"Valve_particleIndex returns INT32_MIN", [&] { return fx::Valve_particleIndex(v, INT32_MIN); }, INT32_MIN},
      {"Emitter_setValve returns the slot", [&] { return fx::Emitter_setValve(e, v, 3); }, 3},
      {"Emitter_setParticle returns slot 254", [&] { return fx::Emitter_setParticle(e, p, 254); }, 254},
      {"Emitter_setValve returns slot 255 unused", [&] { return fx::Emitter_setValve(e, v, 255); }, 255},
      {"Emitter_setParticle returns slot -1 unused", [&] { return fx::Emitter_setParticle(e, p, -1); }, -1},
  };
  // A slot number comes back whether or not it was used: 254 is the last valid slot, while 255 and
  // -1 are returned although nothing is stored. A caller cannot tell the two apart by the result.
  for (const auto &c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
}

TEST(ParticleRecords, NewRecordsHoldTheirDefaultsAndZeroElsewhere) {
  const ofx_handle tex = 0x1230;  // any value: a kind only keeps it
  const ParticleRecord &k = particle(held(fx::CreateParticle(tex)));
  EXPECT_EQ(k.texture, tex);
  EXPECT_EQ(k.alpha, 1.0);
  // The defaults are compared as double literals. 0.05f widened to double is a different number,
  // so a default that went through float would fail here.
  EXPECT_EQ(k.fade, 0.05);
  EXPECT_EQ(k.weight, 0.01);
  for (double f : {k.vx, k.vy, k.vz, k.x, k.y, k.z}) EXPECT_EQ(f, 0.0);

  const ValveRecord &v = valve(held(fx::CreateValve()));
  // The initialiser follows the field order of the record. The last two values are the spawn type,
  // 1, and the particle index, 0; memcmp then covers the fields that no setter here reaches.
  const ValveRecord expected_valve{{0, 0, 0}, {0, 0, 0}, 10, {1, 1, 1}, {0, 0, 0}, 1, 0};
  EXPECT_EQ(std::memcmp(&v, &expected_valve, sizeof v), 0);

  const EmitterRecord &e = emitter(held(fx::CreateEmitter()));
  for (int i = 0; i < 255; ++i) {
    EXPECT_EQ(e.valves[i], 0) << i;
    EXPECT_EQ(e.particles[i], 0) << i;
  }
}

TEST(ParticleRecords, WeightIsHeldAsDoubleAndReadBackNarrowed) {
  const ofx_handle p = held(fx::CreateParticle(0));
  // The field holds the double 0.01, and the getter narrows it to the nearest float, which is
  // 0.01f.
  EXPECT_EQ(fx::Particle_GetWeight(p), 0.01f);
  // Every float widens to double exactly, so even the extremes must come back equal. NaN cannot
  // join this list, since it is unequal to itself and EXPECT_EQ would fail.
  const float weights[] = {0.1f,
                           -2.5f,
                           1e-30f,
                           3e38f,
                           0.0f,
                           -0.0f,
                           std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::denorm_min()};
  for (float w : weights) {
    fx::Particle_SetWeight(p, w);
    EXPECT_EQ(particle(p).weight, static_cast<double>(w)) << w;
    EXPECT_EQ(fx::Particle_GetWeight(p), w) << w;
  }
  EXPECT_EQ(particle(p).alpha, 1.0) << "Particle_SetWeight touches only the weight";
  EXPECT_EQ(particle(p).fade, 0.05);

  // Alpha and fade are widened, not rounded to some decimal; negatives stay.
  fx::Particle_SetAlpha(p, 0.1f, -0.3f);
  // 0.1f widened is about 0.1000000015, not the double 0.1, so the expected value has to take the
  // same path through float.
  EXPECT_EQ(particle(p).alpha, static_cast<double>(0.1f));
  EXPECT_EQ(particle(p).fade, static_cast<double>(-0.3f));
  // denorm_min is the last entry of the weights list; reordering or extending that list means
  // changing this line too.
  EXPECT_EQ(particle(p).weight, static_cast<double>(std::numeric_limits<float>::denorm_min()));
}

TEST(ParticleRecords, ValveSettersTouchOnlyTheirField) {
  const ofx_handle v = held(fx::CreateValve());
  fx::ValveOffset(v, 1.5f, -2.0f, 3.25f);
  fx::Valve_spawnType(v, 9);
  fx::Valve_particleIndex(v, -4);
  // Only the first triple and the last two values differ from the defaults in the test above; a
  // setter writing past its field would change one of the others.
  const ValveRecord expected{{1.5f, -2.0f, 3.25f}, {0, 0, 0}, 10, {1, 1, 1}, {0, 0, 0}, 9, -4};
  EXPECT_EQ(std::memcmp(&valve(v), &expected, sizeof expected), 0);
}

TEST(ParticleRecords, EmitterSlotsAndSpawnCopies) {
  const ofx_handle e = held(fx::CreateEmitter());
  const ofx_handle v1 = held(fx::CreateValve()), v2 = held(fx::CreateValve());
  const ofx_handle p1 = held(fx::CreateParticle(0)), p2 = held(fx::CreateParticle(0));
  fx::Emitter_setValve(e, v1, 0);
  fx::Emitter_setValve(e, v2, 254);
  fx::Emitter_setParticle(e, p1, 7);  // handle before slot
  fx::Emitter_setParticle(e, p2, 254);
  // Starts with all slots zero, so the comparison also proves that the slots not set below stay
  // empty.
  EmitterRecord expected{};
  expected.valves[0] = v1;
  expected.valves[254] = v2;
  expected.particles[7] = p1;
  expected.particles[254] = p2;
  EXPECT_EQ(std::memcmp(&emitter(e), &expected, sizeof expected), 0)
      << "valve slot k and particle slot k are separate; 254 is the last of each";

  // Slots outside 0-254 would lie outside the record (or in the other array).
  for (int slot : {-1, 255, 256, 510, INT32_MIN, INT32_MAX}) {
    // -1 and 255 are the nearest misses on either side of the range, and 510 is the slot count of
    // both arrays together.
    fx::Emitter_setValve(e, v1, slot);
    fx::Emitter_setParticle(e, p1, slot);
  }
  EXPECT_EQ(std::memcmp(&emitter(e), &expected, sizeof expected), 0) << "out-of-range slots change nothing";

  // Two spawns with different (ignored) floats: equal slots naming the same
  // records, new emitters each time, the source untouched.
  const ofx_handle a = held(fx::Emitter_Spawn(e, 1, 2, 3, 4, 5, 6));
  const ofx_handle b = held(fx::Emitter_Spawn(e, -9, 0, 1e30f, 0.5f, -1, 7));
  // Stops the test on a null handle, because the comparisons below read memory through a and b.
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_NE(a, e);
  EXPECT_NE(b, e);
  EXPECT_NE(a, b);
  EXPECT_EQ(std::memcmp(&emitter(a), &expected, sizeof expected), 0);
  EXPECT_EQ(std::memcmp(&emitter(b), &expected, sizeof expected), 0);
  // Checked after both spawns, so a change made to the source by either one would show.
  EXPECT_EQ(std::memcmp(&emitter(e), &expected, sizeof expected), 0);

  // The copy is independent of its source from then on.
  fx::Emitter_setValve(a, v2, 1);
  // Slot 1 was empty in all three emitters, so a value here or in b could only come from storage
  // shared with a.
  EXPECT_EQ(emitter(e).valves[1], 0);
  EXPECT_EQ(emitter(b).valves[1], 0);
}

TEST_F(GLEWTest, KindsValvesEmittersAndCameraMakeNoGLCall) {
  rec::start();
  const ofx_handle p = held(fx::CreateParticle(0));
  fx::Particle_SetAlpha(p, 1, 1);
  fx::Particle_SetWeight(p, 1);
  fx::Particle_GetWeight(p);
  const ofx_handle v = held(fx::CreateValve());
  fx::ValveOffset(v, 1, 2, 3);
  fx::Valve_spawnType(v, 2);
  fx::Valve_particleIndex(v, 2);
  const ofx_handle e = held(fx::CreateEmitter());
  fx::Emitter_setValve(e, v, 1);
  fx::Emitter_setParticle(e, p, 1);
  held(fx::Emitter_Spawn(e, 0, 0, 0, 0, 0, 0));
  fx::Camera_Set(1, 2, 3, 4, 5, 6);
  // The recorder has been running since before the first record was made, so an empty list covers
  // creation, setters, the getter, the spawn and the camera alike.
  EXPECT_EQ(rec::take(), rec::Calls{});
}
