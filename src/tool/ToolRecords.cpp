/*
 * Converts between the raw bytes a tool stores or sends and the typed values and texts the program
 * works with. Pages and records are built in caller-supplied or returned arrays, and raw pointers
 * are read at fixed offsets without a length check, so the caller must supply enough bytes. The
 * settings encoder and decoder share one offset table and choose the same layout by device type,
 * which keeps them in step. Small little-endian helpers underlie the numeric members, and nothing
 * here talks to the tool or keeps state between calls.
 */
#include "tool/ToolRecords.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "units/NumberText.h"

namespace downsight {

bool IsKnownDeviceType(uint32_t deviceType) {
  return deviceType == kDeviceZigBee24 || deviceType == kDeviceXBee915 ||
         deviceType == kDeviceLoRa900;
}

int SectorCountForMemId(uint32_t memId) {
  if (memId == 1) return 4;
  if (memId == 4) return 16;
  return 2;
}

std::string SensorTypeText(uint32_t subId) {
  // Indexed directly by the sensor code, so the bound 6 in the test below must grow together with
  // this list.
  static const char* const kTexts[] = {"N/A", "Pressure", "RTD", "Flow", "P+T", "P Quartz"};
  return subId < 6 ? kTexts[subId] : "Unknown";
}

std::string FrequencyBandText(uint32_t deviceType) {
  switch (deviceType) {
    case kDeviceLoRa900:
      return "900MHz LoRa";
    case kDeviceXBee915:
      return "915MHz";
    case kDeviceZigBee24:
      return "2.4GHz";
    default:
      return "";
  }
}

namespace {

// `digits` is a minimum width: shorter values are padded with zeros, but longer ones are not cut,
// so callers pass values that already fit. The buffer holds the 16 digits of the largest 64-bit
// value.
std::string HexDigits(uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

uint16_t U16(const uint8_t* b) {
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
uint16_t U16(const uint8_t* d, int at) {
  return U16(d + at);
}
uint8_t U8(const uint8_t* d, int at) {
  return d[at];
}

void PutU16(uint8_t* out, uint16_t v) {
  out[0] = static_cast<uint8_t>(v & 0xFF);
  out[1] = static_cast<uint8_t>(v >> 8);
}

// Works on the bit pattern and not on the number, so a NaN or infinity is stored as it is, and the
// byte order does not depend on the host. F32 is the inverse.
void PutF32(uint8_t* out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(bits >> (8 * k));
}

float F32(const uint8_t* d, int at) {
  uint32_t bits = 0;
  for (int k = 0; k < 4; ++k) bits |= static_cast<uint32_t>(d[at + k]) << (8 * k);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

// Byte k is the low eight bits of the value divided by 256^k, truncated toward zero.
void PutWakeUp(uint8_t* out, int32_t v) {
  // Needs 64 bits: the step after the last byte multiplies it to 256^4, which a 32-bit integer
  // can't hold. For example, 86400 is stored as 80 51 01 00 in hexadecimal.
  int64_t divisor = 1;
  for (int k = 0; k < 4; ++k, divisor *= 256) out[k] = static_cast<uint8_t>((v / divisor) & 0xFF);
}

int32_t I32(const uint8_t* d, int at) {
  uint32_t bits = 0;
  for (int k = 0; k < 4; ++k) bits |= static_cast<uint32_t>(d[at + k]) << (8 * k);
  return static_cast<int32_t>(bits);
}

// `otherIsDisabled` decides what a byte other than 0 and 1 means: the XBee915 read-out shows it as
// "disabled", the ZigBee24 ones as an empty text.
std::string EnabledText(uint8_t b, bool otherIsDisabled) {
  if (b == 1) return "enabled";
  if (b == 0 || otherIsDisabled) return "disabled";
  return "";
}

}  // namespace

std::string Hex2(uint32_t value) {
  // The mask keeps the result at two digits, as HexDigits would print 0x1AB with three; here it
  // gives "AB".
  return HexDigits(value & 0xFF, 2);
}

// External linkage comes from the header's extern declaration; a namespace-scope const is
// otherwise private to its file. True at indexes 3 to 5: memory capacity, housing and transducer.
const bool kInfoFieldStores0xFF[kInfoFieldCount] = {false, false, false, true,  true,
                                                    true,  false, false, false, false};

std::string TrimText(const std::string& text) {
  size_t begin = 0, end = text.size();
  // The cast matters where char is signed: Latin-1 letters from 0x80 up would be negative there
  // and be trimmed as blanks.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Checks all ten fields before touching `page`, so a refused input leaves the caller's page
// unchanged and `failedField` names the first offender. A text of exactly 20 bytes is accepted and
// stored without a terminator.
InfoPageResult BuildToolInfoPage(const std::array<std::string, kInfoFieldCount>& fields,
                                 std::array<uint8_t, kPageSize>& page) {
  InfoPageResult result;
  std::array<std::string, kInfoFieldCount> trimmed;
  for (int i = 0; i < kInfoFieldCount; ++i) {
    trimmed[i] = TrimText(fields[i]);
    if (trimmed[i].empty() || trimmed[i].size() > static_cast<size_t>(kInfoFieldSize)) {
      result.failedField = i;
      result.tooLong = !trimmed[i].empty();
      return result;
    }
  }
  page.fill(0);
  for (int i = 0; i < kInfoFieldCount; ++i) {
    uint8_t* field = page.data() + kInfoFieldOffset + kInfoFieldSize * i;
    for (size_t j = 0; j < trimmed[i].size(); ++j) {
      const uint8_t c = static_cast<uint8_t>(trimmed[i][j]);
      // The skipped byte still takes up its position, so the following characters don't move.
      // DecodeInfoField drops the zero again: "A", 0xFF, "B" in the serial number reads back as
      // "AB".
      if (c == 0xFF && !kInfoFieldStores0xFF[i]) continue;  // the zero stays in its place
      field[j] = c;
    }
  }
  result.ok = true;
  return result;
}

// Zeros are dropped wherever they stand, not just at the end, and 0xFF bytes are kept, so a field
// filled with 0xFF gives 20 such characters. `blockData` must start at page 0 of the block.
std::string DecodeInfoField(const uint8_t* blockData, int field) {
  std::string text;
  const int at = kInfoFieldOffset + kInfoFieldSize * field;
  for (int j = 0; j < kInfoFieldSize; ++j) {
    const uint8_t c = U8(blockData, at + j);
    if (c != 0) text.push_back(static_cast<char>(c));
  }
  return text;
}

// Needs 8192 readable bytes from the start of the block when no 0xFF ends the text sooner. Zero
// bytes are kept, unlike in DecodeInfoField.
std::string DecodeComments(const uint8_t* blockData) {
  std::string text;
  for (int j = 0; j < kCommentMaxBytes; ++j) {
    const uint8_t c = U8(blockData, kCommentOffset + j);
    if (c == 0xFF) break;
    text.push_back(static_cast<char>(c));
  }
  return text;
}

// Text beyond 6144 bytes is cut off, and an empty text gives no pages. With 600 bytes, page 4 is
// full and page 5 holds 88 bytes followed by 424 of 0xFF. A length that is a multiple of 512
// leaves no 0xFF in the pages returned, so DecodeComments then stops only at what the next page
// holds, or at its limit.
std::vector<std::pair<int, std::array<uint8_t, kPageSize>>> CommentPages(const std::string& text) {
  std::vector<std::pair<int, std::array<uint8_t, kPageSize>>> pages;
  const size_t n = std::min(text.size(), static_cast<size_t>(kCommentMaxBytes));
  for (int p = kCommentFirstPage; static_cast<size_t>(p - kCommentFirstPage) * kPageSize < n; ++p) {
    std::array<uint8_t, kPageSize> page;
    page.fill(0xFF);
    const size_t base = static_cast<size_t>(p - kCommentFirstPage) * kPageSize;
    for (size_t j = 0; j < page.size() && base + j < n; ++j)
      page[j] = static_cast<uint8_t>(text[base + j]);
    pages.emplace_back(p, page);
  }
  return pages;
}

// An unknown device type gives false and is therefore encoded and decoded with the ZigBee24
// layout.
bool UsesXBeeLayout(uint32_t deviceType) {
  return deviceType == kDeviceXBee915 || deviceType == kDeviceLoRa900;
}

std::array<uint8_t, kSettingsRecordSize> EncodeToolSettings(const TToolSettings& s,
                                                            uint32_t deviceType) {
  namespace at = settings_offset;
  std::array<uint8_t, kSettingsRecordSize> r;
  // Must come before the members are placed: bytes that no member covers keep this value.
  r.fill(0xFF);
  PutU16(&r[at::kSerialNumber], s.SerialNumber);
  r[at::kSensorType] = s.SensorType;
  r[at::kSensorUnit] = s.SensorUnit;
  r[at::kReserved] = s.Reserved;
  PutF32(&r[at::kReserved1], s.Reserved1);
  PutF32(&r[at::kReserved2], s.Reserved2);
  PutF32(&r[at::kAtmospheric], s.AtmosphericPressure);
  PutU16(&r[at::kLoraModeCode], s.LoraModeCode);
  if (UsesXBeeLayout(deviceType)) {
    PutWakeUp(&r[at::xbee::kWakeUpPeriod], s.WakeUpPeriod);
    PutU16(&r[at::xbee::kTransmitInterval], s.TransmitInterval);
    r[at::xbee::kPreambleId] = s.PreambleId;
    PutU16(&r[at::xbee::kNetworkId], s.XBeeNetworkId);
    r[at::xbee::kPowerLevel] = s.PowerLevel;
    PutU16(&r[at::xbee::kDefaultDuration], s.DefaultDuration);
    // The member has 16 bits but the record only one byte. Values from DefaultSampleRateSeconds
    // are at most 60 and fit.
    r[at::xbee::kDefaultSampleRate] = static_cast<uint8_t>(s.DefaultSampleRate & 0xFF);
    r[at::xbee::kZeroBytes] = 0;
    r[at::xbee::kZeroBytes + 1] = 0;
  } else {
    PutU16(&r[at::zigbee::kSampleRate], s.SampleRate);
    PutWakeUp(&r[at::zigbee::kWakeUpPeriod], s.WakeUpPeriod);
    PutU16(&r[at::zigbee::kTransmitInterval], s.TransmitInterval);
    PutU16(&r[at::zigbee::kNetworkId], s.NetworkId);
    PutU16(&r[at::zigbee::kPanId], s.PanId);
    PutU16(&r[at::zigbee::kCoordinatorAddress], s.CoordinatorAddress);
    r[at::zigbee::kRadioChannel] = s.RadioChannel;
  }
  r[at::kEncryptionEnabled] = s.EncryptionEnabled;
  std::copy(s.EncryptionKey.begin(), s.EncryptionKey.end(), r.begin() + at::kEncryptionKey);
  return r;
}

// As the serial number is only returned, `s` keeps its old one; a caller that encodes `s` later
// writes that old number unless it stores the result first.
uint16_t DecodeToolSettings(const uint8_t* d, uint32_t deviceType, TToolSettings& s) {
  namespace at = settings_offset;
  s.SensorType = U8(d, at::kSensorType);
  s.SensorUnit = U8(d, at::kSensorUnit);
  s.Reserved = U8(d, at::kReserved);
  s.Reserved1 = F32(d, at::kReserved1);
  s.Reserved2 = F32(d, at::kReserved2);
  s.AtmosphericPressure = F32(d, at::kAtmospheric);
  s.LoraModeCode = U16(d, at::kLoraModeCode);
  if (UsesXBeeLayout(deviceType)) {
    s.WakeUpPeriod = I32(d, at::xbee::kWakeUpPeriod);
    s.TransmitInterval = U16(d, at::xbee::kTransmitInterval);
    s.PreambleId = U8(d, at::xbee::kPreambleId);
    s.XBeeNetworkId = U16(d, at::xbee::kNetworkId);
    s.PowerLevel = U8(d, at::xbee::kPowerLevel);
    s.DefaultDuration = U16(d, at::xbee::kDefaultDuration);
    s.DefaultSampleRate = U8(d, at::xbee::kDefaultSampleRate);
  } else {
    s.SampleRate = U16(d, at::zigbee::kSampleRate);
    s.WakeUpPeriod = I32(d, at::zigbee::kWakeUpPeriod);
    s.TransmitInterval = U16(d, at::zigbee::kTransmitInterval);
    s.NetworkId = U16(d, at::zigbee::kNetworkId);
    s.PanId = U16(d, at::zigbee::kPanId);
    s.CoordinatorAddress = U16(d, at::zigbee::kCoordinatorAddress);
    s.RadioChannel = U8(d, at::zigbee::kRadioChannel);
  }
  s.EncryptionEnabled = U8(d, at::kEncryptionEnabled);
  for (size_t k = 0; k < s.EncryptionKey.size(); ++k)
    s.EncryptionKey[k] = U8(d, at::kEncryptionKey + static_cast<int>(k));
  return U16(d, at::kSerialNumber);
}

uint16_t DefaultDurationQuarterHours(double hours) {
  // std::clamp passes NaN through, and converting NaN to an integer is undefined, so it is
  // replaced first. The upper limit gives 2880 * 4 = 11520, well within 16 bits; 1.3 hours gives
  // 5.2, cut to 5 quarters.
  if (std::isnan(hours)) hours = 1;
  return static_cast<uint16_t>(4.0 * std::clamp(hours, 1.0, 2880.0));
}

uint16_t DefaultSampleRateSeconds(double seconds) {
  if (std::isnan(seconds)) seconds = 1;
  return static_cast<uint16_t>(std::clamp(seconds, 1.0, 60.0));
}

std::array<uint8_t, 16> EncryptionKeyBytes(const std::string& key) {
  std::array<uint8_t, 16> bytes{};
  for (size_t k = 0; k < 16 && k < key.size(); ++k) bytes[k] = static_cast<uint8_t>(key[k]);
  return bytes;
}

std::string EncryptionKeyText(const std::array<uint8_t, 16>& key) {
  std::string text;
  for (uint8_t c : key)
    if (c != 0) text.push_back(static_cast<char>(c));
  return text;
}

std::string AtmosphericText(float psi, char decimalSeparator) {
  const double v = psi;
  if (!std::isfinite(v)) return "NAN";
  std::string text;
  // From 999.5 on, rounding to three digits reaches 1000, which needs the exponent form: 999.5
  // itself becomes "1.00E+03".
  if (std::fabs(v) >= 999.5) {
    // More integer digits than the precision: "1.23E+03".
    text = PointText(v, std::chars_format::scientific, 2);
    for (char& c : text)
      if (c == 'e') c = 'E';
  } else {
    // Rounds twice on purpose of the display format: 12.345 becomes "12.3", is read back as 12.3
    // and shown as "12.30".
    const std::string rounded = PointText(v, std::chars_format::general, 3);
    // Starts as the unrounded value, which stays in use if the text can't be parsed.
    double r = v;
    std::from_chars(rounded.data(), rounded.data() + rounded.size(), r);
    text = PointText(r, std::chars_format::fixed, 2);
  }
  // Done last because std::from_chars above accepts only a point.
  return WithDecimalSeparator(text, decimalSeparator);
}

// Codes other than 3 share index 0, so an unlisted code doesn't survive a round trip: 7 gives
// index 0, which converts to code 1.
uint16_t LoraModeToIndex(uint16_t code) {
  return code == 3 ? 1 : 0;
}
uint16_t IndexToLoraMode(int32_t index) {
  return index == 1 ? 3 : 1;
}
uint16_t LoraPowerToIndex(uint16_t code) {
  switch (code) {
    case 16:
      return 0;
    case 18:
      return 1;
    case 20:
      return 2;
    default:
      return 3;
  }
}
// Any index outside 0..2, a cleared selection of -1 included, gives 22. Likewise code 17 maps to
// index 3 and from there to 22.
uint16_t IndexToLoraPower(int32_t index) {
  switch (index) {
    case 0:
      return 16;
    case 1:
      return 18;
    case 2:
      return 20;
    default:
      return 22;
  }
}

// Reads at fixed positions without looking at the frame's count byte, so RadioReplyComplete should
// have returned true for the same frame first.
std::vector<std::pair<RadioReadout, std::string>> RadioConfigTexts(uint32_t deviceType,
                                                                   const uint8_t* b) {
  using R = RadioReadout;
  std::vector<std::pair<RadioReadout, std::string>> t;
  auto dec = [](uint32_t v) { return std::to_string(v); };
  if (deviceType == kDeviceLoRa900) {
    t = {{R::LoraInfoRadioChannel, dec(b[4])},
         {R::LoraInfoLoraMode, dec(b[5])},
         {R::LoraInfoSyncword, HexDigits(U16(b + 6), 4)},
         {R::LoraInfoPowerLevel, dec(b[8])}};
  } else if (deviceType == kDeviceXBee915) {
    std::string serial;
    // The frame carries the low byte first, so walking down from byte 18 to 11 puts the high
    // digits at the front.
    for (int i = 18; i >= 11; --i) serial += Hex2(b[i]);
    std::string node;
    // At most five characters; a zero byte ends a shorter name.
    for (int i = 20; i <= 24 && b[i] != 0; ++i) node.push_back(static_cast<char>(b[i]));
    const uint32_t typeId = static_cast<uint32_t>(b[28]) | (static_cast<uint32_t>(b[29]) << 8) |
                            (static_cast<uint32_t>(b[30]) << 16) |
                            (static_cast<uint32_t>(b[31]) << 24);
    t = {{R::XBEEPreambleIDRead, Hex2(b[4])},
         {R::XBEENetworkIDRead, HexDigits(U16(b + 5), 4)},
         {R::BroadcastMultiTransmitsRead, Hex2(b[7])},
         {R::XBEEPowerLevelRead, Hex2(b[8])},
         {R::UnicaseRetriesRead, Hex2(b[9])},
         {R::NetworkHopsRead, Hex2(b[10])},
         {R::SerialNumberRead, serial},
         {R::TransmitOptionsRead, Hex2(b[19])},
         {R::NodeIdentifierRead, node},
         {R::SleepModeRead, Hex2(b[25])},
         {R::APIEnabledRead, EnabledText(b[26], true)},
         {R::BaudRateRead, b[27] == 7 ? "115200" : "ERROR:" + Hex2(b[27])},
         {R::DeviceTypeIdentifierRead, HexDigits(typeId, 8)}};
  } else if (deviceType == kDeviceZigBee24) {
    t = {{R::ZigBeeChannel, dec(b[4])},
         {R::PAN_ID, dec(U16(b + 5))},
         {R::SourceAddress, dec(U16(b + 7))},
         {R::CoordinatorEnable, EnabledText(b[9], false)},
         {R::EncryptionEnable, EnabledText(b[10], false)},
         {R::MACMode, dec(b[11])},
         {R::RandomDelay, dec(b[12])},
         {R::SleepMode, dec(b[13])},
         {R::TimebeforeSleep, dec(U16(b + 14))},
         {R::SleepPeriod, dec(U16(b + 16))},
         {R::APIEnable, EnabledText(b[18], false)},
         {R::ZigBeeBaudRate, b[19] == 7 ? "115200" : ""}};
  }
  return t;
}

// Must match the highest byte RadioConfigTexts reads: with data from byte 4, that is byte 8 for
// LoRa900, 31 for XBee915 and 19 for ZigBee24.
int RadioReplyDataBytes(uint32_t deviceType) {
  switch (deviceType) {
    case kDeviceLoRa900:
      return 5;
    case kDeviceXBee915:
      return 28;
    case kDeviceZigBee24:
      return 16;
    default:
      return 0;
  }
}

bool RadioReplyComplete(uint32_t deviceType, const uint8_t* replyFrame) {
  const int needed = RadioReplyDataBytes(deviceType);
  // The added one is the checksum, so an XBee915 reply needs a count of at least 29. Without the
  // first test an unknown type would pass with any count above zero.
  return needed > 0 && replyFrame[3] >= needed + 1;
}

// Integer division and remainder avoid floating-point rounding; the padding turns 5 into "0.05".
std::string HundredthsText(uint16_t value, char decimalSeparator) {
  char text[16];
  std::snprintf(text, sizeof text, "%u%c%02u", value / 100u, decimalSeparator, value % 100u);
  return text;
}

// Reads nine bytes: four 16-bit values in hundredths, then the temperature in whole units.
BatteryTexts DecodeBatteryRecord(const uint8_t* d, char sep) {
  BatteryTexts t;
  t.total = HundredthsText(U16(d, 0), sep);
  t.used = HundredthsText(U16(d, 2), sep);
  t.remaining = HundredthsText(U16(d, 4), sep);
  t.voltage = HundredthsText(U16(d, 6), sep);
  // Signed, so a byte of 0xF6 shows as "-10" and not "246".
  t.temperature = std::to_string(static_cast<int8_t>(U8(d, 8)));
  return t;
}

}  // namespace downsight
