#include <cstring>

#include "format/format.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KALVERO_CRC_FOLDING 1
#include <immintrin.h>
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

bool processor_folds() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}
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

std::uint32_t folded(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
#if KALVERO_CRC_FOLDING
  if (size >= 64) {
    const std::size_t blocks = size & ~std::size_t{15};
    crc = fold_blocks(data, blocks, crc);
    data += blocks;
    size -= blocks;
  }
#endif
  return sliced(data, size, crc);
}

}  // namespace crc32_method

std::uint32_t crc32_update(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
  if (size >= 64 && crc32_method::folded_available()) return crc32_method::folded(data, size, crc);
  return crc32_method::sliced(data, size, crc);
}

}  // namespace kalvero
