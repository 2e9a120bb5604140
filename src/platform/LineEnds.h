// The first line end (CR or LF) in a block of bytes, found sixteen bytes at a time where the
// host has the vector instructions for it, so a short line costs no call per end searched for.
#pragma once

#include <cstddef>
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

}  // namespace vexa::platform
