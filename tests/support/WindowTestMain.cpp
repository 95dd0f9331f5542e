// Test main with the QApplication that the widgets need; without a display it runs offscreen,
// also when the test list is collected at build time. The texts follow the C locale unless a test
// chooses another; the environment's locale still reaches the C library, as in the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

#include "units/UserFormat.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QLocale::setDefault(QLocale::c());
  QApplication app(argc, argv);
  // As the program does: the application object took the C library's locale from the environment.
  downsight::KeepCNumberFormat();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
