// Every road of the window against a tool that holds one reply back past its command's time-out
// (and then answers what queued meanwhile, in order): for each frame the road sends in turn, the
// user sees, gets and writes to the tool what the faultless road gives.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStringList>
#include <QTableWidget>
#include <QTextEdit>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "CalibrationFile.h"
#include "JobGenerator.h"
#include "SensorModel.h"
#include "SimWindowTest.h"
#include "ToolFault.h"
#include "download/window/DownloadDialogue.h"

namespace downsight::test {
namespace {

// The tool's hold: a little past the longest wait the road gives the command.
int HoldMs(uint8_t code, int lineHoldMs) {
  switch (code) {
    case 0x10:  // a line: 1000 ms, or 5000 ms in a page read
      return lineHoldMs;
    case 0x20:  // a page chunk, answered within the 50 ms pause
      return 300;
    case 0x74:  // the radio request
    case 0x5A:  // the coefficient set, answered within its 2000 ms pause
      return 2500;
    case 0x02:
    case 0x04:
    case 0x08:
    case 0x40:
    case 0x52:
    case 0x5D:
    case 0x5E:
      return 5500;
    default:
      return 1500;
  }
}

// What the user sees and gets after a road, and what the tool then holds.
struct Outcome {
  std::map<QString, QString> shown;  // every named control's text, value or state
  std::vector<QString> prompts;      // every prompt's text, in order
  std::map<QString, QByteArray> files;
  QByteArray eeprom;
  std::vector<size_t> flash;  // a digest of each block of the whole flash
  QString battery;
};

struct Road {
  const char* name;
  uint8_t deviceType;
  // Before the click: the answers queued, the controls filled.
  std::function<void(TForm1&, ScriptedPrompts&)> prepare;
  const char* button;
  // Controls whose text the virtual clock decides (times of day, running seconds).
  std::vector<const char*> clockShown;
  int lineHoldMs = 1500;
  // Whether the road's last frame is held too: a view that shows zeros for a lost last reply
  // cannot tell it from one that is still to come.
  bool holdsLast = true;
  // Lays what the road needs into the new tool (jobs, calibration data).
  std::function<void(sim::VirtualTool&)> fill;
  // The Utilities download logs each failed block read as it should, so its log is compared up
  // to the end of the listing; the counts file is compared whole.
  bool logUpToListing = false;
  // The first frame held: a view's single read, or the first of a page's lines, has nothing
  // before it that tells a held reply from a lost one.
  bool holdsFirst = true;
};

class HeldReplyWindow : public SimWindowTest, public ::testing::WithParamInterface<Road> {
 protected:
  // One run of the road on a new tool, in a new directory, with `faults`.
  Outcome Run(const std::vector<sim::FaultSpec>& faults, std::vector<uint8_t>* codes = nullptr) {
    CloseWindow();
    dir.reset();
    dir = std::make_unique<TestDirectory>();
    sim::ToolConfig config;
    config.deviceType = GetParam().deviceType;
    tool = std::make_unique<sim::VirtualTool>(config);
    if (GetParam().fill) GetParam().fill(*tool);
    OpenWindow(config);
    if (GetParam().prepare) GetParam().prepare(*form, prompts);
    prompts.Shown.clear();
    const size_t before = tool->FrameLog().size();
    for (const sim::FaultSpec& f : faults) tool->AddFault(f);
    auto* button = form->findChild<QWidget*>(QString::fromLatin1(GetParam().button));
    EXPECT_NE(button, nullptr);
    if (button == nullptr) return {};
    QMetaObject::invokeMethod(button, "click");
    if (codes != nullptr) {
      codes->clear();
      const auto& log = tool->FrameLog();
      for (size_t i = before; i < log.size(); ++i)
        codes->push_back(log[i].bytes.size() > 1 ? log[i].bytes[1] : 0);
    }
    return Take();
  }

  Outcome Take() {
    Outcome o;
    for (QWidget* w : form->findChildren<QWidget*>()) {
      const QString name = w->objectName();
      if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) continue;
      QString text;
      if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        text = edit->text();
      } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
        text = memo->toPlainText();
      } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
        text = rich->toPlainText();
      } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
        text = check->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
      } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        text = QString::number(combo->currentIndex()) + QLatin1Char(' ') + combo->currentText();
      } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        text = QString::number(spin->value());
      } else if (auto* label = qobject_cast<QLabel*>(w)) {
        text = label->text();
      } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
        for (int r = 0; r < table->rowCount(); ++r)
          for (int c = 0; c < table->columnCount(); ++c)
            if (const QTableWidgetItem* item = table->item(r, c))
              text += QStringLiteral("[%1,%2]%3").arg(r).arg(c).arg(item->text());
      } else {
        continue;
      }
      o.shown[name] = text.replace(dir->path(), QStringLiteral("<dir>"));  // each run's own
    }
    for (const char* name : GetParam().clockShown) o.shown.erase(QString::fromLatin1(name));
    o.shown.erase(QStringLiteral("EditWorkingDir"));  // each run's own directory
    o.shown.erase(QStringLiteral("RichEdit2"));       // the hidden log of page-write passes
    if (GetParam().logUpToListing) {
      QString& log = o.shown[QStringLiteral("RichEdit1")];
      const int end = log.indexOf(QStringLiteral("Finished - "));
      if (end >= 0) log = log.left(log.indexOf(QLatin1Char('\n'), end));
    }
    for (const PromptRecord& r : prompts.Shown) o.prompts.push_back(r.Text);
    QDirIterator it(dir->path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) continue;
      // The times of day that the program takes from the clock (the log's time of programming).
      QString text = QString::fromLatin1(file.readAll());
      text.replace(QRegularExpression(QStringLiteral("\\d{1,2}:\\d{2}:\\d{2}")),
                   QStringLiteral("<time>"));
      o.files[QDir(dir->path()).relativeFilePath(path)] = text.toLatin1();
    }
    for (int a = 0; a < 4; ++a)
      for (int b = 0; b < 4; ++b)
        o.eeprom.append(reinterpret_cast<const char*>(tool->EepromChunk(a, b).data()),
                        static_cast<int>(tool->EepromChunk(a, b).size()));
    for (int sector = 0; sector < tool->SectorCount(); ++sector) {
      for (int block = 0; block < kBlocksPerSector; ++block) {
        o.flash.push_back(std::hash<std::string_view>{}(std::string_view(
            reinterpret_cast<const char*>(tool->Flash().Block(sector, block)), kBlockSize)));
      }
    }
    const auto battery = tool->Battery().Encode();
    o.battery = QByteArray(reinterpret_cast<const char*>(battery.data()), 2).toHex();
    return o;
  }
};

// Where two texts part, with a little before it.
QString Around(const QString& text, const QString& other) {
  int i = 0;
  while (i < text.size() && i < other.size() && text[i] == other[i]) ++i;
  return text.mid(std::max(i - 40, 0), 120);
}

void ExpectSame(const Outcome& got, const Outcome& want) {
  for (const auto& [name, text] : want.shown) {
    const auto at = got.shown.find(name);
    const bool found = at != got.shown.end();
    EXPECT_TRUE(found && at->second == text)
        << name.toStdString() << ": " << (found ? Around(at->second, text).toStdString() : "(none)")
        << " instead of " << (found ? Around(text, at->second) : text).toStdString();
  }
  EXPECT_EQ(
      QStringList(got.prompts.begin(), got.prompts.end()).join(QLatin1Char('|')).toStdString(),
      QStringList(want.prompts.begin(), want.prompts.end()).join(QLatin1Char('|')).toStdString());
  EXPECT_EQ(got.files.size(), want.files.size());
  for (const auto& [name, bytes] : want.files) {
    const auto at = got.files.find(name);
    EXPECT_TRUE(at != got.files.end() && at->second == bytes) << name.toStdString();
  }
  EXPECT_TRUE(got.eeprom == want.eeprom) << "EEPROM";
  EXPECT_TRUE(got.flash == want.flash) << "flash";
  EXPECT_EQ(got.battery, want.battery);
}

TEST_P(HeldReplyWindow, OneReplyHeldBackChangesNothing) {
  std::vector<uint8_t> codes;
  const Outcome faultless = Run({}, &codes);
  ASSERT_FALSE(codes.empty());
  // The frames in turn: the first few, then every few, the last one too.
  std::vector<size_t> picked;
  for (size_t i = 0; i < codes.size(); i += i < 8 ? 1 : std::max<size_t>(codes.size() / 8, 1))
    picked.push_back(i);
  if (picked.back() != codes.size() - 1) picked.push_back(codes.size() - 1);
  if (!GetParam().holdsLast && picked.size() > 1) picked.pop_back();
  if (!GetParam().holdsFirst && picked.size() > 1) picked.erase(picked.begin());
  for (const size_t i : picked) {
    const uint8_t code = codes[i];
    int nth = 0;
    for (size_t k = 0; k <= i; ++k) nth += codes[k] == code;
    sim::FaultSpec held = ToolFault(sim::FaultKind::Hold, code, nth);
    held.param = HoldMs(code, GetParam().lineHoldMs);
    SCOPED_TRACE("frame " + std::to_string(i + 1) + " of " + std::to_string(codes.size()) +
                 ", code " + std::to_string(code) + " #" + std::to_string(nth));
    ExpectSame(Run({held}), faultless);
  }
}

constexpr uint8_t kXBee = 0x25, kZigBee = 0x24, kLoRa = 0x29;

// Reads what the tool holds into the window, as the user does before a save.
// Reads what the tool holds into the window, as the user does before a save, and confirms the
// power level.
void ReadFirst(TForm1& f, ScriptedPrompts& p) {
  f.ButtonReadToolInfo->click();
  p.AnswerQuestion(true);
}
// The same with every information box filled and a comment, so the whole block is written.
void ReadAndFill(TForm1& f, ScriptedPrompts& p) {
  ReadFirst(f, p);
  QLineEdit* const info[] = {f.EditSN,      f.EditPrRating, f.EditTpRating, f.EditLabelMemCapacity,
                             f.EditHousing, f.EditTranny,   f.EditMaxCalP,  f.EditMaxCalT,
                             f.EditCalDate, f.EditFrequency};
  for (QLineEdit* edit : info) edit->setText(QStringLiteral("7"));
  f.MemoUserComments->setPlainText(QStringLiteral("a comment"));
}
void Yes(TForm1&, ScriptedPrompts& p) {
  p.AnswerQuestion(true);
}

// Three jobs of 2, 3 and 1 blocks behind a bad block, and the calibration data they need.
void LayJobs(sim::VirtualTool& tool) {
  const sim::SensorModel model = sim::SensorModel::Standard();
  sim::InitializeMemory(tool.Flash(), {{0, 6}});
  std::string error;
  const std::string dat = sim::CalibrationDatText(model, {}, &error);
  EXPECT_TRUE(sim::LayCoefficientBlock(tool.Flash(), dat)) << error;
  std::vector<sim::JobSpec> jobs;
  for (const int samples : {1500, 3000, 500}) {
    sim::JobSpec job;
    job.sampleCount = samples;
    job.sampleIntervalSeconds = 10.0;
    const double hours = samples * 10.0 / 3600.0;
    job.profile = {{0, 14.7, 25}, {hours * 0.4, 3000, 80}, {hours, 1000, 60}};
    jobs.push_back(job);
  }
  sim::LayJobs(tool.Flash(), jobs, model, {});
  tool.ReadBadBlockTable();
}

// What a download's record file needs of the tool read.
void DownloadFields(TForm1& f) {
  f.ToolSettings.AtmosphericPressure = 14.7f;
  f.EditSN->setText(QStringLiteral("1234"));
  f.EditCalDate->setText(QStringLiteral("15/12/2026"));
  f.EditPrRating->setText(QStringLiteral("10000"));
}

const Road kRoads[] = {
    {"GraphDownload",
     kXBee,
     [](TForm1& f, ScriptedPrompts& p) {
       DownloadFields(f);
       p.AnswerModal([](QDialog& dialog) {
         dynamic_cast<TDownloadDlg&>(dialog).lstJobs->setCurrentRow(1);
         return QDialog::Accepted;
       });
       p.AnswerText(QDir::current().filePath(QStringLiteral("job2.rec")));
     },
     "ButtonDownload",
     {},
     1500,
     true,
     LayJobs},
    {"GetCalData",
     kXBee,
     [](TForm1& f, ScriptedPrompts&) { DownloadFields(f); },
     "ButtonReadCalInfo",
     {},
     1500,
     true,
     LayJobs},
    {"SaveDatToTool",
     kXBee,
     [](TForm1&, ScriptedPrompts& p) {
       std::string error;
       const std::string dat = sim::CalibrationDatText(sim::SensorModel::Standard(), {}, &error);
       const QString path = QDir::current().filePath(QStringLiteral("cal.dat"));
       QFile file(path);
       EXPECT_TRUE(file.open(QIODevice::WriteOnly) &&
                   file.write(dat.data(), static_cast<qint64>(dat.size())) ==
                       static_cast<qint64>(dat.size()))
           << error;
       p.AnswerText(path);
     },
     "ButtonSaveDat",
     {}},
    {"UtilitiesDownload",
     kXBee,
     [](TForm1& f, ScriptedPrompts& p) {
       DownloadFields(f);
       f.CheckBoxSaveCountsFirst->setChecked(true);
       p.AnswerText(QStringLiteral("2"));
       p.AnswerText(QStringLiteral("counts.rec"));
       p.AnswerText(QStringLiteral("15 Mar 2024 14:05:09"));
       p.AnswerText(QString());
     },
     "ButtonDownloadJob",
     {},
     1500,
     true,
     LayJobs,
     true},
    {"ReadToolInfoXBee", kXBee, nullptr, "ButtonReadToolInfo", {}},
    {"ReadToolInfoZigBee", kZigBee, nullptr, "ButtonReadToolInfo", {}},
    {"ReadToolInfoLoRa", kLoRa, nullptr, "ButtonReadToolInfo", {}},
    {"SaveToolInfoXBee", kXBee, ReadAndFill, "ButtonSaveCalInfo", {}},
    {"SaveToolInfoZigBee", kZigBee, ReadAndFill, "ButtonSaveCalInfo", {}},
    {"SaveToolInfoLoRa", kLoRa, ReadAndFill, "ButtonSaveCalInfo", {}},
    {"SaveRestrictedLoRa", kLoRa, ReadFirst, "ButtonSaveCalInfo2", {}},
    {"SaveRestrictedXBee", kXBee, ReadFirst, "ButtonSaveCalInfo2", {}},
    {"SaveDefaultLogging", kXBee, ReadFirst, "ButtonSaveDefaultLogging", {}},
    {"BatterySave",
     kXBee,
     [](TForm1& f, ScriptedPrompts&) {
       f.ButtonBatteryRead->click();
       f.EditBatteryTotal->setText(QStringLiteral("12.50"));
     },
     "ButtonBatterySave",
     {}},
    {"Erase", kXBee, Yes, "ButtonErase", {}},
    {"GetProgram", kXBee, nullptr, "ButtonGetProgram", {}},
    {"ProgramTool",
     kXBee,
     [](TForm1& f, ScriptedPrompts& p) {
       f.EditSN->setText(QStringLiteral("1234"));
       f.SetGridCell(1, 2, QStringLiteral("10"));
       f.SetGridCell(2, 2, QStringLiteral("24"));
       f.SetGridCell(1, 3, QStringLiteral("2"));
       f.SetGridCell(2, 3, QStringLiteral("0.5"));
       p.AnswerQuestion(true);
     },
     "ButtonProgramTool",
     {"LabelProgramTime", "LabelProgramDate"}},
    {"ReadSNCalibrate", kLoRa, nullptr, "ButtonReadSNCalibrate", {}},
    {"ReadPage", kXBee, nullptr, "ButtonReadPage", {}, 5500, true, nullptr, false, false},
    {"ReadEE", kXBee, nullptr, "ButtonReadEE", {}, 1500, false},
    {"BadBlockTable", kXBee, nullptr, "ButtonBadBlockTable", {}, 1500, false},
};

INSTANTIATE_TEST_SUITE_P(Roads, HeldReplyWindow, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace downsight::test
