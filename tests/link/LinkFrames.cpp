/*
 * Builds byte strings in the tool's reply format, whose last byte is the XOR of the bytes before
 * it, so a good frame XORs to zero.
 */
#include "LinkFrames.h"

#include <cstdlib>
#include <cstring>

namespace downsight::test {

Bytes Ack() {
  return {0x37, 0xA1, 0x00, 0x01, 0x97};
}
Bytes Reject() {
  return {0x37, 0xA8, 0x00, 0x01, 0x37 ^ 0xA8 ^ 0x01};
}

Bytes DataReply(const Bytes& payload, uint8_t code) {
  // The count includes the checksum: 64 payload bytes give 65 and a frame of 69. It is one byte,
  // so payloads over 254 would wrap it.
  Bytes f{0x37, code, 0x00, static_cast<uint8_t>(payload.size() + 1)};
  f.insert(f.end(), payload.begin(), payload.end());
  uint8_t x = 0;
  for (uint8_t b : f) x ^= b;
  f.push_back(x);
  return f;
}

Bytes BlockFrame(const Bytes& block, bool goodChecksum) {
  Bytes f{0x37, 0x11, 0x22, 0x33, 0x44};
  f.insert(f.end(), block.begin(), block.end());
  uint8_t x = 0;
  for (uint8_t b : f) x ^= b;
  f.push_back(goodChecksum ? x : static_cast<uint8_t>(x ^ 0x01));
  return f;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Hex(const char* text) {
  Bytes out;
  const char* p = text;
  while (*p) {
    while (*p == ' ') ++p;
    // Trailing spaces end at the terminator, which must not be read as digits.
    if (!*p) break;
    char pair[3] = {p[0], p[1], 0};
    out.push_back(static_cast<uint8_t>(std::strtoul(pair, nullptr, 16)));
    p += 2;
  }
  return out;
}

}  // namespace downsight::test
