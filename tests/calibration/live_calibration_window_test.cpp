// The Calibrate page's live readings through the main window against the virtual tool.
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <map>

#include "CalibrationFile.h"
#include "CalibrationWindow.h"
#include "SensorModel.h"
#include "ToolFaults.h"

namespace downsight::test {
namespace {

// The command code of a live reading, the fourth byte of the request frame; the tests count
// requests by it.
constexpr uint8_t kLiveCounts = 0x02;
const QString kLoadFailed = QStringLiteral("Error in loading Polynomial Coefficients!");

// The read-out boxes by name.
std::map<std::string, QString> Boxes(const TForm1& f) {
  // The texts are copied, so a snapshot taken during a run can be compared with the boxes after
  // it.
  return {{"time", f.EditCalibrateTime->text()},
          {"pCounts", f.EditCalibratePCounts->text()},
          {"tCounts", f.EditCalibrateTCounts->text()},
          {"p", f.EditCalibrateP->text()},
          {"t", f.EditCalibrateT->text()},
          {"pAvg", f.EditCalibratePAvg->text()},
          {"tAvg", f.EditCalibrateTAvg->text()},
          {"pVar", f.EditCalibratePVar->text()},
          {"tVar", f.EditCalibrateTVar->text()},
          {"pDiff", f.EditCalibratePDiff->text()},
          {"tDiff", f.EditCalibrateTDiff->text()}};
}

class LiveCalibrationWindow : public CalibrationWindowTest {
 protected:
  // Writes to the line edit inside the spin box, because setValue takes an int and could not enter
  // text such as "abc".
  void SetFilterText(const QString& text) {
    auto* edit = form->SpinEditCalibrateFilter->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setText(text);
  }
  // The transmit buffer still holds the latest request, so a test must stop the run at the request
  // it wants to look at.
  std::vector<uint8_t> Sent(int n) const {
    return std::vector<uint8_t>(form->Link.TransmitBuffer.begin(),
                                form->Link.TransmitBuffer.begin() + n);
  }
  // Runs the readings; the boxes are captured when request `captureAt` of the run reaches the
  // tool (so the readings before it are shown) and Stop is clicked at request `stopAt`.
  std::map<std::string, QString> Run(uint64_t captureAt, uint64_t stopAt) {
    // Request numbers count from the start of this run. After an earlier run of three requests,
    // Run(2, 2) captures and stops at the tool's fifth.
    const uint64_t before = tool->CommandCount(kLiveCounts);
    captureAt += before;
    std::map<std::string, QString> captured;
    bool capturedOnce = false;
    // Fallback for a run that stops before captureAt was seen: the boxes are then taken at the
    // stop.
    StopAtRequest(before + stopAt, [&] {
      if (!capturedOnce) captured = Boxes(*form);
    });
    // StopAtRequest has put its handler into env.onEvent. It is kept and called from the new one,
    // which looks at the boxes first, so with captureAt equal to stopAt they are read before Stop
    // is clicked.
    auto stop = env.onEvent;
    env.onEvent = [&, stop] {
      if (!capturedOnce && tool->CommandCount(kLiveCounts) >= captureAt) {
        captured = Boxes(*form);
        capturedOnce = true;
      }
      return stop();
    };
    form->ButtonCalibrateStart->click();
    // The click returns only when the run is over. The handler refers to locals of this function,
    // so it must be removed before they go.
    env.onEvent = nullptr;
    return captured;
  }
  // What a finished run must leave behind, however it ended: the stop flag cleared, the buttons
  // back and the wait cursor gone.
  void ExpectIdle() {
    EXPECT_EQ(form->Link.StopRequested, 0);
    EXPECT_TRUE(form->ButtonCalibrateStart->isEnabled());
    EXPECT_TRUE(form->ButtonReadCalInfo->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
};

// The last byte of a frame is the XOR of the bytes before it; the two leading 0xFF cancel out. For
// the first case 37 ^ 02 ^ 08 ^ 1A ^ A8 ^ 55 = DA.
TEST_F(LiveCalibrationWindow, RequestBytesByFilterAndSensorType) {
  const struct {
    uint8_t sensorType;
    int filter;
    std::vector<uint8_t> request;
  } cases[] = {
      {1, 10, {0xFF, 0xFF, 0x37, 0x02, 0x08, 0x1A, 0, 0, 0, 0, 0, 0xA8, 0x55, 0xDA}},
      {4, 6, {0xFF, 0xFF, 0x37, 0x02, 0x08, 0x16, 0, 0, 0, 0, 0, 0xA8, 0x55, 0xD6}},
      {2, 15, {0xFF, 0xFF, 0x37, 0x02, 0x08, 0x1F, 0, 0, 0, 0, 0, 0xA8, 0x55, 0xDF}},
      {5, 6, {0xFF, 0xFF, 0x37, 0x02, 0x08, 0x70, 0x1E, 0x00, 0xF0, 0x1E, 0x00, 0xA8, 0x55, 0x40}},
  };
  for (const auto& c : cases) {
    sim::ToolConfig config;
    config.sensorType = c.sensorType;
    Start(config);
    EXPECT_EQ(form->SpinEditCalibrateFilter->text(), QStringLiteral("10"));  // the start value
    form->SpinEditCalibrateFilter->setValue(c.filter);
    // Stopping at the first request keeps it as the last frame sent, for both the transmit buffer
    // and the tool's log.
    StopAtRequest(1);
    form->ButtonCalibrateStart->click();
    EXPECT_EQ(Sent(14), c.request) << int(c.sensorType);
    // The tool logs a frame without the two leading 0xFF bytes, so the comparison starts at 0x37.
    EXPECT_EQ(tool->FrameLog().back().bytes,
              std::vector<uint8_t>(c.request.begin() + 2, c.request.end()))
        << int(c.sensorType);
    EXPECT_EQ(tool->CommandCount(kLiveCounts), 1u);
    ExpectIdle();
  }
}

TEST_F(LiveCalibrationWindow, HistoriesAveragesSpreadsAndDifferences) {
  sim::ToolConfig config;
  config.sensorType = 1;
  config.liveCounts = {{5000, 1000}, {5005, 1010}};  // temperature, pressure
  config.onTimeStartSeconds = 300;
  Start(config);
  // At request 2 the boxes show reading 1, which is the snapshot. The stop at request 3 leaves
  // reading 2 in them.
  const auto first = Run(2, 3);  // the second reading is the last one shown
  const auto last = Boxes(*form);

  EXPECT_EQ(first.at("pCounts"), QStringLiteral("1000"));
  EXPECT_EQ(first.at("tCounts"), QStringLiteral("5000"));
  for (const char* box : {"pDiff", "tDiff", "pVar", "tVar"})
    EXPECT_EQ(first.at(box), QStringLiteral("0")) << box;
  EXPECT_EQ(first.at("time"), QStringLiteral("300"));
  // The tool holds no calibration data: the load fails and the values are 0.
  EXPECT_EQ(first.at("pAvg"), QStringLiteral("0.00000"));
  // The failed load is reported once and does not end the run; the readings go on with raw counts.
  EXPECT_EQ(Messages(), std::vector<QString>{kLoadFailed});

  EXPECT_EQ(last.at("pCounts"), QStringLiteral("1010"));
  EXPECT_EQ(last.at("pDiff"), QStringLiteral("8"));  // average 1002
  EXPECT_EQ(last.at("pVar"), QStringLiteral("3"));   // 16 div 5
  // The first temperature filled the history with 5000, so the average is (5005 + 4 * 5000) / 5 =
  // 5001 and the deviations add up to 4 + 1 + 1 + 1 + 1 = 8.
  EXPECT_EQ(last.at("tCounts"), QStringLiteral("5005"));
  EXPECT_EQ(last.at("tDiff"), QStringLiteral("4"));  // average 5001
  EXPECT_EQ(last.at("tVar"), QStringLiteral("1"));   // 8 div 5
  // A single 1010 at the front shows that two readings were pushed and the stopped third one was
  // not.
  EXPECT_EQ(form->PressureCountHistory.Entries(),
            (std::array<int32_t, 5>{1010, 1000, 1000, 1000, 1000}));
  EXPECT_EQ(form->PressureCountHistory.Average(), 1002);
  EXPECT_EQ(prompts.Beeps, 3);  // the stopped reading beeps too
  EXPECT_EQ(tool->CommandCount(kLiveCounts), 3u);
  ExpectIdle();

  // The next run refills the histories from its first reading.
  tool->SetLiveCounts({{6000, 2000}});
  // Were the history carried over, 1010 and 1000 would still stand behind the new count.
  Run(2, 2);
  EXPECT_EQ(form->PressureCountHistory.Entries(),
            (std::array<int32_t, 5>{2000, 2000, 2000, 2000, 2000}));
}

TEST_F(LiveCalibrationWindow, QuartzCountsAreTakenTimesFour) {
  sim::ToolConfig config;
  config.sensorType = 5;
  config.liveCounts = {{0x000200, 0x000100}};  // reply bytes 00 02 00 00 01 00
  Start(config);
  Run(2, 2);
  // 0x100 = 256 becomes 1024 and 0x200 = 512 becomes 2048. The history takes the multiplied counts
  // too, so averages and differences are in the same unit as the boxes.
  EXPECT_EQ(form->EditCalibratePCounts->text(), QStringLiteral("1024"));
  EXPECT_EQ(form->EditCalibrateTCounts->text(), QStringLiteral("2048"));
  EXPECT_EQ(form->PressureCountHistory.Entries(),
            (std::array<int32_t, 5>{1024, 1024, 1024, 1024, 1024}));
}

TEST_F(LiveCalibrationWindow, ReadingWithoutReplyShowsBadCrc) {
  // No answer, a reply that fails its checksum, a rejection: all end the wait after 5000 ms.
  for (sim::FaultKind kind :
       {sim::FaultKind::NoReply, sim::FaultKind::CorruptByte, sim::FaultKind::Reject}) {
    sim::ToolConfig config;
    config.liveCounts = {{5000, 1000}, {5005, 1010}, {5007, 1020}};
    Start(config);
    sim::FaultSpec fault;
    fault.kind = kind;
    fault.code = kLiveCounts;
    // The first reading succeeds and fills the boxes, the second fails. The stop at request 3
    // comes after the failed wait has run out, so its result is on show.
    fault.nth = 2;
    tool->AddFault(fault);
    const auto before = Run(2, 3);
    const auto after = Boxes(*form);
    EXPECT_EQ(after.at("p"), QStringLiteral("Bad CRC")) << sim::FaultKindName(kind);
    EXPECT_EQ(after.at("t"), QStringLiteral("Bad CRC")) << sim::FaultKindName(kind);
    // A failed reading replaces only the two value texts and leaves these boxes as they were; the
    // counts of the lost reading, 1010, appear nowhere.
    for (const char* box : {"time", "pCounts", "tCounts", "pAvg", "tAvg", "pVar", "tVar"})
      EXPECT_EQ(after.at(box), before.at(box)) << box << " " << sim::FaultKindName(kind);
    EXPECT_EQ(after.at("pCounts"), QStringLiteral("1000"));
    // One beep for the good reading, one for the failed one and one for the stopped one.
    EXPECT_EQ(prompts.Beeps, 3) << sim::FaultKindName(kind);
    ExpectIdle();
  }
}

TEST_F(LiveCalibrationWindow, StopDuringAWaitEndsItAtOnce) {
  Start();
  sim::FaultSpec lost;
  lost.kind = sim::FaultKind::NoReply;
  lost.code = kLiveCounts;
  // Without an answer the second reading would wait its full time, so the stop falls inside the
  // wait.
  lost.nth = 2;
  tool->AddFault(lost);
  uint64_t stoppedAtMs = 0;
  QString shownBefore;
  StopAtRequest(2, [&] {
    // The time and the text are noted inside the run, just before Stop is clicked, to be compared
    // once the click on Start has returned.
    stoppedAtMs = env.NowMs();
    shownBefore = form->EditCalibrateP->text();
    // Only the Stop button works during the readings.
    EXPECT_FALSE(form->ButtonCalibrateStart->isEnabled());
    EXPECT_FALSE(form->ButtonSaveDat->isEnabled());
    EXPECT_TRUE(form->ButtonCalibrateStop->isEnabled());
  });
  form->ButtonCalibrateStart->click();
  EXPECT_EQ(env.NowMs(), stoppedAtMs);  // no time passed after the click
  // A stopped wait is not a failed reading: the value of the first reading stays and no "Bad CRC"
  // is written.
  EXPECT_EQ(form->EditCalibrateP->text(), shownBefore);
  EXPECT_NE(shownBefore, QStringLiteral("Bad CRC"));
  EXPECT_EQ(tool->CommandCount(kLiveCounts), 2u);
  EXPECT_EQ(prompts.Beeps, 2);
  ExpectIdle();
}

TEST_F(LiveCalibrationWindow, StopOrCloseDuringTheLoadEndsTheRunBeforeItsFirstReading) {
  for (bool close : {false, true}) {
    Start();
    // A valid block is laid so that the load would succeed if left alone; a message could then
    // come only from the stop.
    sim::LayCoefficientBlock(tool->Flash(), CalibrationText());
    sim::FaultSpec late;  // the block is on its way when the stop comes
    late.kind = sim::FaultKind::Delay;
    late.code = 0x40;
    late.param = 3000;
    tool->AddFault(late);
    bool done = false;
    env.onEvent = [&] {
      // Guards against a hang: if a reading is requested after all, the run is stopped here and
      // the count check below fails.
      if (tool->CommandCount(kLiveCounts) > 0) {  // the run went on: end it
        form->ButtonCalibrateStop->click();
        return true;
      }
      // Waits until the load has sent its read command, then acts just once; later events find
      // done set.
      if (done || tool->CommandCount(0x40) == 0) return false;
      done = true;
      if (close) {
        // What the close of the window does before it shuts the port.
        form->Link.StopRequested = 1;
        // Set with no reply received, to release the code that waits for one. The run must look at
        // the stop flag before it uses the reply buffer.
        form->Link.ReplyReady = 1;
        form->Link.PortNumber = 0;
      } else {
        form->ButtonCalibrateStop->click();
      }
      return true;
    };
    form->ButtonCalibrateStart->click();
    EXPECT_EQ(tool->CommandCount(kLiveCounts), 0u) << close;
    EXPECT_TRUE(Messages().empty()) << close;  // the ended read is not taken as a block
    EXPECT_TRUE(LogLines().isEmpty()) << close;
    EXPECT_EQ(form->Link.StopRequested, 0) << close;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

TEST_F(LiveCalibrationWindow, ValuesBySensorTypeInTheChosenUnits) {
  const sim::SensorModel model = sim::SensorModel::Standard();
  // The counts are made from a known 1000 psi and 50 degrees Celsius, so each expected value is
  // only a unit conversion: 6894.76 kPa, 68.9476 bar, 50 * 1.8 + 32 = 122 Fahrenheit.
  const sim::SampleCounts counts = model.Sample(1000.0, 50.0);
  std::string error;
  const std::string text = sim::CalibrationDatText(model, {}, &error);
  ASSERT_FALSE(text.empty()) << error;
  const struct {
    uint8_t subId, pressureUnit, celsius;
    const char* p;  // exact text, or nullptr for the value below
    double pValue;
    const char* t;
    double tValue;
  } cases[] = {
      {4, 1, 1, nullptr, 1000.0, nullptr, 50.0},  {1, 0, 0, nullptr, 6894.76, nullptr, 122.0},
      {4, 2, 1, nullptr, 68.9476, nullptr, 50.0}, {2, 0, 1, "0.00000", 0, nullptr, 50.0},
      {2, 2, 0, "0.00000", 0, nullptr, 122.0},    {0, 1, 0, "0.00000", 0, "32.00000", 0},
      {3, 1, 0, "0.00000", 0, "32.00000", 0},     {0, 1, 1, "0.00000", 0, "0.00000", 0},
  };
  for (const auto& c : cases) {
    sim::ToolConfig config;
    config.sensorType = c.subId;
    config.liveCounts = {{counts.temperature, counts.pressure}};
    Start(config);
    sim::LayCoefficientBlock(tool->Flash(), text);
    form->PressureUnitCode = c.pressureUnit;
    form->TemperatureIsCelsius = c.celsius;
    Run(2, 2);
    // A failed load would also show zeros, and the zero cases would then pass for the wrong
    // reason.
    ASSERT_TRUE(Messages().empty()) << int(c.subId);
    const auto boxes = Boxes(*form);
    for (const char* p : {"p", "pAvg"}) {
      if (c.p != nullptr) {
        EXPECT_EQ(boxes.at(p), QString::fromLatin1(c.p)) << p << " " << int(c.subId);
      } else {
        // The tolerance is relative, 0.02 at 1000 psi, because the pressure passes through rounded
        // counts and float coefficients.
        EXPECT_NEAR(boxes.at(p).toDouble(), c.pValue, c.pValue * 2e-5) << p << int(c.subId);
        EXPECT_EQ(boxes.at(p).section(QLatin1Char('.'), 1).size(), 5) << p;
      }
    }
    for (const char* t : {"t", "tAvg"}) {
      if (c.t != nullptr) {
        EXPECT_EQ(boxes.at(t), QString::fromLatin1(c.t)) << t << " " << int(c.subId);
      } else {
        EXPECT_NEAR(boxes.at(t).toDouble(), c.tValue, 1e-3) << t << " " << int(c.subId);
      }
    }
  }
}

TEST_F(LiveCalibrationWindow, ValuesUseTheUsersDecimalSeparator) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  sim::ToolConfig config;
  config.sensorType = 2;
  Start(config);
  Run(2, 2);
  // The default locale belongs to the whole process and is put back before the checks, so later
  // tests see the point again.
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(form->EditCalibrateP->text(), QStringLiteral("0,00000"));
  EXPECT_EQ(form->EditCalibrateTAvg->text(), QStringLiteral("0,00000"));
}

TEST_F(LiveCalibrationWindow, FilterThatIsNoWholeNumberTakesNoReading) {
  for (const char* text : {"", "abc", "1.5"}) {
    Start();
    SetFilterText(QString::fromLatin1(text));
    form->ButtonCalibrateStart->click();
    ASSERT_EQ(Messages().size(), 1u) << text;
    EXPECT_TRUE(Messages()[0].contains(QStringLiteral("not a valid integer"))) << text;
    // The filter is checked before anything is sent, so not even the load of the coefficients
    // reaches the tool.
    EXPECT_TRUE(tool->FrameLog().empty()) << text;
    EXPECT_EQ(prompts.Beeps, 0);
    ExpectIdle();
  }

  // Emptied during the readings: the run ends before the next request.
  Start();
  bool emptied = false;
  // The handler returns false and never clicks Stop, so the run has to end by itself: the filter
  // is read again before each request, and the empty text prevents the second.
  env.onEvent = [&] {
    if (!emptied && tool->CommandCount(kLiveCounts) == 1) {
      emptied = true;
      SetFilterText(QString());
    }
    return false;
  };
  form->ButtonCalibrateStart->click();
  EXPECT_EQ(tool->CommandCount(kLiveCounts), 1u);
  const std::vector<QString> messages = Messages();
  ASSERT_EQ(messages.size(), 2u);  // the failed load, then the filter
  EXPECT_EQ(messages[0], kLoadFailed);
  EXPECT_TRUE(messages[1].contains(QStringLiteral("not a valid integer")));
  ExpectIdle();
}

}  // namespace
}  // namespace downsight::test
