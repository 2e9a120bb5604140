// The first line end (CR or LF) in a block of bytes, found sixteen bytes at a time where the
// host has the vector instructions for it, so a short line costs no call per end searched for;
// and the same search giving the spaces of the line's first bytes too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexa::platform {

inline const char* FindLineEnd(const char* begin, size_t size) {
  size_t at = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; at + 16 <= size; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at));
    const int mask =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
    if (mask != 0) return begin + at + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  for (; at < size; ++at) {
    if (begin[at] == '\r' || begin[at] == '\n') return begin + at;
  }
  return nullptr;
}

// FindLineEnd, and with it the spaces of the line's first 64 bytes: bit i of spaces is set when
// byte i is a space, and for every i at or past the line's end (the end of the bytes when no line
// end is found). The spaces are looked for in the same sixteen bytes as the end.
inline const char* FindLineEndAndSpaces(const char* begin, size_t size, uint64_t& spaces) {
  uint64_t found = 0;  // the spaces among the first 64 bytes looked at
  const auto finish = [&](size_t end) {
    spaces = end < 64 ? (found & ((uint64_t{1} << end) - 1)) | (~uint64_t{0} << end) : found;
  };
  size_t at = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i space = _mm_set1_epi8(' ');
  for (; at + 16 <= size; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at));
    if (at < 64) {
      found |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, space)))}
               << at;
    }
    const int mask =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
    if (mask != 0) {
      const size_t end = at + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
      finish(end);
      return begin + end;
    }
  }
#endif
  for (; at < size; ++at) {
    if (begin[at] == '\r' || begin[at] == '\n') {
      finish(at);
      return begin + at;
    }
    if (at < 64 && begin[at] == ' ') found |= uint64_t{1} << at;
  }
  finish(size);
  return nullptr;
}

}  // namespace vexa::platform
