// The application's start-up over a real serial port: the main window with QtSerialTransport and
// QtLinkEnvironment finds downsight-toolsim on a pseudo-terminal named in DOWNSIGHT_PORTS, and
// the tool's frame log shows every command of the search and the read, byte for byte.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ScriptedPrompts.h"
#include "ToolSimProcess.h"
#include "app/MainForm.h"
#include "link/QtLinkEnvironment.h"
#include "link/QtSerialTransport.h"
#include "units/UserFormat.h"

namespace downsight::test {
namespace {

// Every line of the frame log: time, " ms ", the status padded to 12 characters, a blank, the
// frame in hex from its start byte on.
constexpr const char* kTimeUnit = " ms ";
constexpr int kStatusWidth = 12;

// The good frames of the log, in hex.
std::vector<std::string> LoggedFrames(const QString& path) {
  std::vector<std::string> frames;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return frames;
  for (const QByteArray& line : file.readAll().split('\n')) {
    const int unit = line.indexOf(kTimeUnit);
    if (unit < 0) continue;
    const int statusAt = unit + static_cast<int>(qstrlen(kTimeUnit));
    const QByteArray status = line.mid(statusAt, kStatusWidth).trimmed();
    const QByteArray hex = line.mid(statusAt + kStatusWidth + 1).trimmed();
    frames.push_back(status == "good" ? hex.toStdString() : "(" + status.toStdString() + ")");
  }
  return frames;
}

struct ModuleCase {
  const char* option;
  const char* deviceId;
  const char* readOutEdit;  // an edit of the module's read-out and what it shows
  const char* readOut;
};

void PrintTo(const ModuleCase& c, std::ostream* out) {
  *out << c.option;
}

class StartupOverPseudoTerminal : public ::testing::TestWithParam<ModuleCase> {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "downsight_e2e_startup_tests";
    static char* argv[] = {name, nullptr};
    QLocale::setDefault(QLocale::c());
    if (QApplication::instance() == nullptr) app_ = std::make_unique<QApplication>(argc, argv);
    KeepCNumberFormat();
  }
  // The application object must go before the program's static objects do.
  static void TearDownTestSuite() { app_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    previousDirectory = QDir::currentPath();
    // The start-up writes its settings file into the current directory.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
  }
  void TearDown() override {
    QDir::setCurrent(previousDirectory);
    qunsetenv("DOWNSIGHT_PORTS");
  }

  static std::unique_ptr<QApplication> app_;
  QTemporaryDir dir;
  QString previousDirectory;
};

std::unique_ptr<QApplication> StartupOverPseudoTerminal::app_;

TEST_P(StartupOverPseudoTerminal, SearchAndReadFramesInOrderAndThePagesShowTheTool) {
  const ModuleCase& c = GetParam();
  const QString log = dir.filePath(QStringLiteral("frames.log"));
  ToolSimProcess sim{QStringLiteral(DOWNSIGHT_TOOLSIM_PATH)};
  ASSERT_TRUE(sim.Start({"--device-type", c.option, "--tool-info", "--log", log}));
  qputenv("DOWNSIGHT_PORTS", QByteArray::fromStdString(sim.Slave()));

  ScriptedPrompts prompts;
  QtLinkEnvironment environment;
  QtSerialTransport port;
  {
    TForm1 form(FormContext{prompts, environment, &port, {}});
    EXPECT_TRUE(prompts.Shown.empty());
    EXPECT_EQ(form.Link.PortNumber, 1);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(form.EditDeviceID->text(), QString::fromLatin1(c.deviceId));
    EXPECT_EQ(form.EditSN->text(), QStringLiteral("1234"));
    EXPECT_EQ(form.EditSN2->text(), QStringLiteral("1234"));
    EXPECT_EQ(form.EditPrRating->text(), QStringLiteral("10000"));
    EXPECT_EQ(form.ButtonReadSNProgram->text(), QStringLiteral("Serial: 1234"));
    EXPECT_EQ(form.EditFirmwareVersion2->text(), QStringLiteral("DS-SENSOR V2.14"));
    EXPECT_EQ(form.findChild<QLineEdit*>(QString::fromLatin1(c.readOutEdit))->text(),
              QString::fromLatin1(c.readOut));
    EXPECT_EQ(form.EditBatteryTotal2->text(), QStringLiteral("10.00"));
    EXPECT_TRUE(form.ButtonSaveCalInfo2->isEnabled());
    form.close();
  }
  const std::vector<std::string> expected = {
      "37 01 03 00 A8 55 C8",           // ping
      "37 01 03 00 A8 55 C8",           // ping
      "37 46 06 00 00 00 00 A8 55 8A",  // firmware version
      "37 00 06 00 00 00 00 A8 55 CC",  // identity
      "37 47 06 01 00 00 00 A8 55 8A",  // information status, parameter 1
      "37 40 06 00 03 00 00 A8 55 8F",  // block 3 of sector 0
      "37 54 06 00 00 00 00 A8 55 98",  // EEPROM chunk (0, 0)
      "37 74 06 00 00 00 00 A8 55 B8",  // radio configuration, mode 0
      "37 5D 06 00 00 00 00 A8 55 91",  // battery record
  };
  EXPECT_EQ(LoggedFrames(log), expected);
}

const ModuleCase kModules[] = {
    {"xbee", "0x25", "EditXBEENetworkIDRead", "7FFF"},
    {"lora", "0x29", "EditLoraInfoSyncword", "1985"},
    {"zigbee", "0x24", "EditPAN_ID", "8208"},
};

std::string ModuleName(const ::testing::TestParamInfo<ModuleCase>& param) {
  return param.param.option;
}

INSTANTIATE_TEST_SUITE_P(ThreeModules, StartupOverPseudoTerminal, ::testing::ValuesIn(kModules),
                         ModuleName);

}  // namespace
}  // namespace downsight::test
