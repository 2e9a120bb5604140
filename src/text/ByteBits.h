// One bit for each byte of a text that is a given character, bit i for byte i, found for eight or
// sixteen bytes at once instead of byte by byte: a field's first and last non-space, or a line's
// words, then come from counting bits, without a branch a byte. Sixteen bytes are compared in one
// step where the host has the vector instructions for it.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexa::text {

// Eight bytes as a word whose low byte is the first, on hosts of either byte order.
inline uint64_t EightBytes(const char* at) {
  uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, at, sizeof word);
  } else {
    for (int i = 7; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(at[i]);
  }
  return word;
}

// 0x80 in each byte of the word that is c, 0 in the others.
inline uint64_t BytesThatAre(uint64_t word, char c) {
  constexpr uint64_t kLows = 0x7F7F7F7F7F7F7F7F;
  const uint64_t x = word ^ (uint64_t{0x0101010101010101} * static_cast<uint8_t>(c));  // c is 0 now
  return ~(((x & kLows) + kLows) | x | kLows);
}

// Those bytes' high bits gathered into eight bits, the low byte's into bit 0.
inline uint32_t GatheredBits(uint64_t highBits) {
  return static_cast<uint32_t>(((highBits >> 7) * 0x0102040810204080) >> 56);
}

// Bit i for byte i of the eight from at that is c.
inline uint32_t BitsOf8(const char* at, char c) {
  return GatheredBits(BytesThatAre(EightBytes(at), c));
}

// Bit i for byte i of the sixteen from at that is c.
inline uint32_t BitsOf16(const char* at, char c) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
#else
  return BitsOf8(at, c) | BitsOf8(at + 8, c) << 8;
#endif
}

}  // namespace vexa::text
