#pragma once
// A temporary current directory of the running test's own: test cases run as parallel processes,
// so every file a test writes lies in a directory named after it. The previous current directory
// comes back when it ends.
#include <QString>
#include <QTemporaryDir>

namespace downsight::test {

class TestDirectory {
 public:
  TestDirectory();
  ~TestDirectory();
  TestDirectory(const TestDirectory&) = delete;
  TestDirectory& operator=(const TestDirectory&) = delete;

  bool IsValid() const { return dir_.isValid(); }
  QString path() const { return dir_.path(); }
  // A path inside the directory.
  QString Path(const QString& name) const;

 private:
  QTemporaryDir dir_;
  QString previous_;
};

}  // namespace downsight::test
