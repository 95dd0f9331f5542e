// The virtual tool's memory image file, so a tool can be kept between runs of the program.
//
// Layout (little-endian):
//   8 bytes   "DSTOOLIM"
//   u32       format version, 1
//   u32       sector count (must match the tool's memory id on load)
//   1024      EEPROM: chunk (a, b) at (a × 4 + b) × 64
//   64        battery record as the battery read sends it
//   5, 28, 16 radio modules as their radio-configuration replies (LoRa, XBee, ZigBee)
//   232       packed coefficient set of the coefficient command
//   rest      flash: sector × 256 + block blocks of 8192 bytes each
// The identity (device type, memory id, sensor type, firmware text) is the program's
// configuration, not part of the image.
#include <cstring>
#include <fstream>

#include "VirtualTool.h"

namespace downsight::sim {

namespace {

constexpr char kImageMagic[8] = {'D', 'S', 'T', 'O', 'O', 'L', 'I', 'M'};
constexpr uint32_t kImageVersion = 1;

void PutU32(std::ostream& out, uint32_t v) {
  const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
  out.write(b, sizeof b);
}

bool GetU32(std::istream& in, uint32_t* v) {
  unsigned char b[4];
  if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return false;
  *v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return true;
}

void PutBytes(std::ostream& out, const uint8_t* data, size_t n) {
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
}

bool GetBytes(std::istream& in, uint8_t* data, size_t n) {
  return static_cast<bool>(in.read(reinterpret_cast<char*>(data), static_cast<std::streamsize>(n)));
}

}  // namespace

bool VirtualTool::SaveImage(const std::string& path, std::string* error) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    *error = "cannot write " + path;
    return false;
  }
  out.write(kImageMagic, sizeof kImageMagic);
  PutU32(out, kImageVersion);
  PutU32(out, static_cast<uint32_t>(flash_.sectorCount));
  for (const Record64& chunk : eeprom_) PutBytes(out, chunk.data(), chunk.size());
  const Record64 battery = battery_.Encode();
  PutBytes(out, battery.data(), battery.size());
  for (uint8_t type : {kDeviceLoRa900, kDeviceXBee915, kDeviceZigBee24}) {
    const Bytes reply = radio_.ReplyData(type);
    PutBytes(out, reply.data(), reply.size());
  }
  PutBytes(out, coeffs_.data(), coeffs_.size());
  PutBytes(out, flash_.bytes.data(), flash_.bytes.size());
  out.flush();
  if (!out) {
    *error = "error while writing " + path;
    return false;
  }
  return true;
}

bool VirtualTool::LoadImage(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  char magic[sizeof kImageMagic];
  uint32_t version = 0;
  uint32_t sectors = 0;
  if (!in.read(magic, sizeof magic) || std::memcmp(magic, kImageMagic, sizeof magic) != 0 ||
      !GetU32(in, &version) || version != kImageVersion || !GetU32(in, &sectors)) {
    *error = path + " is not a tool memory image";
    return false;
  }
  if (sectors != static_cast<uint32_t>(flash_.sectorCount)) {
    *error = path + " holds " + std::to_string(sectors) + " sectors, the tool has " +
             std::to_string(flash_.sectorCount);
    return false;
  }
  // Read into copies first so a short file leaves the tool as it was.
  std::array<Record64, kEepromChunkCount> eeprom{};
  Record64 battery{};
  uint8_t lora[kLoraReplyBytes];
  uint8_t xbee[kXBeeReplyBytes];
  uint8_t zigbee[kZigBeeReplyBytes];
  std::array<uint8_t, kCoefficientSetBytes> coeffs{};
  std::vector<uint8_t> flash(flash_.bytes.size());
  bool ok = true;
  for (Record64& chunk : eeprom) ok = ok && GetBytes(in, chunk.data(), chunk.size());
  ok = ok && GetBytes(in, battery.data(), battery.size()) && GetBytes(in, lora, sizeof lora) &&
       GetBytes(in, xbee, sizeof xbee) && GetBytes(in, zigbee, sizeof zigbee) &&
       GetBytes(in, coeffs.data(), coeffs.size()) && GetBytes(in, flash.data(), flash.size());
  if (!ok) {
    *error = path + " is cut short";
    return false;
  }
  eeprom_ = eeprom;
  battery_ = BatteryRecord::Decode(battery.data());
  radio_.DecodeReplies(lora, xbee, zigbee);
  coeffs_ = coeffs;
  flash_.bytes.swap(flash);
  ReadBadBlockTable();
  return true;
}

}  // namespace downsight::sim
