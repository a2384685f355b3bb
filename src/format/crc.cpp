#include <cstring>

#include "format/format.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KALVERO_CRC_FOLDING 1
#include <immintrin.h>
#if defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
#if defined(__clang__)
// A C header: its inline functions return _Bool, which clang's C++ lacks.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#endif
#endif

namespace kalvero {

namespace {

// kTables.entry[0] is the one-byte table; entry[k][b] is the CRC of byte b
// followed by k zero bytes, so eight bytes can be looked up at once.
struct CrcTables {
  std::uint32_t entry[8][256];
  constexpr CrcTables() : entry() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      entry[0][i] = c;
    }
    for (int k = 1; k < 8; ++k) {
      for (std::uint32_t i = 0; i < 256; ++i) {
        const std::uint32_t c = entry[k - 1][i];
        entry[k][i] = (c >> 8) ^ entry[0][c & 0xFF];
      }
    }
  }
};
constexpr CrcTables kTables;

std::uint32_t load_le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

#if KALVERO_CRC_FOLDING
// Folding constants of the polynomial: x^(4*128+32), x^(4*128-32) mod P for
// four lanes of 128 bits, x^(128+32), x^(128-32) for one, x^64 for the last
// fold, and P with its Barrett quotient.
alignas(16) const std::uint64_t kFold4[2] = {0x0154442bd4ull, 0x01c6e41596ull};
alignas(16) const std::uint64_t kFold1[2] = {0x01751997d0ull, 0x00ccaa009eull};
alignas(16) const std::uint64_t kFold64[2] = {0x0163cd6124ull, 0};
alignas(16) const std::uint64_t kBarrett[2] = {0x01db710641ull, 0x01f7011641ull};

#define KALVERO_FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))

KALVERO_FOLDING_TARGET inline __m128i load(const std::uint8_t* q) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}

// x carried 128 bits on by the constants k, with the next 128 bits added.
KALVERO_FOLDING_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i next) {
  const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), next), lo);
}

// The last 128 bits folded in: the 16-byte steps of what is left of `size`
// bytes at p (a multiple of 16), then 128 bits to 64 and 64 to the CRC.
KALVERO_FOLDING_TARGET inline std::uint32_t finish(__m128i x1, const std::uint8_t* p, std::size_t size) {
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold1));
  while (size >= 16) {
    x1 = fold(x1, k, load(p));
    p += 16;
    size -= 16;
  }
  // 128 bits to 64.
  const __m128i mask32 = _mm_setr_epi32(-1, 0, -1, 0);
  __m128i x = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kFold64));
  x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, mask32), k, 0x00), _mm_srli_si128(x, 4));
  // Barrett reduction to 32 bits.
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kBarrett));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), k, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), k, 0x00);
  x = _mm_xor_si128(x, t);
  return static_cast<std::uint32_t>(_mm_extract_epi32(x, 1));
}

// The CRC of `size` bytes, size a multiple of 16 and at least 64.
KALVERO_FOLDING_TARGET std::uint32_t fold_blocks(const std::uint8_t* p, std::size_t size, std::uint32_t crc) {
  __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = load(p + 16);
  __m128i x3 = load(p + 32);
  __m128i x4 = load(p + 48);
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold4));
  p += 64;
  size -= 64;
  while (size >= 64) {
    x1 = fold(x1, k, load(p));
    x2 = fold(x2, k, load(p + 16));
    x3 = fold(x3, k, load(p + 32));
    x4 = fold(x4, k, load(p + 48));
    p += 64;
    size -= 64;
  }
  // Four lanes into one.
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold1));
  x1 = fold(x1, k, x2);
  x1 = fold(x1, k, x3);
  x1 = fold(x1, k, x4);
  return finish(x1, p, size);
}

// The processor's features as the C library worked them out when the
// program started, where it tells them: asking the processor again costs
// CPUID instructions, which a virtual machine traps, and the start-up code
// that asks for __builtin_cpu_supports asks it dozens of questions in every
// run, whether or not a CRC is ever computed.
#if defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
#define KALVERO_CPU_ACTIVE(glibc_name, gcc_name) CPU_FEATURE_ACTIVE(glibc_name)
#else
#define KALVERO_CPU_ACTIVE(glibc_name, gcc_name) __builtin_cpu_supports(gcc_name)
#endif

bool processor_folds() {
  static const bool has = KALVERO_CPU_ACTIVE(PCLMULQDQ, "pclmul") && KALVERO_CPU_ACTIVE(SSE4_1, "sse4.1");
  return has;
}

// Four lanes of 512 bits by the 512-bit form of the same instruction. Not in
// the Windows build: its compiler does not keep the stack aligned for the
// 64-byte registers it may spill.
#if !defined(_WIN32)
#define KALVERO_CRC_WIDE 1
#define KALVERO_WIDE_TARGET __attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.1")))

// x^(8*512+32), x^(8*512-32) mod P, for eight lanes of 512 bits;
// x^(4*512+32), x^(4*512-32) for four; and the four-lane constants above:
// each pair once for every 128 bits of a register.
alignas(64) const std::uint64_t kWideFold32[8] = {0x001072db28ull, 0x01d741f35cull, 0x001072db28ull, 0x01d741f35cull,
                                                 0x001072db28ull, 0x01d741f35cull, 0x001072db28ull, 0x01d741f35cull};
alignas(64) const std::uint64_t kWideFold16[8] = {0x011542778aull, 0x01322d1430ull, 0x011542778aull, 0x01322d1430ull,
                                                 0x011542778aull, 0x01322d1430ull, 0x011542778aull, 0x01322d1430ull};
alignas(64) const std::uint64_t kWideFold4[8] = {0x0154442bd4ull, 0x01c6e41596ull, 0x0154442bd4ull, 0x01c6e41596ull,
                                                0x0154442bd4ull, 0x01c6e41596ull, 0x0154442bd4ull, 0x01c6e41596ull};

KALVERO_WIDE_TARGET inline __m512i load_wide(const std::uint8_t* q) { return _mm512_loadu_si512(q); }

// Each 128 bits of x carried on by the constants k, with next added.
KALVERO_WIDE_TARGET inline __m512i fold_wide(__m512i x, __m512i k, __m512i next) {
  const __m512i lo = _mm512_clmulepi64_epi128(x, k, 0x00);
  const __m512i hi = _mm512_clmulepi64_epi128(x, k, 0x11);
  return _mm512_ternarylogic_epi64(lo, hi, next, 0x96);  // lo ^ hi ^ next
}

// The CRC of `size` bytes, size a multiple of 16 and at least 256. The
// multiplier takes a new product while the last ones are still being made:
// four lanes keep it busy, eight keep it busier, from a kilobyte on.
KALVERO_WIDE_TARGET std::uint32_t fold_wide_blocks(const std::uint8_t* p, std::size_t size, std::uint32_t crc) {
  const __m512i start = _mm512_inserti32x4(_mm512_setzero_si512(), _mm_cvtsi32_si128(static_cast<int>(crc)), 0);
  __m512i x0 = _mm512_xor_si512(load_wide(p), start);
  __m512i x1 = load_wide(p + 64);
  __m512i x2 = load_wide(p + 128);
  __m512i x3 = load_wide(p + 192);
  p += 256;
  size -= 256;
  __m512i k = _mm512_load_si512(kWideFold16);
  if (size >= 768) {
    __m512i x4 = load_wide(p);
    __m512i x5 = load_wide(p + 64);
    __m512i x6 = load_wide(p + 128);
    __m512i x7 = load_wide(p + 192);
    p += 256;
    size -= 256;
    const __m512i k8 = _mm512_load_si512(kWideFold32);
    while (size >= 512) {
      x0 = fold_wide(x0, k8, load_wide(p));
      x1 = fold_wide(x1, k8, load_wide(p + 64));
      x2 = fold_wide(x2, k8, load_wide(p + 128));
      x3 = fold_wide(x3, k8, load_wide(p + 192));
      x4 = fold_wide(x4, k8, load_wide(p + 256));
      x5 = fold_wide(x5, k8, load_wide(p + 320));
      x6 = fold_wide(x6, k8, load_wide(p + 384));
      x7 = fold_wide(x7, k8, load_wide(p + 448));
      p += 512;
      size -= 512;
    }
    // Eight lanes into four: each of the first four carried four registers
    // on, onto the lane that far ahead.
    x0 = fold_wide(x0, k, x4);
    x1 = fold_wide(x1, k, x5);
    x2 = fold_wide(x2, k, x6);
    x3 = fold_wide(x3, k, x7);
  }
  while (size >= 256) {
    x0 = fold_wide(x0, k, load_wide(p));
    x1 = fold_wide(x1, k, load_wide(p + 64));
    x2 = fold_wide(x2, k, load_wide(p + 128));
    x3 = fold_wide(x3, k, load_wide(p + 192));
    p += 256;
    size -= 256;
  }
  // Four registers into one: each lane carried 512 bits on.
  k = _mm512_load_si512(kWideFold4);
  x0 = fold_wide(x0, k, x1);
  x0 = fold_wide(x0, k, x2);
  x0 = fold_wide(x0, k, x3);
  while (size >= 64) {
    x0 = fold_wide(x0, k, load_wide(p));
    p += 64;
    size -= 64;
  }
  // Its four lanes into one, 128 bits at a time.
  alignas(64) std::uint8_t lanes[64];
  _mm512_store_si512(lanes, x0);
  const __m128i k1 = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold1));
  __m128i x = load(lanes);
  x = fold(x, k1, load(lanes + 16));
  x = fold(x, k1, load(lanes + 32));
  x = fold(x, k1, load(lanes + 48));
  return finish(x, p, size);
}

bool processor_folds_wide() {
  static const bool has = processor_folds() && KALVERO_CPU_ACTIVE(AVX512F, "avx512f") &&
                          KALVERO_CPU_ACTIVE(VPCLMULQDQ, "vpclmulqdq");
  return has;
}
#endif
#endif

}  // namespace

namespace crc32_method {

std::uint32_t bytewise(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
  for (std::size_t i = 0; i < size; ++i) crc = (crc >> 8) ^ kTables.entry[0][(crc ^ data[i]) & 0xFF];
  return crc;
}

std::uint32_t sliced(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
  const auto& t = kTables.entry;
  while (size >= 8) {
    const std::uint32_t one = load_le32(data) ^ crc;
    const std::uint32_t two = load_le32(data + 4);
    crc = t[7][one & 0xFF] ^ t[6][(one >> 8) & 0xFF] ^ t[5][(one >> 16) & 0xFF] ^ t[4][one >> 24] ^
          t[3][two & 0xFF] ^ t[2][(two >> 8) & 0xFF] ^ t[1][(two >> 16) & 0xFF] ^ t[0][two >> 24];
    data += 8;
    size -= 8;
  }
  return bytewise(data, size, crc);
}

bool folded_available() {
#if KALVERO_CRC_FOLDING
  return processor_folds();
#else
  return false;
#endif
}

namespace {

// The whole 16-byte blocks of `size` bytes, at least `least` of them, by
// `fold`; the bytes after them by `rest`.
template <typename Fold, typename Rest>
[[maybe_unused]] std::uint32_t by_blocks(const std::uint8_t* data, std::size_t size, std::uint32_t crc,
                                         std::size_t least, Fold fold, Rest rest) {
  if (size >= least) {
    const std::size_t blocks = size & ~std::size_t{15};
    crc = fold(data, blocks, crc);
    data += blocks;
    size -= blocks;
  }
  return rest(data, size, crc);
}

}  // namespace

std::uint32_t folded(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
#if KALVERO_CRC_FOLDING
  return by_blocks(data, size, crc, 64, fold_blocks, sliced);
#else
  return sliced(data, size, crc);
#endif
}

bool wide_available() {
#if KALVERO_CRC_WIDE
  return processor_folds_wide();
#else
  return false;
#endif
}

std::uint32_t wide(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
#if KALVERO_CRC_WIDE
  return by_blocks(data, size, crc, 256, fold_wide_blocks, folded);
#else
  return folded(data, size, crc);
#endif
}

}  // namespace crc32_method

std::uint32_t crc32_update(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
  // The wide registers pay off from a few hundred bytes on: a table's 772
  // bytes take the narrow ones.
  if (size >= 1024 && crc32_method::wide_available()) return crc32_method::wide(data, size, crc);
  if (size >= 64 && crc32_method::folded_available()) return crc32_method::folded(data, size, crc);
  return crc32_method::sliced(data, size, crc);
}

}  // namespace kalvero
