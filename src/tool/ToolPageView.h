#pragma once
// What the two Tool pages show after a tool read, and what the user typed there converted into
// the settings record and the battery total. All texts are 8-bit (Latin-1), as the tool keeps
// them; numbers use the decimal separator given.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "tool/ToolIdentification.h"
#include "tool/ToolRecords.h"

namespace downsight {

// Shown in the identity edits when the tool did not answer the identity request.
extern const char* const kUnknownIdentityText;
// The caption of the serial-number buttons when the tool holds no information, and when its
// information could not be read.
extern const char* const kSerialNoneCaption;
extern const char* const kSerialUnreadCaption;
extern const char* const kSerialCaptionPrefix;
// The message of a save whose texts are missing or not numbers.
extern const char* const kAllBoxesMessage;

constexpr int kSensorTypeItemCount = 5;  // ComboBoxSensorType
constexpr int kSensorUnitItemCount = 3;  // ComboBoxSensorUnits
constexpr int kNoSelection = -1;
// The spin edits' value after the controls are emptied for a read.
constexpr int kSpinEditClearedValue = 1;

// Number texts as typed: blanks around the number are allowed. A decimal integer must fit 32
// bits; a hexadecimal number has at most eight significant digits; a decimal number takes the
// given separator, an optional exponent, and must be finite.
std::optional<int32_t> ParseIntegerText(const std::string& text);
std::optional<uint32_t> ParseHexText(const std::string& text);
std::optional<double> ParseDecimalText(const std::string& text, char decimalSeparator);

// "0x" and two upper-case hexadecimal digits of the device type, or the unknown text.
std::string DeviceIdText(bool identityAnswered, uint32_t deviceType);

// The comments as the memo shows them: line breaks (CR LF, or a lone CR or LF) become "\n", other
// control characters except the tab are dropped, as the memo handles typed bytes.
std::string CommentsForDisplay(const std::string& stored);
// The memo's text as the tool stores it: each "\n" becomes CR LF.
std::string CommentsForStorage(const std::string& memoText);

struct ViewFormat {
  char decimalSeparator = '.';
  std::string today;  // the date in the user's short format, for a tool without information
};

// The controls of both Tool pages after one read, step by step as the read fills them.
struct ToolPageView {
  std::string firmware;                         // EditFirmwareVersion
  std::string devId, memId, subId, sensorType;  // EditDevID, EditMemID, EditSubID, EditSensorType
  int sectorMaximum = 0;                        // of SpinEditReadSector
  std::array<std::string, kInfoFieldCount> infoFields;  // EditSN .. EditFrequency, field order
  std::string comments;                                 // MemoUserComments
  std::string serialCaption;                            // the three serial-number buttons
  std::string serialNumber;  // EditSN at the end of the read, "" when the record was not read

  // The settings record; empty texts when it was not read.
  std::string transmitInterval, atmospheric, wakeUpPeriod;
  // XBee915 / LoRa900 fields; the spin edits and combo boxes keep their cleared values otherwise.
  int preambleId = kSpinEditClearedValue;
  int xbeePowerLevel = kSpinEditClearedValue;
  int loraPowerIndex = kNoSelection;
  int loraModeIndex = 0;
  // EditXBEENetworkID: unset keeps the radio layout's default text.
  std::optional<std::string> xbeeNetworkId;
  std::string defaultDuration, defaultSampleRate;
  // ZigBee24 and other tools.
  std::string sampleRate, networkId, panId, coordinatorAddress, radioChannel;

  int sensorTypeIndex = kNoSelection;
  int sensorUnitIndex = kNoSelection;
  bool encryptionChecked = false;
  std::optional<std::string> encryptionKey;  // unset keeps the edit's text

  // The restricted page's own texts; the other copies are those of the full page.
  std::string sensorType2;
  bool sensorTypePTEnabled = false;
  bool sensorTypePTChecked = false;
};

ToolPageView MakeToolPageView(const ToolReadResult& read, const ToolIdentity& identity,
                              const TToolSettings& settings, const ViewFormat& format);

// The settings controls as texts and positions.
struct ToolSettingsInput {
  std::string serialNumber;  // EditSN
  int sensorTypeIndex = kNoSelection;
  int sensorUnitIndex = kNoSelection;
  std::string atmospheric, wakeUpPeriod, transmitInterval;
  // XBee915 / LoRa900
  int preambleId = 0;
  std::string xbeeNetworkId;  // hexadecimal
  std::string defaultDuration, defaultSampleRate;
  int loraModeIndex = kNoSelection;
  int loraPowerIndex = kNoSelection;
  int xbeePowerLevel = 0;
  // ZigBee24 and other tools
  std::string sampleRate, networkId, radioChannel;
  bool encryptionChecked = false;
  std::string encryptionKey;
};

// The typed texts of the settings record, in the record's order.
enum class SettingsField {
  None,
  SerialNumber,       // EditSN
  Atmospheric,        // EditAtmospheric
  WakeUpPeriod,       // EditWakeUpPeriod
  TransmitInterval,   // EditTransmitInterval
  XBeeNetworkId,      // EditXBEENetworkID
  DefaultDuration,    // EditDefaultDuration
  DefaultSampleRate,  // EditDefaultSampleRate
  SampleRate,         // EditSampleRate
  NetworkId,          // EditNetworkID
  RadioChannel,       // EditRadioCh
};

struct SettingsConversion {
  bool ok = false;
  // The first text that is not a number of its kind.
  SettingsField failedField = SettingsField::None;
  TToolSettings settings;  // the record to write, also when a text was not a number
};

// Converts the controls in the record's order, starting from the previous record so that the
// members of the other layout keep their values. A text that is not a number ends the conversion
// there: the members converted before it hold their new values, that member and all after it
// their previous ones; the encryption flag and key are taken from their controls all the same.
SettingsConversion ConvertToolSettings(const ToolSettingsInput& input, uint32_t deviceType,
                                       const TToolSettings& previous, char decimalSeparator);

// The battery total in ampere-hours, in single precision; unset when the text is not a number
// or outside 0..655.35, the range the record holds.
std::optional<float> ParseBatteryTotal(const std::string& text, char decimalSeparator);
// The message for such a text.
std::string BatteryTotalMessage(char decimalSeparator);

// The message for an information text longer than its field, naming the field by its caption.
std::string InfoFieldTooLongMessage(const std::string& caption);

}  // namespace downsight
