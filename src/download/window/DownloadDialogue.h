#pragma once
// The job dialog of "Download": the jobs found in the tool, one line each, of which the user
// picks one.
#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;

namespace downsight {

class RadioGroup;

class TDownloadDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TDownloadDlg(QWidget* Owner);

  void SetSerialNumber(const QString& S);
  // Appends a job line and counts the lines in Label2 ("Total 1 Job", "Total 3 Jobs").
  void AddJob(const QString& Line);
  // The selected line (-1 for none); Version gets the index of rgJobVersion.
  int GetSelection(int& Version) const;

  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QFrame* Bevel1;
  QListWidget* lstJobs;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* lblSerialNo;
  RadioGroup* rgJobVersion;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  // OK is enabled exactly while a line is selected.
  void lstJobsClick();
  // A double-click anywhere in the list closes the dialog as OK, with or without a selection.
  void lstJobsDblClick();
};

}  // namespace downsight
