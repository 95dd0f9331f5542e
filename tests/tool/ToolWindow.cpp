/*
 * Runs the main window against a set of simulated serial devices and reads or works its controls
 * by object name. A test first adds its devices, which fill devicePaths and the bank together, and
 * then calls Start, which publishes the paths and creates the form. After that it drives the form
 * with Click and SetText and checks it with ExpectShown, ExpectIdle and the frames the tools
 * logged.
 */
#include "ToolWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace downsight::test {

const char* const kPingFrame = "37 01 03 00 A8 55 C8";
const char* const kFirmwareFrame = "37 46 06 00 00 00 00 A8 55 8A";
const char* const kIdentityFrame = "37 00 06 00 00 00 00 A8 55 CC";
const char* const kInfoStatusFrame = "37 47 06 01 00 00 00 A8 55 8A";
const char* const kInfoBlockFrame = "37 40 06 00 03 00 00 A8 55 8F";
const char* const kSettingsReadFrame = "37 54 06 00 00 00 00 A8 55 98";
const char* const kRadioMode0Frame = "37 74 06 00 00 00 00 A8 55 B8";
const char* const kRadioMode1Frame = "37 74 06 00 00 00 01 A8 55 B9";
const char* const kBatteryReadFrame = "37 5D 06 00 00 00 00 A8 55 91";

sim::Record64 SettingsRecord(std::initializer_list<uint8_t> bytes) {
  // The list may hold at most 64 bytes, as the copy has no bound of its own. SettingsRecord({1,
  // 2}) gives 01 02 and then 62 bytes of 0xFF.
  sim::Record64 r;
  r.fill(0xFF);
  std::copy(bytes.begin(), bytes.end(), r.begin());
  return r;
}

void ToolWindowTest::SetUp() {
  ASSERT_TRUE(dir.isValid());
  previousDirectory = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
}

void ToolWindowTest::TearDown() {
  // The form goes while the bank, the ports and the tools it works with still exist, and the
  // deferred deletes are sent for the same reason. The working directory is left before the member
  // `dir` removes it.
  form.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QDir::setCurrent(previousDirectory);
  // Keeps the device list from reaching a later test in the same process.
  qunsetenv("DOWNSIGHT_PORTS");
}

namespace {

// The index is the count of devices added so far, so the first one gets "port1". With `create`
// false only the path is made, and no file lies behind it.
std::string NewDevicePath(const QTemporaryDir& dir, size_t index, bool create) {
  const QString path = dir.filePath(QStringLiteral("port%1").arg(index + 1));
  if (create) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  }
  return path.toStdString();
}

}  // namespace

// The tool is held by pointer, so the returned reference and the one inside its port stay valid
// when more tools are added. Call this before Start, which reads devicePaths only once.
VirtualTool& ToolWindowTest::AddTool(const ToolConfig& config) {
  tools.push_back(std::make_unique<VirtualTool>(config));
  simPorts.push_back(std::make_unique<sim::SimSerialPort>(*tools.back(), env));
  devicePaths.push_back(NewDevicePath(dir, devicePaths.size(), true));
  bank.AddDevice({devicePaths.back(), simPorts.back().get(), true});
  return *tools.back();
}

void ToolWindowTest::AddSilentPort() {
  devicePaths.push_back(NewDevicePath(dir, devicePaths.size(), true));
  bank.AddDevice({devicePaths.back(), nullptr, true});
}

void ToolWindowTest::AddUnopenablePort() {
  devicePaths.push_back(NewDevicePath(dir, devicePaths.size(), true));
  bank.AddDevice({devicePaths.back(), nullptr, false});
}

void ToolWindowTest::AddMissingPort() {
  devicePaths.push_back(NewDevicePath(dir, devicePaths.size(), false));
  bank.AddDevice({devicePaths.back(), nullptr, true});
}

void ToolWindowTest::WriteSettings(const QByteArray& bytes) {
  // The relative name lands in the test's own directory, which SetUp made current.
  QFile file(QStringLiteral("Vessa.cfg"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

TForm1& ToolWindowTest::Start(const QStringList& arguments) {
  std::string list;
  // Joins the paths with colons and no leading one: two devices give "port1:port2", each with its
  // full path.
  for (const std::string& path : devicePaths) list += (list.empty() ? "" : ":") + path;
  // Must be set before the form is constructed, since the port search may already run then.
  qputenv("DOWNSIGHT_PORTS", QByteArray::fromStdString(list));
  FormContext context{prompts, env, &bank, arguments};
  form = std::make_unique<TForm1>(context);
  return *form;
}

// Pass the log size noted earlier as `from` to get only the frames that came after it; a value at
// or past the end gives an empty list.
std::vector<std::string> ToolWindowTest::Frames(const VirtualTool& tool, size_t from) {
  std::vector<std::string> frames;
  const auto& log = tool.FrameLog();
  for (size_t i = from; i < log.size(); ++i) frames.push_back(sim::HexText(log[i].bytes));
  return frames;
}

std::vector<uint8_t> ToolWindowTest::CodesOf(const VirtualTool& tool, size_t from) {
  // A frame too short to hold a code gives 0 instead of being left out, so the indexes match those
  // of Frames.
  std::vector<uint8_t> codes;
  const auto& log = tool.FrameLog();
  for (size_t i = from; i < log.size(); ++i)
    codes.push_back(log[i].bytes.size() > 1 ? log[i].bytes[1] : 0);
  return codes;
}

void ToolWindowTest::Click(const char* buttonName) {
  auto* button = form->findChild<QPushButton*>(QString::fromLatin1(buttonName));
  ASSERT_NE(button, nullptr) << buttonName;
  // Only an expectation, so a disabled button is reported and the click then has no effect. A
  // missing button ends Click but not the calling test.
  EXPECT_TRUE(button->isEnabled()) << buttonName;
  button->click();
}

QString ToolWindowTest::Shown(const char* name) {
  QWidget* w = form->findChild<QWidget*>(QString::fromLatin1(name));
  if (w == nullptr) {
    // ADD_FAILURE is used because the ASSERT macros cannot return from a function that has a
    // result.
    ADD_FAILURE() << "no control " << name;
    return {};
  }
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) return memo->toPlainText();
  if (auto* check = qobject_cast<QCheckBox*>(w))
    return check->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
  if (auto* button = qobject_cast<QPushButton*>(w)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* combo = qobject_cast<QComboBox*>(w)) return QString::number(combo->currentIndex());
  if (auto* spin = qobject_cast<QSpinBox*>(w)) return QString::number(spin->value());
  ADD_FAILURE() << "no text for " << name;
  return {};
}

void ToolWindowTest::ExpectShown(const std::vector<std::pair<const char*, QString>>& expected) {
  // Goes on after a mismatch, so one run reports all the controls that differ.
  for (const auto& [name, text] : expected) EXPECT_EQ(Shown(name), text) << name;
}

void ToolWindowTest::SetText(const char* editName, const QString& text) {
  QWidget* w = form->findChild<QWidget*>(QString::fromLatin1(editName));
  ASSERT_NE(w, nullptr) << editName;
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    // Setting the text emits textChanged but not textEdited, so handlers tied to typing alone do
    // not run.
    edit->setText(text);
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
    memo->setPlainText(text);
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    // A text that is not a number converts to 0 and selects the first entry.
    combo->setCurrentIndex(text.toInt());
  } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
    spin->setValue(text.toInt());
  } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
    // Any text other than "checked" clears the box.
    check->setChecked(text == QLatin1String("checked"));
  } else {
    ADD_FAILURE() << "cannot type into " << editName;
  }
}

void ToolWindowTest::ExpectIdle() {
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->ButtonConnectToTool->isEnabled());
  // The save buttons must follow the port: enabled while it is open, disabled while it is closed.
  // The connect button above must be enabled either way.
  EXPECT_EQ(form->ButtonSaveCalInfo->isEnabled(), form->Link.PortOpen());
  EXPECT_EQ(form->ButtonBatterySave2->isEnabled(), form->Link.PortOpen());
  // Null only when each override cursor that was set has also been restored.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace downsight::test
