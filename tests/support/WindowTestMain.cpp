// Test main with the QApplication that the widgets need; without a display it runs offscreen,
// also when the test list is collected at build time. The texts follow the C locale unless a test
// chooses another; the environment's locale still reaches the C library, as in the program. The
// fonts are the build's own choice, and the style and theme Qt's own, not the user's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QLocale>

#include "units/UserFormat.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QLocale::setDefault(QLocale::c());
  qunsetenv("QT_STYLE_OVERRIDE");
  qunsetenv("QT_QPA_PLATFORMTHEME");
#ifdef DOWNSIGHT_TEST_FONTS_CONF
  if (QFileInfo::exists(QStringLiteral(DOWNSIGHT_TEST_FONTS_CONF)))
    qputenv("FONTCONFIG_FILE", DOWNSIGHT_TEST_FONTS_CONF);
#endif
  QApplication app(argc, argv);
  // As the program does: the application object took the C library's locale from the environment.
  downsight::KeepCNumberFormat();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
