// Terminal bytes of any kind, fed in pieces of any size: the decoder never crashes, every key it
// gives is a byte or one extended key (a scan code), and after Expire nothing is held back.
#include <cstdlib>
#include <string_view>

#include "platform/KeyDecoder.h"
#include "platform/Platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  vexa::platform::KeyDecoder decoder;
  const size_t piece = data[0] % 7 + 1;  // the first byte chooses how the rest arrives
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t keys = 0;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    decoder.Feed(bytes.substr(at, piece));
    while (decoder.HasKey()) {
      const int key = decoder.Take();
      if (key < 0 || key > vexa::platform::ExtendedKey(255)) abort();
      ++keys;
    }
  }
  decoder.Expire();
  while (decoder.HasKey()) {
    const int key = decoder.Take();
    if (key < 0 || key > vexa::platform::ExtendedKey(255)) abort();
    ++keys;
  }
  if (decoder.Waiting()) abort();
  if (keys > bytes.size()) abort();  // every key takes at least one byte
  return 0;
}
