/*
 * Makes a temporary directory named after the running test the process's current directory for the
 * lifetime of the object.
 */
#include "TestDirectory.h"

#include <gtest/gtest.h>

#include <QDir>

namespace downsight::test {

namespace {

QString TemplateForCurrentTest() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  QString name = info == nullptr ? QStringLiteral("test")
                                 : QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') +
                                       QString::fromLatin1(info->name());
  // Parameterized tests have slashes in their names, which would otherwise act as path separators.
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  return QDir::tempPath() + QStringLiteral("/downsight-") + name + QStringLiteral("-XXXXXX");
}

}  // namespace

TestDirectory::TestDirectory() : dir_(TemplateForCurrentTest()), previous_(QDir::currentPath()) {
  if (dir_.isValid()) QDir::setCurrent(dir_.path());
}

TestDirectory::~TestDirectory() {
  // Runs before the member dir_ is destroyed, so the directory is no longer current when it is
  // removed.
  QDir::setCurrent(previous_);
}

QString TestDirectory::Path(const QString& name) const {
  return QDir(dir_.path()).filePath(name);
}

}  // namespace downsight::test
