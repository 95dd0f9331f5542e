/*
 * Fills the Tool pages from a finished tool read and turns what the user typed there back into a
 * settings record. MakeToolPageView goes from the read result to texts and item positions, while
 * ConvertToolSettings goes the other way through the three Parse functions, which answer unset
 * instead of throwing. Both directions ask UsesXBeeLayout which radio fields apply, so a record
 * shown with one layout is also converted with it for the same device type. The functions share no
 * state; a conversion gets the earlier record from its caller.
 */
#include "tool/ToolPageView.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace downsight {

// A const at namespace scope is private to its file unless declared extern first, so these
// definitions depend on the header's extern declarations being included above.
const char* const kUnknownIdentityText = "unknown";
const char* const kSerialNoneCaption = "Serial: None";
const char* const kSerialUnreadCaption = "Serial: unknown";
const char* const kSerialCaptionPrefix = "Serial: ";
const char* const kAllBoxesMessage = "Error: All boxes must contain values";

namespace {

constexpr const char* kUnknownSensorText = "Unknown";
constexpr const char* kPressureText = "Pressure";
constexpr uint32_t kMemIdLargeMemory = 1;
constexpr int kQuarterHoursPerHour = 4;
constexpr int kMaxHexDigits = 8;

// Default texts of a tool that holds no information.
constexpr const char* kDefaultBlank = " ";
constexpr const char* kDefaultLargeCapacity = "1,000,000";
constexpr const char* kDefaultCapacity = "500,000";
constexpr const char* kDefaultHousing = "Inconel 718 ";
constexpr const char* kDefaultTransducer = "Hastalloy C";
constexpr const char* kDefaultComments = "Enter user information here: ";

// The values are indexes into infoFields and must follow the order of the fields in the tool's
// page, since ToolRecords places field i at kInfoFieldOffset + kInfoFieldSize * i.
enum InfoField {
  kFieldSerial,
  kFieldPressureRating,
  kFieldTemperatureRating,
  kFieldMemoryCapacity,
  kFieldHousing,
  kFieldTransducer,
  kFieldMaxCalPressure,
  kFieldMaxCalTemperature,
  kFieldCalibrationDate,
  kFieldFrequencyBand,
};

// Plain comparison needs no C locale and is well defined for Latin-1 bytes, which isdigit is not
// when char is signed.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Gives -1 for anything else, so a text typed with a "0x" prefix is rejected at the x.
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
  return text;
}

// A combo box index that follows a code counted from 1, limited to the last item.
int ItemIndexOfCode(int64_t code, int itemCount) {
  // With 5 items, code 3 gives index 2, code 9 is held at 4, and code 0 gives -1, which becomes
  // kNoSelection. The 64-bit type keeps code - 1 negative for a zero that came from an unsigned
  // member.
  const int64_t index = std::min<int64_t>(itemCount - 1, code - 1);
  return index < 0 ? kNoSelection : static_cast<int>(index);
}

}  // namespace

std::optional<int32_t> ParseIntegerText(const std::string& text) {
  const std::string t = TrimText(text);
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  // Catches both a blank text and a lone sign.
  if (i == t.size()) return std::nullopt;
  // One above the largest int32_t, so that the digits of -2147483648 get through the loop; the
  // same digits without the minus are turned away after the sign is applied.
  constexpr int64_t kLimit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
  int64_t value = 0;
  for (; i < t.size(); ++i) {
    if (!IsDigit(t[i])) return std::nullopt;
    value = value * 10 + (t[i] - '0');
    // Testing after every digit keeps the 64-bit value from overflowing, however many digits were
    // typed.
    if (value > kLimit) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::optional<uint32_t> ParseHexText(const std::string& text) {
  const std::string t = TrimText(text);
  if (t.empty()) return std::nullopt;
  uint64_t value = 0;
  int significant = 0;
  for (char c : t) {
    const int digit = HexValue(c);
    if (digit < 0) return std::nullopt;
    // Leading zeros are not counted: "0000000012" is accepted, "123456789" is not.
    if (value != 0 || digit != 0) ++significant;
    if (significant > kMaxHexDigits) return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  return static_cast<uint32_t>(value);
}

std::optional<double> ParseDecimalText(const std::string& text, char decimalSeparator) {
  const std::string t = TrimText(text);
  // Checked here character by character, then read without regard to the C library's locale.
  std::string plain;
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    // A leading plus is dropped because std::from_chars does not accept one; it does accept a plus
    // in the exponent, which is therefore copied below.
    if (t[i] == '-') plain.push_back('-');
    ++i;
  }
  int mantissaDigits = 0;
  for (; i < t.size() && IsDigit(t[i]); ++i, ++mantissaDigits) plain.push_back(t[i]);
  // With a comma as separator, "12,5" becomes "12.5" for from_chars, and a typed "12.5" stops here
  // and fails as leftover text.
  if (i < t.size() && t[i] == decimalSeparator) {
    plain.push_back('.');
    for (++i; i < t.size() && IsDigit(t[i]); ++i, ++mantissaDigits) plain.push_back(t[i]);
  }
  // Digits on either side of the separator are enough: ".5" and "5." pass, "." does not.
  if (mantissaDigits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    plain.push_back('e');
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) plain.push_back(t[i++]);
    int exponentDigits = 0;
    for (; i < t.size() && IsDigit(t[i]); ++i, ++exponentDigits) plain.push_back(t[i]);
    if (exponentDigits == 0) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  double value = 0;
  const char* end = plain.data() + plain.size();
  const auto result = std::from_chars(plain.data(), end, value);
  // The syntax is already checked, so this mainly stops values a double cannot hold, such as
  // 1e999.
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string DeviceIdText(bool identityAnswered, uint32_t deviceType) {
  return identityAnswered ? "0x" + Hex2(deviceType) : kUnknownIdentityText;
}

std::string CommentsForDisplay(const std::string& stored) {
  std::string text;
  for (size_t i = 0; i < stored.size(); ++i) {
    const char c = stored[i];
    if (c == '\r') {
      text.push_back('\n');
      // Skips the LF of a CR LF pair, which would otherwise give a second line break.
      if (i + 1 < stored.size() && stored[i + 1] == '\n') ++i;
    } else if (c == '\n' || c == '\t' || static_cast<unsigned char>(c) >= ' ') {
      // The unsigned comparison keeps Latin-1 letters from 0x80 up, which are negative where char
      // is signed.
      text.push_back(c);
    }
  }
  return text;
}

std::string CommentsForStorage(const std::string& memoText) {
  std::string text;
  for (char c : memoText) {
    // Each line break takes two bytes of the kCommentMaxBytes that CommentPages keeps.
    if (c == '\n') text.push_back('\r');
    text.push_back(c);
  }
  return text;
}

// The identity's SectorCount, SubID and DeviceType are used even when the tool did not answer, so
// the caller must pass usable values in every case. The settings are looked at only when
// settingsDecoded is set.
ToolPageView MakeToolPageView(const ToolReadResult& read, const ToolIdentity& identity,
                              const TToolSettings& settings, const ViewFormat& format) {
  ToolPageView v;
  v.firmware = read.firmware;
  if (read.identityAnswered) {
    v.devId = Hex2(identity.DeviceType);
    v.memId = Hex2(identity.MemID);
    v.subId = Hex2(identity.SubID);
    v.sensorType = SensorTypeText(identity.SubID);
  } else {
    v.devId = v.memId = v.subId = kUnknownIdentityText;
    v.sensorType = kUnknownSensorText;
  }
  v.sectorMaximum = identity.SectorCount - 1;

  if (read.presence == kNoToolInformation) {
    auto& f = v.infoFields;
    // A single blank trims to nothing, so BuildToolInfoPage refuses these fields if they come back
    // unchanged. The same holds for the serial field, which is left empty here.
    f[kFieldPressureRating] = f[kFieldTemperatureRating] = kDefaultBlank;
    f[kFieldMaxCalPressure] = f[kFieldMaxCalTemperature] = kDefaultBlank;
    f[kFieldMemoryCapacity] =
        identity.MemID == kMemIdLargeMemory ? kDefaultLargeCapacity : kDefaultCapacity;
    f[kFieldHousing] = kDefaultHousing;
    f[kFieldTransducer] = kDefaultTransducer;
    f[kFieldCalibrationDate] = format.today;
    f[kFieldFrequencyBand] = FrequencyBandText(identity.DeviceType);
    v.comments = kDefaultComments;
    v.serialCaption = kSerialNoneCaption;
  } else if (read.infoBlockAnswered) {
    v.infoFields = read.infoFields;
    v.comments = CommentsForDisplay(read.comments);
    v.serialCaption = kSerialCaptionPrefix + read.infoFields[kFieldSerial];
  } else {
    // The block did not come: its edits stay empty rather than show the buffer's leftovers.
    v.serialCaption = kSerialUnreadCaption;
  }

  if (read.settingsDecoded) {
    const TToolSettings& s = settings;
    // Taken from the read result because DecodeToolSettings returns the serial number and does not
    // store it in the settings.
    v.serialNumber = std::to_string(read.serialNumber);
    v.transmitInterval = std::to_string(s.TransmitInterval);
    v.atmospheric = AtmosphericText(s.AtmosphericPressure, format.decimalSeparator);
    v.wakeUpPeriod = std::to_string(s.WakeUpPeriod);
    // Only the members of the tool's own layout are shown; those of the other one were not decoded
    // and may be left from an earlier tool.
    if (UsesXBeeLayout(identity.DeviceType)) {
      v.preambleId = s.PreambleId;
      v.xbeeNetworkId = Hex4(s.XBeeNetworkId);
      if (identity.DeviceType == kDeviceLoRa900) {
        v.loraPowerIndex = LoraPowerToIndex(s.PowerLevel);
        v.loraModeIndex = LoraModeToIndex(s.LoraModeCode);
      } else {
        v.xbeePowerLevel = s.PowerLevel;
      }
      // The record counts quarter hours and the division drops a part of an hour: 10 is shown as
      // 2.
      v.defaultDuration = std::to_string(s.DefaultDuration / kQuarterHoursPerHour);
      v.defaultSampleRate = std::to_string(s.DefaultSampleRate);
    } else {
      v.sampleRate = std::to_string(s.SampleRate);
      v.networkId = std::to_string(s.NetworkId);
      v.panId = std::to_string(s.PanId);
      v.coordinatorAddress = std::to_string(s.CoordinatorAddress);
      v.radioChannel = std::to_string(s.RadioChannel);
    }
    v.sensorUnitIndex = ItemIndexOfCode(s.SensorUnit, kSensorUnitItemCount);
    // With any other flag value the key stays unset, which leaves the edit's text alone.
    if (s.EncryptionEnabled == 1) {
      v.encryptionChecked = true;
      v.encryptionKey = EncryptionKeyText(s.EncryptionKey);
    }
  } else {
    // Not the layout's default: the tool's value is not known.
    v.xbeeNetworkId = std::string();
  }
  // The sensor type follows the identity, not the record.
  v.sensorTypeIndex = ItemIndexOfCode(identity.SubID, kSensorTypeItemCount);

  const bool pressure =
      identity.SubID == kSensorPressure || identity.SubID == kSensorPressureTemperature;
  // Both pressure kinds read "Pressure" on the restricted page; the check box below tells them
  // apart.
  v.sensorType2 = pressure ? kPressureText : v.sensorType;
  v.sensorTypePTEnabled = pressure;
  v.sensorTypePTChecked = identity.SubID == kSensorPressureTemperature;
  return v;
}

SettingsConversion ConvertToolSettings(const ToolSettingsInput& in, uint32_t deviceType,
                                       const TToolSettings& previous, char decimalSeparator) {
  SettingsConversion c;
  TToolSettings s = previous;
  // Converts in the record's order and stops at the first text that is not a number of its kind:
  // that member and all after it keep their previous values.
  const SettingsField failed = [&]() {
    const auto serial = ParseIntegerText(in.serialNumber);
    if (!serial) return SettingsField::SerialNumber;
    s.SerialNumber = static_cast<uint16_t>(*serial);
    // The reverse of ItemIndexOfCode: index 0 is code 1, and kNoSelection becomes code 0.
    s.SensorType = static_cast<uint8_t>(in.sensorTypeIndex + 1);
    s.SensorUnit = static_cast<uint8_t>(in.sensorUnitIndex + 1);
    s.Reserved = 0;
    s.Reserved1 = 0;
    s.Reserved2 = 0;
    const auto atmospheric = ParseDecimalText(in.atmospheric, decimalSeparator);
    // A number such as 1e39 is finite as a double but not in the single precision the record
    // holds.
    if (!atmospheric || !std::isfinite(static_cast<float>(*atmospheric)))
      return SettingsField::Atmospheric;
    s.AtmosphericPressure = static_cast<float>(*atmospheric);
    // Stays zero except for LoRa900, whose branch below sets the code once all its texts are
    // converted.
    s.LoraModeCode = 0;
    const auto wakeUp = ParseIntegerText(in.wakeUpPeriod);
    if (!wakeUp) return SettingsField::WakeUpPeriod;
    s.WakeUpPeriod = *wakeUp;
    const auto transmit = ParseIntegerText(in.transmitInterval);
    if (!transmit) return SettingsField::TransmitInterval;
    s.TransmitInterval = static_cast<uint16_t>(*transmit);

    if (UsesXBeeLayout(deviceType)) {
      s.PreambleId = static_cast<uint8_t>(in.preambleId);
      const auto network = ParseHexText(in.xbeeNetworkId);
      if (!network) return SettingsField::XBeeNetworkId;
      s.XBeeNetworkId = static_cast<uint16_t>(*network);
      const auto duration = ParseDecimalText(in.defaultDuration, decimalSeparator);
      if (!duration) return SettingsField::DefaultDuration;
      // Typed in hours, kept in quarter hours: 2.5 becomes 10.
      s.DefaultDuration = DefaultDurationQuarterHours(*duration);
      const auto rate = ParseDecimalText(in.defaultSampleRate, decimalSeparator);
      if (!rate) return SettingsField::DefaultSampleRate;
      s.DefaultSampleRate = DefaultSampleRateSeconds(*rate);
      if (deviceType == kDeviceLoRa900) {
        s.LoraModeCode = IndexToLoraMode(in.loraModeIndex);
        s.PowerLevel = static_cast<uint8_t>(IndexToLoraPower(in.loraPowerIndex));
      } else {
        s.PowerLevel = static_cast<uint8_t>(in.xbeePowerLevel);
      }
    } else {
      const auto sampleRate = ParseIntegerText(in.sampleRate);
      if (!sampleRate) return SettingsField::SampleRate;
      s.SampleRate = static_cast<uint16_t>(*sampleRate);
      const auto network = ParseIntegerText(in.networkId);
      if (!network) return SettingsField::NetworkId;
      s.NetworkId = static_cast<uint16_t>(*network);
      // These two are fixed values and not read from the page, although the page shows what the
      // tool holds.
      s.PanId = kZigBeePanId;
      s.CoordinatorAddress = 0;
      const auto channel = ParseIntegerText(in.radioChannel);
      if (!channel) return SettingsField::RadioChannel;
      s.RadioChannel = static_cast<uint8_t>(*channel);
    }
    return SettingsField::None;
  }();
  // The encryption flag and key come from their controls in every case.
  s.EncryptionEnabled = in.encryptionChecked ? 1 : 0;
  s.EncryptionKey = EncryptionKeyBytes(in.encryptionKey);
  c.ok = failed == SettingsField::None;
  c.failedField = failed;
  c.settings = s;
  return c;
}

std::optional<float> ParseBatteryTotal(const std::string& text, char decimalSeparator) {
  const auto value = ParseDecimalText(text, decimalSeparator);
  // Compared in double precision, before narrowing could round a value just above the limit into
  // the range.
  if (!value || *value < 0 || *value > kMaxBatteryTotal) return std::nullopt;
  return static_cast<float>(*value);
}

// The limit is printed from the constant that ParseBatteryTotal tests. It is rounded to whole
// hundredths because the product can fall just below the integer, and truncation would then print
// one hundredth less.
std::string BatteryTotalMessage(char decimalSeparator) {
  return "Error: The battery total must be a number from 0 to " +
         HundredthsText(static_cast<uint16_t>(std::lround(kMaxBatteryTotal * 100)),
                        decimalSeparator) +
         " Ahr; nothing was sent to the tool.";
}

// Names the same kInfoFieldSize that BuildToolInfoPage applies to the trimmed text.
std::string InfoFieldTooLongMessage(const std::string& caption) {
  return "Error: The text of \"" + caption + "\" is longer than " + std::to_string(kInfoFieldSize) +
         " characters; nothing was written to the tool.";
}

}  // namespace downsight
