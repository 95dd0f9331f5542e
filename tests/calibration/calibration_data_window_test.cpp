// "Save Dat To Tool", "Get Cal Data" and the load of the tool's calibration data through the main
// window against the virtual tool.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <cmath>
#include <cstring>
#include <optional>

#include "CalibrationFile.h"
#include "CalibrationWindow.h"
#include "DefaultLocale.h"
#include "JobGenerator.h"
#include "SensorModel.h"
#include "ToolFault.h"
#include "ToolFaults.h"
#include "ToolSimJobs.h"

namespace downsight::test {
namespace {

// Command bytes, the second byte of a frame after the start byte 0x37.
constexpr uint8_t kWriteCoefficients = 0x5A;
constexpr uint8_t kErase = 0x04;
constexpr uint8_t kWriteChunk = 0x20;
constexpr uint8_t kReadBlock = 0x40;

// The packed set's head for the standard model: degree 4, flag 1, scale 0.01 and the offsets of
// the first point (temperature count 4625375, pressure count 1999250).
const std::vector<uint8_t> kPackedHead = {0x04, 0x00, 0x01, 0x00, 0x0A, 0xD7, 0x23, 0x3C,
                                          0xDF, 0x93, 0x46, 0x00, 0x04, 0x00, 0x01, 0x00,
                                          0x0A, 0xD7, 0x23, 0x3C, 0x92, 0x81, 0x1E, 0x00};
// The last 8 bytes of a packed set, at offsets 224 to 231.
const std::vector<uint8_t> kPackedTail = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00};

// Reads four bytes, low byte first, as a float; the vector must reach at least to at + 3. The
// highest byte is cast before its shift, since as a promoted int it could run into the sign bit,
// and memcpy carries the bits over without breaking the aliasing rules.
float FloatAt(const std::vector<uint8_t>& bytes, size_t at) {
  const uint32_t bits = bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                        (static_cast<uint32_t>(bytes[at + 3]) << 24);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Erased flash reads as 0xFF. An empty range counts as erased.
bool AllErased(const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes)
    if (b != 0xFF) return false;
  return true;
}

// Saves a given text through the button, with the file dialog answered in advance, and checks that
// the window is ready for use again afterwards.
class CalibrationDataWindow : public CalibrationWindowTest {
 protected:
  // Runs "Save Dat To Tool" on a file of `text` and returns the time of the first EEPROM frame.
  uint64_t SaveText(const std::string& text, const QString& name = QStringLiteral("cal.dat")) {
    const QString path = WriteFile(name, text);
    // The answer has to be queued before the click, because the file dialog asks for it while
    // click() is running.
    prompts.AnswerText(path);
    // Shared with the hook, which keeps its own pointer to it. 0 means that no EEPROM frame has
    // come, and that is also what SaveText returns after a save that does not get that far.
    auto firstEepromUs = std::make_shared<uint64_t>(0);
    tool->onFrame = [firstEepromUs](const sim::ReceivedFrame& f) {
      if (f.bytes.size() > 1 && f.bytes[1] == kWriteCoefficients && *firstEepromUs == 0)
        *firstEepromUs = f.timeUs;
    };
    form->ButtonSaveDat->click();
    tool->onFrame = nullptr;
    // Frame times are in microseconds; the callers compare with NowMs(), so the result is in
    // milliseconds.
    return *firstEepromUs / 1000;
  }
  // Holds after failures as well as successes: a handler that leaves early must still restore the
  // cursor and enable the buttons.
  void ExpectIdle() {
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(form->ButtonSaveDat->isEnabled());
    EXPECT_TRUE(form->ButtonReadCalInfo->isEnabled());
  }
};

// Follows one file through the whole round: the dialog, the log, the block in flash, the two
// packed polynomials, the EEPROM frame and the way back into new.dat.
TEST_F(CalibrationDataWindow, SaveThenLoadGivesBackTheFileByteForByte) {
  Start();
  const std::string text = CalibrationText(6000);
  ASSERT_EQ(text.size(), 6000u);
  SaveText(text);
  const QString fullName = QDir(dir->path()).filePath(QStringLiteral("cal.dat"));

  ASSERT_FALSE(prompts.Shown.empty());
  const PromptRecord& open = prompts.Shown.front();
  EXPECT_EQ(open.Type, PromptType::OpenFile);
  EXPECT_EQ(open.Filter, QStringLiteral("Cal Data files (*.dat);;any files (*.*)"));
  EXPECT_EQ(open.DefaultText, QStringLiteral("test.dat"));
  EXPECT_EQ(open.Directory, form->WorkingDirectory);
  EXPECT_TRUE(Messages().empty());

  // The text takes the twelve pages 0 to 11 of 512 bytes each, and the count in the first line
  // runs down from 11 to 0 with them.
  const QStringList expected = {
      QStringLiteral("Saving ") + fullName + QStringLiteral(" to tool. 11 10 9 8 7 6 5 4 3 2 1 0"),
      QStringLiteral("Saving CFF/CFT files to tool ... ... .  . "),
      QStringLiteral("Done  -  6000 bytes"),
      QStringLiteral("Saving CFF/CFT files to EEPROM ... ..."),
      QStringLiteral("Completed !"),
  };
  EXPECT_EQ(LogLines(), expected);
  EXPECT_EQ(prompts.Beeps, 14);  // pages 0 to 11, 12 and 14
  ExpectIdle();

  // Block bytes 1 to 6000 hold the file, erased bytes up to 6143; the packed temperature set on
  // page 12 and the pressure set on page 14, each followed by 280 erased bytes; pages 13 and 15
  // untouched.
  EXPECT_EQ(BlockBytes(0, 1), std::vector<uint8_t>{0xFF});
  EXPECT_EQ(BlockBytes(1, 6001), std::vector<uint8_t>(text.begin(), text.end()));
  EXPECT_TRUE(AllErased(BlockBytes(6001, 6144)));
  EXPECT_TRUE(AllErased(BlockBytes(6376, 7168)));
  EXPECT_TRUE(AllErased(BlockBytes(7400, 8192)));
  sim::CalibrationFit fit;
  ASSERT_TRUE(sim::FitCalibration(sim::CalibrationPoints(sim::SensorModel::Standard()), &fit));
  // Page 12 starts at 12 × 512 = 6144 and page 14 at 14 × 512 = 7168. The expected polynomials
  // come from the simulator's own fit of the same points.
  const struct {
    int offset;
    const sim::PolynomialSet& set;
  } sets[] = {{6144, fit.temperature}, {7168, fit.pressure}};
  for (const auto& s : sets) {
    // A packed set is 232 bytes long: a head of 24, fifty floats of 4 bytes and a tail of 8.
    const std::vector<uint8_t> packed = BlockBytes(s.offset, s.offset + 232);
    EXPECT_EQ(std::vector<uint8_t>(packed.begin(), packed.begin() + 24), kPackedHead);
    EXPECT_EQ(std::vector<uint8_t>(packed.begin() + 224, packed.end()), kPackedTail);
    for (int k = 0; k < 25; ++k) {
      // The tool holds the coefficients multiplied by 1e15. Degree 4 in both variables fills 5 × 5
      // = 25 of the fifty places, and the others must be zero.
      const double want = static_cast<double>(s.set.coefficients[k] * 1e15L);
      // The relative part allows for the rounding to float, the absolute part for coefficients
      // near zero.
      EXPECT_NEAR(FloatAt(packed, 24 + 4 * k), want, 1e-5 * std::fabs(want) + 1e-6) << k;
    }
    for (int k = 25; k < 50; ++k) EXPECT_EQ(FloatAt(packed, 24 + 4 * k), 0.0f) << k;
  }
  // A P+T sensor gets the pressure set in its EEPROM, in the frame 37 5A EE 00 00 00 00 A8 55.
  EXPECT_EQ(tool->CommandCount(kWriteCoefficients), 1u);
  const std::vector<uint8_t> pressureSet = BlockBytes(7168, 7400);
  EXPECT_EQ(std::vector<uint8_t>(tool->CoefficientSet().begin(), tool->CoefficientSet().end()),
            pressureSet);
  const sim::Bytes& frame = tool->FrameLog().back().bytes;
  ASSERT_EQ(frame.size(), 242u);  // the FF FF ahead of the start byte are not logged
  EXPECT_EQ(sim::Bytes(frame.begin(), frame.begin() + 9),
            (sim::Bytes{0x37, 0x5A, 0xEE, 0x00, 0x00, 0x00, 0x00, 0xA8, 0x55}));

  // The load stops at the erased bytes behind the text, so new.dat has the 6000 bytes of the file
  // and not the whole of the twelve pages.
  form->ButtonReadCalInfo->click();
  EXPECT_EQ(ReadFile(QStringLiteral("new.dat")), text);
  EXPECT_EQ(form->EditCalDate->text(), QStringLiteral("15/12/2026"));
  EXPECT_EQ(form->EditMaxCalP->text(), QStringLiteral("10000"));
  EXPECT_EQ(form->EditMaxCalT->text(), QStringLiteral("150"));
  EXPECT_TRUE(Messages().empty());
  ExpectIdle();
}

// The EEPROM is compared with the block written by the same save, so the cases need no expected
// polynomial of their own. Type 0 stands for a value outside the list.
TEST_F(CalibrationDataWindow, EepromPolynomialBySensorType) {
  // RTD sensors get the temperature set (page 12), every other type the pressure set (page 14).
  const struct {
    uint8_t sensorType;
    int offset;
  } cases[] = {{1, 7168}, {2, 6144}, {3, 7168}, {4, 7168}, {5, 7168}, {0, 7168}};
  for (const auto& c : cases) {
    sim::ToolConfig config;
    config.sensorType = c.sensorType;
    Start(config);
    SaveText(CalibrationText());
    EXPECT_EQ(std::vector<uint8_t>(tool->CoefficientSet().begin(), tool->CoefficientSet().end()),
              BlockBytes(c.offset, c.offset + 232))
        << int(c.sensorType);
    EXPECT_EQ(LogLines().back(), QStringLiteral("Completed !")) << int(c.sensorType);
  }
}

// After a tool read whose settings record got no answer the sensor type is not known: the save
// of an RTD tool would put the pressure polynomial into its EEPROM. It refuses before the file
// dialog, erases and writes nothing, and saves as usual once a read gets the record again.
TEST_F(CalibrationDataWindow, SaveRefusedWhileTheToolsSensorTypeIsUnknown) {
  constexpr uint8_t kReadEeprom = 0x54;
  sim::ToolConfig rtd;
  rtd.sensorType = 2;
  Start(rtd);
  const std::string good = CalibrationText();
  // A good calibration is in the block beforehand, so that an erase or a write would show as a
  // difference.
  sim::LayCoefficientBlock(tool->Flash(), good);
  const std::vector<uint8_t> blockBefore = BlockBytes(0, 8192);
  const auto setBefore = tool->CoefficientSet();

  // The fault starts at the first request, and the count 0 gives it no end, so repeated requests
  // stay unanswered too.
  tool->AddFault(ToolFault(sim::FaultKind::NoReply, kReadEeprom, 1, 0));
  form->ButtonReadToolInfo->click();
  ASSERT_FALSE(form->SettingsRecordKnown);
  // Drops what the failed read has shown, so that the prompts counted below belong to the save.
  prompts.Shown.clear();
  const size_t framesBefore = tool->FrameLog().size();
  // This answer must still be pending after the click, which proves that the file dialog did not
  // open.
  prompts.AnswerText(WriteFile(QStringLiteral("cal.dat"), good));
  form->ButtonSaveDat->click();

  const std::vector<QString> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            QStringLiteral("The tool's settings could not be read, so its sensor type is not known "
                           "and the calibration data was not saved. Read the tool again (Read Tool "
                           "Info) and save once its settings are shown."));
  EXPECT_EQ(prompts.Shown.size(), 1u);  // no file dialog
  EXPECT_EQ(prompts.Pending(), 1u);
  EXPECT_EQ(tool->FrameLog().size(), framesBefore);
  EXPECT_EQ(BlockBytes(0, 8192), blockBefore);
  EXPECT_EQ(tool->CoefficientSet(), setBefore);
  EXPECT_TRUE(LogLines().isEmpty());
  ExpectIdle();

  // Read again with the record answered; the file dialog takes the answer still queued.
  tool->ClearFaults();
  form->ButtonReadToolInfo->click();
  ASSERT_TRUE(form->SettingsRecordKnown);
  form->ButtonSaveDat->click();
  // An RTD tool, type 2, takes the temperature set of page 12, and this shows that the sensor type
  // is known again.
  EXPECT_EQ(std::vector<uint8_t>(tool->CoefficientSet().begin(), tool->CoefficientSet().end()),
            BlockBytes(6144, 6144 + 232));
  ASSERT_FALSE(LogLines().isEmpty());
  EXPECT_EQ(LogLines().back(), QStringLiteral("Completed !"));
  ExpectIdle();
}

// Covers an answer to the first try, to the fifth, one that comes too late, and none at all. Five
// tries are the limit, and the log's last line gives the outcome.
TEST_F(CalibrationDataWindow, EepromFrameTriesWithTheirFullPauses) {
  // Each try waits its whole 2000 ms, and each try after a lost one leaves once the line has
  // been quiet for kSettleMs; a reply after the fifth wait comes too late.
  const struct {
    int lostTries;    // tries whose frame gets no answer
    bool lateAnswer;  // the try after them is answered only after its wait
    uint64_t tries;
    const char* line;
  } cases[] = {{0, false, 1, "Completed !"},
               {4, false, 5, "Completed !"},
               {4, true, 5, "FAILED !"},
               {5, false, 5, "FAILED !"}};
  for (const auto& c : cases) {
    Start();
    // A count of 0 would make the fault permanent, so the case without lost tries must not add
    // one.
    if (c.lostTries > 0)
      tool->AddFault(ToolFault(sim::FaultKind::NoReply, kWriteCoefficients, 1, c.lostTries));
    if (c.lateAnswer) {
      sim::FaultSpec late = ToolFault(sim::FaultKind::Delay, kWriteCoefficients, c.lostTries + 1);
      // The reply takes 2500 ms against a wait of 2000 ms, so on the fifth and last try it comes
      // after the save has given up.
      late.param = 2500;
      tool->AddFault(late);
    }
    const uint64_t firstFrameMs = SaveText(CalibrationText());
    EXPECT_EQ(tool->CommandCount(kWriteCoefficients), c.tries) << c.lostTries;
    EXPECT_EQ(LogLines().back(), QString::fromLatin1(c.line)) << c.lostTries;
    // A settle time lies between two tries but not after the last, hence the subtraction: five
    // tries take at least 5 × 2000 ms plus four settle times.
    EXPECT_GE(env.NowMs() - firstFrameMs, (2000 + kSettleMs) * c.tries - kSettleMs) << c.lostTries;
    EXPECT_LT(env.NowMs() - firstFrameMs, (2000 + kSettleMs) * c.tries + 100) << c.lostTries;
    ExpectIdle();
  }
}

TEST_F(CalibrationDataWindow, PageWriteFailureStopsTheSave) {
  Start();
  // Every chunk of page 3 and after stays unanswered.
  sim::FaultSpec lost = ToolFault(sim::FaultKind::NoReply, kWriteChunk, 3 * 8 + 1, 0);
  lost.sector = 0;
  lost.block = 1;
  tool->AddFault(lost);
  SaveText(CalibrationText());
  const QString fullName = QDir(dir->path()).filePath(QStringLiteral("cal.dat"));
  // Pages 0 to 2 appear as 11, 10 and 9; the count ends there, and the error takes the next line.
  EXPECT_EQ(LogLines(),
            (QStringList{QStringLiteral("Saving ") + fullName + QStringLiteral(" to tool. 11 10 9"),
                         QStringLiteral("Error! Please load Coefficiant File again")}));
  EXPECT_EQ(prompts.Beeps, 4);
  // With the file incomplete in flash, no polynomial may go to the EEPROM.
  EXPECT_EQ(tool->CommandCount(kWriteCoefficients), 0u);
  ExpectIdle();
}

TEST_F(CalibrationDataWindow, FilesThatWouldSpoilTheToolsCalibrationAreRefusedBeforeTheErase) {
  const std::string good = CalibrationText();
  std::string withErasedByte = good;
  // 0xFF is also what an erased byte reads as, so within the text it could not be told from the
  // end of the text.
  withErasedByte[100] = static_cast<char>(0xFF);
  std::string badNumber = good;
  const std::vector<std::string> lines = TextLines(good);
  // Index 6 is the seventh line, the number that the message has to name.
  badNumber.replace(badNumber.find(lines[6]), lines[6].size(), "1,2,x,4");
  // The first four lines are the header and the points start at index 4. The header has no line
  // end here, because the points are appended with theirs in front.
  const std::string header = lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n" + lines[3];
  std::string fewPoints = header;
  for (int k = 4; k < 9; ++k) fewPoints += "\r\n" + lines[k];  // 5 points for 25 terms

  // The limit is 6142 bytes: with byte 0 left erased such a text ends at byte 6142, and byte 6143
  // stays erased in front of page 12. The case with 6143 bytes is the shortest one refused.
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"6143 bytes", CalibrationText(6143), "6142"},
      {"9000 bytes", CalibrationText(9000), "6142"},
      {"a byte 0xFF", withErasedByte, "0xFF"},
      {"a bad number", badNumber, "line 7"},
      {"no point", header + "\r\n\r\n", "no calibration point"},
      {"too few points", fewPoints, "Error in loading Polynomial Coefficients!"},
  };
  for (const auto& c : cases) {
    Start();
    sim::LayCoefficientBlock(tool->Flash(), good);
    const std::vector<uint8_t> before = BlockBytes(0, 8192);
    // A recognisable value that the fit of a refused file would replace.
    form->Calibrator->CalInfo.CFF.OffsetA = 4711;  // the polynomials held stay as they are
    SaveText(c.text);
    const std::vector<QString> messages = Messages();
    ASSERT_EQ(messages.size(), 1u) << c.what;
    EXPECT_TRUE(messages[0].contains(QString::fromLatin1(c.message))) << c.what;
    // Comparing the block shows that its contents are the same; the command counts show that
    // nothing was even tried.
    EXPECT_EQ(tool->CommandCount(kErase), 0u) << c.what;
    EXPECT_EQ(tool->CommandCount(kWriteChunk), 0u) << c.what;
    EXPECT_EQ(tool->CommandCount(kWriteCoefficients), 0u) << c.what;
    EXPECT_EQ(BlockBytes(0, 8192), before) << c.what;
    EXPECT_EQ(form->Calibrator->CalInfo.CFF.OffsetA, 4711) << c.what;
    EXPECT_TRUE(LogLines().isEmpty()) << c.what;
    ExpectIdle();
  }
}

// A cancelled dialog ends the save without a word, while a file that cannot be read gives one
// message with its name. In neither case does a frame reach the tool.
TEST_F(CalibrationDataWindow, CancelledOrUnreadableFileWritesNothing) {
  Start();
  prompts.AnswerText(std::nullopt);
  form->ButtonSaveDat->click();
  EXPECT_TRUE(tool->FrameLog().empty());
  EXPECT_TRUE(LogLines().isEmpty());
  EXPECT_TRUE(Messages().empty());
  ExpectIdle();

  prompts.AnswerText(QDir(dir->path()).filePath(QStringLiteral("missing.dat")));
  form->ButtonSaveDat->click();
  EXPECT_TRUE(tool->FrameLog().empty());
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(Messages()[0].contains(QStringLiteral("missing.dat")));
  ExpectIdle();
}

TEST_F(CalibrationDataWindow, NameWithoutExtensionStandsForTheDatFile) {
  Start();
  WriteFile(QStringLiteral("bench7.dat"), CalibrationText());
  prompts.AnswerText(QDir(dir->path()).filePath(QStringLiteral("bench7")));
  form->ButtonSaveDat->click();
  // value(0) gives an empty string when the log is empty, so that the check fails instead of
  // reading past the end.
  EXPECT_EQ(LogLines().value(0), QStringLiteral("Saving ") +
                                     QDir(dir->path()).filePath(QStringLiteral("bench7.dat")) +
                                     QStringLiteral(" to tool. 11 10 9 8 7 6 5 4 3 2 1 0"));
}

// First a load fails in a new window, where the fields keep their initial values; then a load
// succeeds and the next one fails, and the fields must keep what the good one brought.
TEST_F(CalibrationDataWindow, GetCalDataWithoutAnswerKeepsTheValuesOfEarlierLoads) {
  Start();
  tool->AddFault(ToolFault(sim::FaultKind::NoReply, kReadBlock, 1, 0));
  form->ButtonReadCalInfo->click();
  EXPECT_EQ(LogLines(), QStringList{QStringLiteral("communications error")});
  EXPECT_EQ(form->EditCalDate->text(), QString());
  EXPECT_EQ(form->EditMaxCalT->text(), QStringLiteral("0"));
  EXPECT_EQ(form->EditMaxCalP->text(), QStringLiteral("0"));
  // A lost connection leaves the stop request set. LoadOfStoredTexts expects 0 for texts that
  // arrive but cannot be used.
  EXPECT_EQ(form->Link.StopRequested, 1);
  EXPECT_TRUE(Messages().empty());
  ExpectIdle();

  tool->ClearFaults();
  sim::LayCoefficientBlock(tool->Flash(), CalibrationText());
  form->ButtonReadCalInfo->click();
  EXPECT_EQ(form->EditMaxCalP->text(), QStringLiteral("10000"));
  tool->AddFault(ToolFault(sim::FaultKind::NoReply, kReadBlock, 1, 0));
  form->ButtonReadCalInfo->click();
  EXPECT_EQ(form->EditCalDate->text(), QStringLiteral("15/12/2026"));
  EXPECT_EQ(form->EditMaxCalT->text(), QStringLiteral("150"));
  EXPECT_EQ(form->EditMaxCalP->text(), QStringLiteral("10000"));
}

// The first two texts differ from the generated one in layout and order but load the same maxima.
// The other three arrive complete and then fail, each with one message.
TEST_F(CalibrationDataWindow, LoadOfStoredTexts) {
  const std::string good = CalibrationText();
  const std::vector<std::string> lines = TextLines(good);
  std::string header;
  for (int k = 0; k < 4; ++k) header += lines[k] + "\r\n";
  // Blank lines between the points and after the last one; the maxima are on the last point.
  std::string blankLines = header;
  // Adds an empty line after the lines with index 9, 18 and so on.
  for (size_t k = 4; k < lines.size(); ++k)
    blankLines += lines[k] + (k % 9 == 0 ? "\r\n\r\n" : "\r\n");
  blankLines += "\r\n\r\n";
  // The last point moved in front: the maxima are on the first point.
  std::string lastFirst = header + lines.back() + "\r\n";
  // Leaves out the last line, which already stands in front.
  for (size_t k = 4; k + 1 < lines.size(); ++k) lastFirst += lines[k] + "\r\n";
  std::string badLine = good;
  badLine.replace(badLine.find(lines[6]), lines[6].size(), "1,2,x,4");

  // The date comes from the header, so it is shown even when the points are missing or bad; the
  // maxima then stay 0.
  const struct {
    const char* what;
    std::string text;
    bool loads;
    const char* date;
    const char* message;  // the one message shown, or none
  } cases[] = {
      {"blank lines", blankLines, true, "15/12/2026", nullptr},
      {"maximum first", lastFirst, true, "15/12/2026", nullptr},
      {"empty block", "", false, "", "Error in loading Polynomial Coefficients!"},
      {"header only", header, false, "15/12/2026", "Error in loading Polynomial Coefficients!"},
      {"bad number", badLine, false, "15/12/2026", "line 7"},
  };
  for (const auto& c : cases) {
    Start();
    sim::LayCoefficientBlock(tool->Flash(), c.text);
    form->ButtonReadCalInfo->click();
    // new.dat gets the text as it was read, whether or not a calibration can be made from it.
    EXPECT_EQ(ReadFile(QStringLiteral("new.dat")), c.text) << c.what;
    EXPECT_EQ(form->EditCalDate->text(), QString::fromLatin1(c.date)) << c.what;
    EXPECT_EQ(form->EditMaxCalP->text(), QLatin1String(c.loads ? "10000" : "0")) << c.what;
    EXPECT_EQ(form->EditMaxCalT->text(), QLatin1String(c.loads ? "150" : "0")) << c.what;
    const std::vector<QString> messages = Messages();
    if (c.message == nullptr) {
      EXPECT_TRUE(messages.empty()) << c.what;
    } else {
      ASSERT_EQ(messages.size(), 1u) << c.what;
      EXPECT_TRUE(messages[0].contains(QString::fromLatin1(c.message))) << c.what;
    }
    EXPECT_EQ(form->Link.StopRequested, 0) << c.what;
    ExpectIdle();
  }
}

// A comma taken as the decimal separator would spoil both the reading of the points and the fit,
// so the coefficients must be exactly equal in the four locales, and just the text in the fields
// may differ.
TEST_F(CalibrationDataWindow, GetCalDataLoadsTheSameCalibrationInEveryLocale) {
  // The stored text writes its numbers with "." on every machine; the maxima are shown with the
  // user's separator.
  DefaultLocale locale;
  const std::vector<std::string> lines = TextLines(CalibrationText());
  std::string text;
  for (size_t k = 0; k + 1 < lines.size(); ++k) text += lines[k] + "\r\n";
  const std::string& last = lines.back();  // the maxima 10000 and 150
  // The second comma ends the first two numbers of the line. These are replaced by maxima with a
  // fraction, and the rest of the line is kept.
  const size_t second = last.find(',', last.find(',') + 1);
  text += "10000.25,150.5" + last.substr(second) + "\r\n";
  const struct {
    const char* locale;
    const char* maxP;
    const char* maxT;
  } cases[] = {{"C", "10000.25", "150.5"},
               {"en_GB", "10000.25", "150.5"},
               {"de_DE", "10000,25", "150,5"},
               {"id_ID", "10000,25", "150,5"}};
  // Filled by the first locale; the later ones are compared with it.
  std::optional<TCalInfo> fitted;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    locale.Set(c.locale);
    Start();
    sim::LayCoefficientBlock(tool->Flash(), text);
    form->ButtonReadCalInfo->click();
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(form->EditCalDate->text(), QStringLiteral("15/12/2026"));
    EXPECT_EQ(form->EditMaxCalP->text(), QLatin1String(c.maxP));
    EXPECT_EQ(form->EditMaxCalT->text(), QLatin1String(c.maxT));
    const TCalInfo& info = form->Calibrator->CalInfo;
    // Shows that a fit took place, so that the comparison below is not one of two empty results.
    EXPECT_EQ(info.CFF.DegreeA, 4);
    if (!fitted) fitted = info;
    EXPECT_EQ(info.CFF.Coefficients, fitted->CFF.Coefficients);
    EXPECT_EQ(info.CFT.Coefficients, fitted->CFT.Coefficients);
    ExpectIdle();
  }
}

TEST_F(CalibrationDataWindow, NewDatThatCannotBeWritten) {
  Start();
  sim::LayCoefficientBlock(tool->Flash(), CalibrationText());
  // A directory with the file's name makes opening it for writing fail.
  ASSERT_TRUE(QDir(dir->path()).mkdir(QStringLiteral("new.dat")));
  EXPECT_FALSE(form->LoadCoefficientsFromTool());
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(Messages()[0].contains(QStringLiteral("new.dat")));
  // The load ends before it takes the date from the text, and the cursor is restored on this path
  // too.
  EXPECT_EQ(form->CalDate, "");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The counts of generated jobs convert back to their profile with the calibration the tool
// holds, as the downloads convert them after the load.
TEST_F(CalibrationDataWindow, LoadedCalibrationConvertsGeneratedJobsBackToTheirProfile) {
  for (uint8_t sensorType : {4, 5}) {
    sim::ToolConfig config;
    config.sensorType = sensorType;
    Start(config);
    const sim::SensorModel model = sim::SensorModelFor(*tool);
    std::string error;
    const std::string text = sim::CalibrationDatText(model, {}, &error);
    ASSERT_FALSE(text.empty()) << error;
    sim::InitializeMemory(tool->Flash());
    sim::LayCoefficientBlock(tool->Flash(), text);
    sim::JobSpec job;
    // The points are hours, psi and degrees Celsius. 2500 samples at 4 seconds last 10000 seconds,
    // about 2.8 hours, and so run past the last point at 2.5 hours.
    job.profile = {{0, 14.7, 22}, {0.5, 4800, 95}, {1.5, 9600, 140}, {2.5, 300, 12}};
    job.sampleIntervalSeconds = 4;
    job.sampleCount = 2500;
    const std::vector<sim::LaidJob> laid = sim::LayJobs(tool->Flash(), {job}, model);
    ASSERT_EQ(laid.size(), 1u);
    ASSERT_EQ(laid[0].samples, job.sampleCount);

    // The calibrator gets its polynomials from this load, so it must come before the conversions.
    ASSERT_TRUE(form->LoadCoefficientsFromTool());
    const TPolynomialCalibrator& calibrator = *form->Calibrator;
    // The fit's own residual at the calibration points, plus half a count step of each count.
    double residualP = 0, residualT = 0;
    // Takes the largest deviation over the calibration points, separately for pressure and
    // temperature.
    for (const sim::DatPoint& p : sim::CalibrationPoints(model)) {
      residualP =
          std::max(residualP,
                   std::fabs(calibrator.GetPressure(p.pressureCount, p.temperatureCount) - p.psi));
      residualT = std::max(
          residualT,
          std::fabs(calibrator.GetTemperature(p.pressureCount, p.temperatureCount) - p.degC));
    }
    // A stored count is a whole number, so rounding can move it by half a unit, and countFactor
    // turns that into the calibrator's scale.
    const double step = model.countFactor * 0.5;
    // Full scale over span is the average psi per count, which turns the half step into a
    // pressure. The factor 1.2 widens it, as the slope is not the same everywhere.
    const double toleranceP = residualP + step * model.fullScalePsi / model.pressureSpan * 1.2;
    const double toleranceT = residualT + step * 100.0 / model.temperatureSpan * 1.2;

    int checked = 0;
    for (size_t b = 0; b < laid[0].blocks.size(); ++b) {
      const uint8_t* block = tool->Flash().Block(laid[0].blocks[b].first, laid[0].blocks[b].second);
      // The last block may be only partly filled, so the loop also stops at the sample count.
      for (int r = 0; r < sim::kRecordsPerBlock && checked < job.sampleCount; ++r, ++checked) {
        // Records of 8 bytes follow a block head of 8 bytes.
        const uint8_t* rec = block + 8 + r * 8;
        // Bytes 2 to 4 are the pressure count and bytes 5 to 7 the temperature count, high byte
        // first: 01 02 03 is 66051.
        const double a = ((rec[2] << 16) | (rec[3] << 8) | rec[4]) * double(model.countFactor);
        const double bCount = ((rec[5] << 16) | (rec[6] << 8) | rec[7]) * double(model.countFactor);
        double psi = 0, degC = 0;
        // The profile runs in hours, the sample times in seconds.
        sim::ProfileAt(job.profile, sim::SampleSeconds(job, checked) / 3600.0, &psi, &degC);
        // An assertion ends the test at the first sample that is off, instead of reporting
        // thousands of them.
        ASSERT_NEAR(calibrator.GetPressure(a, bCount), psi, toleranceP) << checked;
        ASSERT_NEAR(calibrator.GetTemperature(a, bCount), degC, toleranceT) << checked;
      }
    }
    // Without this check, blocks that hold too few records would end the loop early and still
    // pass.
    EXPECT_EQ(checked, job.sampleCount);
  }
}

}  // namespace
}  // namespace downsight::test
