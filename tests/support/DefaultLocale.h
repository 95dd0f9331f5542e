#pragma once
// Qt's default locale set for a scope: the one locale the program reads the user's regional
// formats from. The window tests run in the C locale otherwise.
#include <QLocale>
#include <QString>

namespace downsight::test {

class DefaultLocale {
 public:
  DefaultLocale() = default;
  explicit DefaultLocale(const char* name) { Set(name); }
  ~DefaultLocale() { QLocale::setDefault(QLocale::c()); }
  DefaultLocale(const DefaultLocale&) = delete;
  DefaultLocale& operator=(const DefaultLocale&) = delete;
  static void Set(const char* name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
};

}  // namespace downsight::test
