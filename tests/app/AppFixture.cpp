/*
 * Runs each test in its own temporary directory, so the relative name Vessa.cfg refers to a fresh
 * file, and builds the window over the fixture's prompts, clock and port.
 */
#include "AppFixture.h"

#include <QFile>
#include <QRadioButton>

#include "app/RadioGroup.h"

namespace downsight::test {

void FormTest::SetUp() {
  ASSERT_TRUE(dir.isValid());
  previousDirectory = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  // Every wait lets Qt dispatch its events, as the window's event loop does.
  environment.onEvent = [] {
    QCoreApplication::processEvents();
    return false;
  };
}

void FormTest::TearDown() {
  form.reset();
  // No event loop runs between tests, so deletions queued by the window are delivered here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QDir::setCurrent(previousDirectory);
  // The environment belongs to the whole process and would leak into the next test.
  qunsetenv("DOWNSIGHT_PORTS");
}

void FormTest::WriteSettings(const QByteArray& bytes) {
  QFile file(QStringLiteral("Vessa.cfg"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray FormTest::ReadSettings() const {
  QFile file(QStringLiteral("Vessa.cfg"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

bool FormTest::SettingsExist() const {
  return QFile::exists(QStringLiteral("Vessa.cfg"));
}

TForm1& FormTest::Start(const QStringList& arguments) {
  FormContext context{prompts, environment, &port, arguments};
  // The new window is constructed before the old one is destroyed, so a test that starts again
  // calls form.reset() first.
  form = std::make_unique<TForm1>(context);
  return *form;
}

void ClickRadio(TForm1& form, const char* groupName, int index) {
  auto* group = form.findChild<RadioGroup*>(QString::fromLatin1(groupName));
  ASSERT_NE(group, nullptr) << groupName;
  QRadioButton* button = group->Button(index);
  ASSERT_NE(button, nullptr) << groupName << " item " << index;
  button->click();
}

}  // namespace downsight::test
