#pragma once
// What a fixed-pitch text shows: every character of a text takes the same room, so columns of
// such texts line up whatever font the machine resolved.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QString>

namespace downsight::test {

inline ::testing::AssertionResult EqualAdvances(const QFont& font, const QString& characters) {
  const QFontMetricsF metrics(font);
  const qreal first = metrics.horizontalAdvance(characters.at(0));
  if (first <= 0) return ::testing::AssertionFailure() << "no room for the first character";
  for (const QChar c : characters) {
    const qreal advance = metrics.horizontalAdvance(c);
    if (advance != first) {
      return ::testing::AssertionFailure()
             << "'" << QString(c).toStdString() << "' takes " << advance << " px, '"
             << QString(characters.at(0)).toStdString() << "' " << first << " px in "
             << QFontInfo(font).family().toStdString();
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace downsight::test
