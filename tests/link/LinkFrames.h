#pragma once
// The frames a tool sends, built for the link tests.
#include <cstdint>
#include <initializer_list>

#include "MockSerialPort.h"

namespace downsight::test {

// Frames the tool sends.
Bytes Ack();
Bytes Reject();
// A data reply: 0x37, code, 0, count = payload + 1, payload, checksum.
Bytes DataReply(const Bytes& payload, uint8_t code = 0x00);
// A block frame: 0x37, four header bytes, 8192 data bytes, checksum.
Bytes BlockFrame(const Bytes& block, bool goodChecksum = true);
Bytes Concat(std::initializer_list<Bytes> parts);
Bytes Hex(const char* text);

}  // namespace downsight::test
