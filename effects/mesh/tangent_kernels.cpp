// The triangle pass and the vertex pass of tangent generation, plain, with
// SSE2 and with AVX. The vector paths compute what the plain one does, lane
// by lane: the triangle pass puts a vertex's six sum components (and two
// zero lanes) in one or two registers; the vertex pass takes four or eight
// vertices at once, transposed so that each register holds one component.
// Square root, division and the comparison are the IEEE operations in every
// width, and no multiply-add is fused (the build compiles this file with
// -ffp-contract=off, and no path enables FMA).
#include <cstdint>
#include <initializer_list>

#if defined(__SSE2__)
#  include <immintrin.h>
#endif
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#  define OFX_HAVE_AVX 1
#  define OFX_AVX __attribute__((target("avx")))
#  define OFX_AVX_INLINE __attribute__((target("avx"), always_inline)) inline
#else
#  define OFX_HAVE_AVX 0
#endif
// Helpers shared by the SSE2 and AVX loops are inlined into both.
#define OFX_INLINE __attribute__((always_inline)) inline

#include "frame/cpu.h"
#include "mesh/tangent_kernels.h"
#include "frame/vec3_ops.h"

namespace ofx::mesh {
namespace {

// The vertex step for one vertex, in scalar floats; the vector paths use it
// for the vertices left over after their last full group.
inline void vertex_step(const TangentJob &job, size_t k) {
  const float *nrm = job.normals + 3 * k;
  const float *sum = job.sums + kSumFloats * (k & job.ring);
  const Vec3 normal{nrm[0], nrm[1], nrm[2]};
  const Vec3 t{sum[0], sum[1], sum[2]};
  const Vec3 b{sum[4], sum[5], sum[6]};
  const float d = dot(normal, t);
  Vec3 g{t.x - normal.x * d, t.y - normal.y * d, t.z - normal.z * d};
  normalize(g);
  float *o = job.out + 4 * k;
  o[0] = g.x;
  o[1] = g.y;
  o[2] = g.z;
  o[3] = dot(cross(normal, t), b) < 0.0f ? -1.0f : 1.0f;
}

void plain_triangles(const TangentJob &job, size_t first, size_t end) {
  const float *__restrict pos = job.positions;
  const float *__restrict uv = job.coords;
  const int32_t *__restrict tri = job.triangles + 3 * first;
  float *__restrict sums = job.sums;
  for (size_t j = first; j < end; ++j, tri += 3) {
    const size_t ia = static_cast<size_t>(tri[0]), ib = static_cast<size_t>(tri[1]), ic = static_cast<size_t>(tri[2]);
    const float *pa = pos + 3 * ia, *pb = pos + 3 * ib, *pc = pos + 3 * ic;
    const float e1[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
    const float e2[3] = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
    const float *ta = uv + 3 * ia, *tb = uv + 3 * ib, *tc = uv + 3 * ic;
    const float s1 = tb[0] - ta[0], s2 = tc[0] - ta[0];
    const float t1 = tb[1] - ta[1], t2 = tc[1] - ta[1];
    const float r = 1.0f / (s1 * t2 - s2 * t1);
    float dir[8] = {};
    for (int i = 0; i < 3; ++i) {
      dir[i] = (t2 * e1[i] - t1 * e2[i]) * r;
      dir[4 + i] = (s1 * e2[i] - s2 * e1[i]) * r;
    }
    for (const size_t v : {ia, ib, ic}) {
      float *at = sums + kSumFloats * (v & job.ring);
      for (int i = 0; i < 8; ++i) at[i] += dir[i];
    }
  }
}

void plain_vertices(const TangentJob &job, size_t first, size_t end) {
  for (size_t k = first; k < end; ++k) vertex_step(job, k);
}

#if defined(__SSE2__)

// x, y, z and a zero lane, reading no further than z.
OFX_INLINE __m128 load_xyz(const float *p) {
  const __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(p));
  return _mm_movelh_ps(xy, _mm_load_ss(p + 2));
}

OFX_INLINE __m128 load_uv(const float *p) { return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(p)); }

// One triangle's edge vectors and texture-coordinate terms, as the plain
// path forms them, in the lanes the passes need.
struct TriangleTerms {
  __m128 e1, e2;          // x, y, z, 0
  __m128 s1, s2, t1, t2;  // each broadcast to every lane
  __m128 r;               // broadcast
};

OFX_INLINE TriangleTerms triangle_terms(const float *pos, const float *uv, size_t ia, size_t ib, size_t ic) {
  TriangleTerms k;
  const __m128 pa = load_xyz(pos + 3 * ia);
  k.e1 = _mm_sub_ps(load_xyz(pos + 3 * ib), pa);
  k.e2 = _mm_sub_ps(load_xyz(pos + 3 * ic), pa);
  const __m128 ta = load_uv(uv + 3 * ia);
  // (s1, t1, s2, t2) = (ub, vb, uc, vc) - (ua, va, ua, va)
  const __m128 st = _mm_sub_ps(_mm_movelh_ps(load_uv(uv + 3 * ib), load_uv(uv + 3 * ic)), _mm_movelh_ps(ta, ta));
  k.s1 = _mm_shuffle_ps(st, st, _MM_SHUFFLE(0, 0, 0, 0));
  k.t1 = _mm_shuffle_ps(st, st, _MM_SHUFFLE(1, 1, 1, 1));
  k.s2 = _mm_shuffle_ps(st, st, _MM_SHUFFLE(2, 2, 2, 2));
  k.t2 = _mm_shuffle_ps(st, st, _MM_SHUFFLE(3, 3, 3, 3));
  const __m128 den = _mm_sub_ss(_mm_mul_ss(k.s1, k.t2), _mm_mul_ss(k.s2, k.t1));
  const __m128 r = _mm_div_ss(_mm_set_ss(1.0f), den);
  k.r = _mm_shuffle_ps(r, r, _MM_SHUFFLE(0, 0, 0, 0));
  return k;
}

// The hardware prefetchers follow each stream only within a 4 KB page, and
// a large mesh's arrays live in memory, not in cache. Prefetched here: the
// triangles 256 ahead, and the vertex that the triangle 64 ahead lists last
// (in a mesh whose triangles go in rows, the vertex of the row not yet read).
OFX_INLINE void prefetch_ahead(const TangentJob &job, const int32_t *tri, size_t j) {
  if (j + 64 >= job.triangleCount) return;
  const size_t f = static_cast<size_t>(tri[3 * 64 + 2]);
  _mm_prefetch(reinterpret_cast<const char *>(job.positions + 3 * f), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char *>(job.coords + 3 * f), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char *>(job.sums + kSumFloats * (f & job.ring)), _MM_HINT_T0);
  if (j + 256 < job.triangleCount) _mm_prefetch(reinterpret_cast<const char *>(tri + 3 * 256), _MM_HINT_T0);
}

// Lanes x, y, z kept, lane 3 cleared: the sums' padding stays 0 even when r
// is infinite.
OFX_INLINE __m128 xyz_mask() { return _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)); }

// Deinterleaves 4 vertices of 3 floats (12 consecutive) into x, y, z.
OFX_INLINE void load_xyz4(const float *p, __m128 &x, __m128 &y, __m128 &z) {
  const __m128 m0 = _mm_loadu_ps(p), m1 = _mm_loadu_ps(p + 4), m2 = _mm_loadu_ps(p + 8);
  const __m128 xy = _mm_shuffle_ps(m1, m2, _MM_SHUFFLE(2, 1, 3, 2));  // x2 y2 x3 y3
  const __m128 yz = _mm_shuffle_ps(m0, m1, _MM_SHUFFLE(1, 0, 2, 1));  // y0 z0 y1 z1
  x = _mm_shuffle_ps(m0, xy, _MM_SHUFFLE(2, 0, 3, 0));
  y = _mm_shuffle_ps(yz, xy, _MM_SHUFFLE(3, 1, 2, 0));
  z = _mm_shuffle_ps(yz, m2, _MM_SHUFFLE(3, 0, 3, 1));
}

void sse2_triangles(const TangentJob &job, size_t first, size_t end) {
  const float *__restrict pos = job.positions;
  const float *__restrict uv = job.coords;
  const int32_t *__restrict tri = job.triangles + 3 * first;
  float *__restrict sums = job.sums;
  const __m128 mask = xyz_mask();
  for (size_t j = first; j < end; ++j, tri += 3) {
    const size_t ia = static_cast<size_t>(tri[0]), ib = static_cast<size_t>(tri[1]), ic = static_cast<size_t>(tri[2]);
    prefetch_ahead(job, tri, j);
    const TriangleTerms k = triangle_terms(pos, uv, ia, ib, ic);
    const __m128 sdir = _mm_and_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(k.t2, k.e1), _mm_mul_ps(k.t1, k.e2)), k.r), mask);
    const __m128 tdir = _mm_and_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(k.s1, k.e2), _mm_mul_ps(k.s2, k.e1)), k.r), mask);
    for (const size_t v : {ia, ib, ic}) {
      float *at = sums + kSumFloats * (v & job.ring);
      _mm_store_ps(at, _mm_add_ps(_mm_load_ps(at), sdir));
      _mm_store_ps(at + 4, _mm_add_ps(_mm_load_ps(at + 4), tdir));
    }
  }
}

void sse2_vertices(const TangentJob &job, size_t first, size_t end) {
  const float *__restrict sums = job.sums;
  const __m128 one = _mm_set1_ps(1.0f), sign = _mm_set1_ps(-0.0f), zero = _mm_setzero_ps();
  size_t k = first;
  for (; k + 4 <= end; k += 4) {
    if (k + 256 < job.vertices) _mm_prefetch(reinterpret_cast<const char *>(job.normals + 3 * (k + 256)), _MM_HINT_T0);
    __m128 nx, ny, nz;
    load_xyz4(job.normals + 3 * k, nx, ny, nz);
    const float *s = sums + kSumFloats * (k & job.ring);  // a group never straddles the ring's end
    __m128 tx = _mm_load_ps(s), ty = _mm_load_ps(s + 8), tz = _mm_load_ps(s + 16), tw = _mm_load_ps(s + 24);
    _MM_TRANSPOSE4_PS(tx, ty, tz, tw);
    __m128 bx = _mm_load_ps(s + 4), by = _mm_load_ps(s + 12), bz = _mm_load_ps(s + 20), bw = _mm_load_ps(s + 28);
    _MM_TRANSPOSE4_PS(bx, by, bz, bw);

    const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, tx), _mm_mul_ps(ny, ty)), _mm_mul_ps(nz, tz));
    __m128 gx = _mm_sub_ps(tx, _mm_mul_ps(nx, d));
    __m128 gy = _mm_sub_ps(ty, _mm_mul_ps(ny, d));
    __m128 gz = _mm_sub_ps(tz, _mm_mul_ps(nz, d));
    const __m128 len = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(gx, gx), _mm_mul_ps(gy, gy)), _mm_mul_ps(gz, gz)));
    const __m128 q = _mm_div_ps(one, len);
    gx = _mm_mul_ps(gx, q);
    gy = _mm_mul_ps(gy, q);
    gz = _mm_mul_ps(gz, q);
    const __m128 cx = _mm_sub_ps(_mm_mul_ps(ny, tz), _mm_mul_ps(nz, ty));
    const __m128 cy = _mm_sub_ps(_mm_mul_ps(nz, tx), _mm_mul_ps(nx, tz));
    const __m128 cz = _mm_sub_ps(_mm_mul_ps(nx, ty), _mm_mul_ps(ny, tx));
    const __m128 h = _mm_add_ps(_mm_add_ps(_mm_mul_ps(cx, bx), _mm_mul_ps(cy, by)), _mm_mul_ps(cz, bz));
    __m128 w = _mm_or_ps(one, _mm_and_ps(_mm_cmplt_ps(h, zero), sign));  // NaN compares false: +1

    _MM_TRANSPOSE4_PS(gx, gy, gz, w);
    float *o = job.out + 4 * k;
    _mm_storeu_ps(o, gx);
    _mm_storeu_ps(o + 4, gy);
    _mm_storeu_ps(o + 8, gz);
    _mm_storeu_ps(o + 12, w);
  }
  for (; k < end; ++k) vertex_step(job, k);
}

#endif  // __SSE2__

#if OFX_HAVE_AVX

OFX_AVX_INLINE __m256 pair(__m128 lo, __m128 hi) { return _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1); }

// Rows r0..r3, each holding one vertex per 128-bit half, become columns
// c0..c2 (the fourth column is not needed).
OFX_AVX_INLINE void transpose3(__m256 r0, __m256 r1, __m256 r2, __m256 r3, __m256 &c0, __m256 &c1, __m256 &c2) {
  const __m256 a = _mm256_unpacklo_ps(r0, r1), b = _mm256_unpacklo_ps(r2, r3);
  const __m256 c = _mm256_unpackhi_ps(r0, r1), d = _mm256_unpackhi_ps(r2, r3);
  c0 = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 1, 0));
  c1 = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 3, 2));
  c2 = _mm256_shuffle_ps(c, d, _MM_SHUFFLE(1, 0, 1, 0));
}

OFX_AVX_INLINE void transpose4(__m256 &r0, __m256 &r1, __m256 &r2, __m256 &r3) {
  const __m256 a = _mm256_unpacklo_ps(r0, r1), b = _mm256_unpacklo_ps(r2, r3);
  const __m256 c = _mm256_unpackhi_ps(r0, r1), d = _mm256_unpackhi_ps(r2, r3);
  r0 = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 1, 0));
  r1 = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 3, 2));
  r2 = _mm256_shuffle_ps(c, d, _MM_SHUFFLE(1, 0, 1, 0));
  r3 = _mm256_shuffle_ps(c, d, _MM_SHUFFLE(3, 2, 3, 2));
}

// One triangle as the plain path adds it, with both directions in one
// 256-bit register: the AVX pass's way for triangles outside a group of 8.
OFX_AVX_INLINE void avx_triangle(const TangentJob &job, const int32_t *tri, size_t j) {
  const size_t ia = static_cast<size_t>(tri[0]), ib = static_cast<size_t>(tri[1]), ic = static_cast<size_t>(tri[2]);
  prefetch_ahead(job, tri, j);
  const TriangleTerms k = triangle_terms(job.positions, job.coords, ia, ib, ic);
  // Low half sdir = (t2 e1 - t1 e2) r, high half tdir = (s1 e2 - s2 e1) r.
  const __m256 e = pair(k.e1, k.e2), e_swapped = pair(k.e2, k.e1);
  const __m256 dir = _mm256_and_ps(
      _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(pair(k.t2, k.s1), e), _mm256_mul_ps(pair(k.t1, k.s2), e_swapped)),
                    pair(k.r, k.r)),
      pair(xyz_mask(), xyz_mask()));
  for (const size_t v : {ia, ib, ic}) {
    float *at = job.sums + kSumFloats * (v & job.ring);
    _mm256_store_ps(at, _mm256_add_ps(_mm256_load_ps(at), dir));
  }
}

// Eight triangles' terms, one triangle per lane: the edges' components and
// s1, s2, t1, t2 for triangles 0..3 in the low halves and 4..7 in the high
// ones, so that one division serves all eight. The sums are then added per
// triangle, in order, as the plain path adds them.
struct Terms8 {
  __m256 e1x, e1y, e1z, e2x, e2y, e2z, s1, t1, s2, t2;
};

// Triangle t's positions come as four floats (x, y, z and the next float,
// not used), so no vertex here may be the array's last.
OFX_AVX_INLINE Terms8 terms8(const float *pos, const float *uv, const int32_t *tri) {
  __m256 e1[4], e2[4], st[4];
  for (int t = 0; t < 4; ++t) {
    const int32_t *lo = tri + 3 * t, *hi = tri + 3 * (t + 4);
    const __m256 pa = pair(_mm_loadu_ps(pos + 3 * size_t(lo[0])), _mm_loadu_ps(pos + 3 * size_t(hi[0])));
    const __m256 pb = pair(_mm_loadu_ps(pos + 3 * size_t(lo[1])), _mm_loadu_ps(pos + 3 * size_t(hi[1])));
    const __m256 pc = pair(_mm_loadu_ps(pos + 3 * size_t(lo[2])), _mm_loadu_ps(pos + 3 * size_t(hi[2])));
    e1[t] = _mm256_sub_ps(pb, pa);
    e2[t] = _mm256_sub_ps(pc, pa);
    // (s1, t1, s2, t2) = (ub, vb, uc, vc) - (ua, va, ua, va)
    const __m128 ta_lo = load_uv(uv + 3 * size_t(lo[0])), ta_hi = load_uv(uv + 3 * size_t(hi[0]));
    const __m256 bc = pair(_mm_movelh_ps(load_uv(uv + 3 * size_t(lo[1])), load_uv(uv + 3 * size_t(lo[2]))),
                           _mm_movelh_ps(load_uv(uv + 3 * size_t(hi[1])), load_uv(uv + 3 * size_t(hi[2]))));
    st[t] = _mm256_sub_ps(bc, pair(_mm_movelh_ps(ta_lo, ta_lo), _mm_movelh_ps(ta_hi, ta_hi)));
  }
  Terms8 k;
  transpose3(e1[0], e1[1], e1[2], e1[3], k.e1x, k.e1y, k.e1z);
  transpose3(e2[0], e2[1], e2[2], e2[3], k.e2x, k.e2y, k.e2z);
  transpose4(st[0], st[1], st[2], st[3]);
  k.s1 = st[0];
  k.t1 = st[1];
  k.s2 = st[2];
  k.t2 = st[3];
  return k;
}

// The eight triangles' directions, one triangle per register: sdir in the
// low half, tdir in the high one, each with a zero fourth lane (the sums'
// padding stays 0 even where r is infinite).
OFX_AVX_INLINE void group_directions(const float *pos, const float *uv, const int32_t *tri, __m256 *dirs) {
  const Terms8 k = terms8(pos, uv, tri);
  const __m256 r =
      _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_sub_ps(_mm256_mul_ps(k.s1, k.t2), _mm256_mul_ps(k.s2, k.t1)));
  __m256 sx = _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(k.t2, k.e1x), _mm256_mul_ps(k.t1, k.e2x)), r);
  __m256 sy = _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(k.t2, k.e1y), _mm256_mul_ps(k.t1, k.e2y)), r);
  __m256 sz = _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(k.t2, k.e1z), _mm256_mul_ps(k.t1, k.e2z)), r);
  __m256 tx = _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(k.s1, k.e2x), _mm256_mul_ps(k.s2, k.e1x)), r);
  __m256 ty = _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(k.s1, k.e2y), _mm256_mul_ps(k.s2, k.e1y)), r);
  __m256 tz = _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(k.s1, k.e2z), _mm256_mul_ps(k.s2, k.e1z)), r);
  __m256 sw = _mm256_setzero_ps(), tw = _mm256_setzero_ps();
  transpose4(sx, sy, sz, sw);
  transpose4(tx, ty, tz, tw);
  dirs[0] = _mm256_permute2f128_ps(sx, tx, 0x20);
  dirs[1] = _mm256_permute2f128_ps(sy, ty, 0x20);
  dirs[2] = _mm256_permute2f128_ps(sz, tz, 0x20);
  dirs[3] = _mm256_permute2f128_ps(sw, tw, 0x20);
  dirs[4] = _mm256_permute2f128_ps(sx, tx, 0x31);
  dirs[5] = _mm256_permute2f128_ps(sy, ty, 0x31);
  dirs[6] = _mm256_permute2f128_ps(sz, tz, 0x31);
  dirs[7] = _mm256_permute2f128_ps(sw, tw, 0x31);
}

// Adds a group's directions to its corners' sums, triangle by triangle.
OFX_AVX_INLINE void add_group(float *sums, size_t ring, const int32_t *tri, const __m256 *dirs) {
  for (int t = 0; t < 8; ++t) {
    for (int c = 0; c < 3; ++c) {
      float *at = sums + kSumFloats * (static_cast<size_t>(tri[3 * t + c]) & ring);
      _mm256_store_ps(at, _mm256_add_ps(_mm256_load_ps(at), dirs[t]));
    }
  }
}

OFX_AVX void avx_triangles(const TangentJob &job, size_t first, size_t end) {
  const float *__restrict pos = job.positions;
  const float *__restrict uv = job.coords;
  const int32_t *__restrict tri = job.triangles + 3 * first;
  float *__restrict sums = job.sums;
  const __m128i last = _mm_set1_epi32(static_cast<int32_t>(job.vertices - 1));
  __m256 dirs[8];
  const int32_t *pending = nullptr;  // the group whose dirs wait to be added
  size_t j = first;
  for (; j + 8 <= end; j += 8, tri += 24) {
    // A group that uses the last vertex goes one triangle at a time.
    __m128i hit = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(tri)), last);
    for (int i = 4; i < 24; i += 4)
      hit = _mm_or_si128(hit, _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(tri + i)), last));
    if (_mm_movemask_epi8(hit) != 0) {
      if (pending != nullptr) add_group(sums, job.ring, pending, dirs);
      pending = nullptr;
      for (int t = 0; t < 8; ++t) avx_triangle(job, tri + 3 * t, j + size_t(t));
      continue;
    }
    if (j + 68 < job.triangleCount) {
      // The vertices that triangles 64 and 68 ahead list last (in a mesh
      // whose triangles go in rows, those of the row not read yet), and the
      // triangles 256 ahead: the hardware prefetchers stop at 4 KB pages.
      for (const int t : {3 * 64 + 2, 3 * 68 + 2}) {
        const size_t f = static_cast<size_t>(tri[t]);
        _mm_prefetch(reinterpret_cast<const char *>(pos + 3 * f), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char *>(uv + 3 * f), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char *>(sums + kSumFloats * (f & job.ring)), _MM_HINT_T0);
      }
      if (j + 256 < job.triangleCount) _mm_prefetch(reinterpret_cast<const char *>(tri + 3 * 256), _MM_HINT_T0);
    }
    __m256 next[8];
    group_directions(pos, uv, tri, next);
    // The group before is added only now: its sums wait on nothing this
    // group computes, so the two overlap.
    if (pending != nullptr) add_group(sums, job.ring, pending, dirs);
    for (int t = 0; t < 8; ++t) dirs[t] = next[t];
    pending = tri;
  }
  if (pending != nullptr) add_group(sums, job.ring, pending, dirs);
  for (; j < end; ++j, tri += 3) avx_triangle(job, tri, j);
}

OFX_AVX void avx_vertices(const TangentJob &job, size_t first, size_t end) {
  const float *__restrict sums = job.sums;
  const __m256 one = _mm256_set1_ps(1.0f), sign = _mm256_set1_ps(-0.0f), zero = _mm256_setzero_ps();
  size_t k = first;
  for (; k + 8 <= end; k += 8) {
    // Vertices k .. k + 3 in the low halves, k + 4 .. k + 7 in the high ones.
    const float *p = job.normals + 3 * k;
    if (k + 256 < job.vertices) _mm_prefetch(reinterpret_cast<const char *>(p + 3 * 256), _MM_HINT_T0);
    const __m256 m0 = pair(_mm_loadu_ps(p), _mm_loadu_ps(p + 12));
    const __m256 m1 = pair(_mm_loadu_ps(p + 4), _mm_loadu_ps(p + 16));
    const __m256 m2 = pair(_mm_loadu_ps(p + 8), _mm_loadu_ps(p + 20));
    const __m256 nxy = _mm256_shuffle_ps(m1, m2, _MM_SHUFFLE(2, 1, 3, 2));
    const __m256 nyz = _mm256_shuffle_ps(m0, m1, _MM_SHUFFLE(1, 0, 2, 1));
    const __m256 nx = _mm256_shuffle_ps(m0, nxy, _MM_SHUFFLE(2, 0, 3, 0));
    const __m256 ny = _mm256_shuffle_ps(nyz, nxy, _MM_SHUFFLE(3, 1, 2, 0));
    const __m256 nz = _mm256_shuffle_ps(nyz, m2, _MM_SHUFFLE(3, 0, 3, 1));

    const float *s = sums + kSumFloats * (k & job.ring);  // a group never straddles the ring's end
    __m256 tx, ty, tz, bx, by, bz;
    transpose3(pair(_mm_load_ps(s), _mm_load_ps(s + 32)), pair(_mm_load_ps(s + 8), _mm_load_ps(s + 40)),
               pair(_mm_load_ps(s + 16), _mm_load_ps(s + 48)), pair(_mm_load_ps(s + 24), _mm_load_ps(s + 56)), tx, ty,
               tz);
    transpose3(pair(_mm_load_ps(s + 4), _mm_load_ps(s + 36)), pair(_mm_load_ps(s + 12), _mm_load_ps(s + 44)),
               pair(_mm_load_ps(s + 20), _mm_load_ps(s + 52)), pair(_mm_load_ps(s + 28), _mm_load_ps(s + 60)), bx, by,
               bz);

    const __m256 d = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(nx, tx), _mm256_mul_ps(ny, ty)), _mm256_mul_ps(nz, tz));
    __m256 gx = _mm256_sub_ps(tx, _mm256_mul_ps(nx, d));
    __m256 gy = _mm256_sub_ps(ty, _mm256_mul_ps(ny, d));
    __m256 gz = _mm256_sub_ps(tz, _mm256_mul_ps(nz, d));
    const __m256 len = _mm256_sqrt_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(gx, gx), _mm256_mul_ps(gy, gy)), _mm256_mul_ps(gz, gz)));
    const __m256 q = _mm256_div_ps(one, len);
    gx = _mm256_mul_ps(gx, q);
    gy = _mm256_mul_ps(gy, q);
    gz = _mm256_mul_ps(gz, q);
    const __m256 cx = _mm256_sub_ps(_mm256_mul_ps(ny, tz), _mm256_mul_ps(nz, ty));
    const __m256 cy = _mm256_sub_ps(_mm256_mul_ps(nz, tx), _mm256_mul_ps(nx, tz));
    const __m256 cz = _mm256_sub_ps(_mm256_mul_ps(nx, ty), _mm256_mul_ps(ny, tx));
    const __m256 h = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(cx, bx), _mm256_mul_ps(cy, by)), _mm256_mul_ps(cz, bz));
    __m256 w = _mm256_or_ps(one, _mm256_and_ps(_mm256_cmp_ps(h, zero, _CMP_LT_OQ), sign));

    transpose4(gx, gy, gz, w);
    float *o = job.out + 4 * k;
    _mm_storeu_ps(o, _mm256_castps256_ps128(gx));
    _mm_storeu_ps(o + 4, _mm256_castps256_ps128(gy));
    _mm_storeu_ps(o + 8, _mm256_castps256_ps128(gz));
    _mm_storeu_ps(o + 12, _mm256_castps256_ps128(w));
    _mm_storeu_ps(o + 16, _mm256_extractf128_ps(gx, 1));
    _mm_storeu_ps(o + 20, _mm256_extractf128_ps(gy, 1));
    _mm_storeu_ps(o + 24, _mm256_extractf128_ps(gz, 1));
    _mm_storeu_ps(o + 28, _mm256_extractf128_ps(w, 1));
  }
  for (; k < end; ++k) vertex_step(job, k);
}

#endif  // OFX_HAVE_AVX

IndexBounds plain_bounds(const int32_t *p, size_t count, size_t from, IndexBounds b) {
  for (size_t i = from; i < count; ++i) {
    if (p[i] < b.lo) b.lo = p[i];
    if (p[i] > b.hi) b.hi = p[i];
  }
  return b;
}

IndexBounds plain_bounds(const int32_t *p, size_t count) { return plain_bounds(p, count, 0, {INT32_MAX, INT32_MIN}); }

#if defined(__SSE2__)
OFX_INLINE __m128i min_epi32(__m128i a, __m128i b) {
  const __m128i a_greater = _mm_cmpgt_epi32(a, b);
  return _mm_or_si128(_mm_and_si128(a_greater, b), _mm_andnot_si128(a_greater, a));
}
OFX_INLINE __m128i max_epi32(__m128i a, __m128i b) {
  const __m128i a_greater = _mm_cmpgt_epi32(a, b);
  return _mm_or_si128(_mm_and_si128(a_greater, a), _mm_andnot_si128(a_greater, b));
}
OFX_INLINE int32_t lane_min(__m128i v) {
  v = min_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  return _mm_cvtsi128_si32(min_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1))));
}
OFX_INLINE int32_t lane_max(__m128i v) {
  v = max_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  return _mm_cvtsi128_si32(max_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1))));
}
#endif

#if defined(__SSE2__)
// Groups of 12, then the rest one by one; three accumulators of each kind
// hide the latency of the compare-and-select.
IndexBounds sse2_bounds(const int32_t *p, size_t all) {
  const size_t count = all / 12 * 12;
  __m128i lo0 = _mm_set1_epi32(INT32_MAX), lo1 = lo0, lo2 = lo0;
  __m128i hi0 = _mm_set1_epi32(INT32_MIN), hi1 = hi0, hi2 = hi0;
  for (size_t i = 0; i < count; i += 12) {
    if (i + 768 < count) _mm_prefetch(reinterpret_cast<const char *>(p + i + 768), _MM_HINT_T0);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 4));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 8));
    lo0 = min_epi32(lo0, a);
    lo1 = min_epi32(lo1, b);
    lo2 = min_epi32(lo2, c);
    hi0 = max_epi32(hi0, a);
    hi1 = max_epi32(hi1, b);
    hi2 = max_epi32(hi2, c);
  }
  const IndexBounds b{lane_min(min_epi32(min_epi32(lo0, lo1), lo2)), lane_max(max_epi32(max_epi32(hi0, hi1), hi2))};
  return plain_bounds(p, all, count, b);
}
#endif

#if OFX_HAVE_AVX
// Groups of 24, then the rest one by one.
__attribute__((target("avx2"))) IndexBounds avx2_bounds(const int32_t *p, size_t all) {
  const size_t count = all / 24 * 24;
  __m256i lo0 = _mm256_set1_epi32(INT32_MAX), lo1 = lo0, lo2 = lo0;
  __m256i hi0 = _mm256_set1_epi32(INT32_MIN), hi1 = hi0, hi2 = hi0;
  for (size_t i = 0; i < count; i += 24) {
    if (i + 768 < count) _mm_prefetch(reinterpret_cast<const char *>(p + i + 768), _MM_HINT_T0);
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i + 8));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i + 16));
    lo0 = _mm256_min_epi32(lo0, a);
    lo1 = _mm256_min_epi32(lo1, b);
    lo2 = _mm256_min_epi32(lo2, c);
    hi0 = _mm256_max_epi32(hi0, a);
    hi1 = _mm256_max_epi32(hi1, b);
    hi2 = _mm256_max_epi32(hi2, c);
  }
  const __m256i lo = _mm256_min_epi32(_mm256_min_epi32(lo0, lo1), lo2);
  const __m256i hi = _mm256_max_epi32(_mm256_max_epi32(hi0, hi1), hi2);
  const __m128i lo4 = _mm_min_epi32(_mm256_castsi256_si128(lo), _mm256_extracti128_si256(lo, 1));
  const __m128i hi4 = _mm_max_epi32(_mm256_castsi256_si128(hi), _mm256_extracti128_si256(hi, 1));
  return plain_bounds(p, all, count, {lane_min(lo4), lane_max(hi4)});
}
#endif

}  // namespace

TangentKernels tangent_kernels() {
  using cpu::Level;
  static constexpr cpu::Option<decltype(TangentKernels::index_bounds)> bounds[] = {
#if OFX_HAVE_AVX
    {Level::avx2, avx2_bounds},
#endif
#if defined(__SSE2__)
    {Level::sse2, sse2_bounds},
#endif
    {Level::plain, plain_bounds},
  };
  static constexpr cpu::Option<decltype(TangentKernels::triangle_pass)> triangles[] = {
#if OFX_HAVE_AVX
    {Level::avx, avx_triangles},
#endif
#if defined(__SSE2__)
    {Level::sse2, sse2_triangles},
#endif
    {Level::plain, plain_triangles},
  };
  static constexpr cpu::Option<decltype(TangentKernels::vertex_pass)> vertices[] = {
#if OFX_HAVE_AVX
    {Level::avx, avx_vertices},
#endif
#if defined(__SSE2__)
    {Level::sse2, sse2_vertices},
#endif
    {Level::plain, plain_vertices},
  };
  return {cpu::choose(bounds), cpu::choose(triangles), cpu::choose(vertices)};
}

}  // namespace ofx::mesh
