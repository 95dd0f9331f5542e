// The small windows of a download: the progress window with its launcher-entry progress, the
// waiting window and the job dialog.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "FixedPitch.h"
#include "LauncherEntrySpy.h"
#include "app/ProgressFrm.h"
#include "app/RadioGroup.h"
#include "app/TaskBarProgress.h"
#include "app/WaitingInformationFrm.h"
#include "download/window/DownloadDialogue.h"

namespace downsight::test {
namespace {

// Built from the names of the suite and the test, so that each test's listener has a connection
// name of its own.
QString ConnectionName() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return QStringLiteral("listener-%1-%2")
      .arg(QString::fromLatin1(info->test_suite_name()), QString::fromLatin1(info->name()));
}

class ProgressWindow : public ::testing::Test {
 protected:
  // No bus unless a test gives one.
  void SetUp() override { TTaskBarProgress::SetBusAddress(QString()); }
  // The address is static and outlives the windows, so it is put back after each test.
  void TearDown() override { TTaskBarProgress::SetBusAddress(std::nullopt); }
};

TEST_F(ProgressWindow, LayoutAsCreated) {
  QWidget owner;
  TProgressForm form(&owner);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Progress"));
  EXPECT_EQ(form.size(), QSize(380, 118));
  EXPECT_FALSE(form.isVisible());
  // No title-bar buttons: the user cannot close it.
  EXPECT_TRUE(form.windowFlags() & Qt::CustomizeWindowHint);
  EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(form.windowFlags() & Qt::WindowSystemMenuHint);
  EXPECT_EQ(form.Label1->text(), QStringLiteral("Percent Finished: "));
  EXPECT_EQ(form.lblPercent->text(), QStringLiteral("0 %"));
  // A new window shows a full bar beside the text "0 %"; the two agree from the first SetProgress
  // call onwards.
  EXPECT_EQ(form.pbProgress->value(), 100);
  EXPECT_EQ(form.pbProgress->maximum(), 100);
  EXPECT_EQ(form.pbProgress->geometry(), QRect(12, 57, 357, 23));
  EXPECT_EQ(form.lblCaption->geometry(), QRect(13, 9, 326, 18));
  EXPECT_EQ(form.Label1->pos(), QPoint(13, 34));
  EXPECT_EQ(form.lblPercent->pos(), QPoint(131, 34));
  EXPECT_EQ(form.lblTimeRemainingCaption->pos(), QPoint(13, 90));
  EXPECT_EQ(form.lblTimeRemaining->pos(), QPoint(241, 90));
}

TEST_F(ProgressWindow, PercentTextAndBarCapped) {
  struct Case {
    int percent;
    const char* time;
    const char* shown;
    int bar;
  };
  // Values above 100 are capped in both the text and the bar, so 137 shows as "100 %". The time
  // text is taken over as given, even when blank or empty.
  const Case cases[] = {
      {0, " ", "0 %", 0},
      {37, "2 Minutes, 5 Seconds", "37 %", 37},
      {100, "0 Seconds", "100 %", 100},
      {137, "", "100 %", 100},
  };
  QWidget owner;
  TProgressForm form(&owner);
  for (const Case& c : cases) {
    form.SetProgress(c.percent, QString::fromLatin1(c.time));
    EXPECT_EQ(form.lblPercent->text(), QString::fromLatin1(c.shown)) << c.percent;
    EXPECT_EQ(form.lblTimeRemaining->text(), QString::fromLatin1(c.time)) << c.percent;
    EXPECT_EQ(form.pbProgress->value(), c.bar) << c.percent;
  }
}

TEST_F(ProgressWindow, CaptionsMoveTheTimeTwoPixelsBehindItsCaption) {
  QWidget owner;
  TProgressForm form(&owner);
  form.SetCaptions(QStringLiteral("Download Progress - Job 2"),
                   QStringLiteral("Data is downloading, please wait..."),
                   QStringLiteral("Time remaining: "));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Download Progress - Job 2"));
  EXPECT_EQ(form.lblCaption->text(), QStringLiteral("Data is downloading, please wait..."));
  EXPECT_EQ(form.lblTimeRemainingCaption->text(), QStringLiteral("Time remaining: "));
  const QLabel* caption = form.lblTimeRemainingCaption;
  // The time is placed from the caption's width, so the caption has to be resized to its new text
  // before the time label is moved.
  EXPECT_EQ(form.lblTimeRemaining->x(), caption->x() + caption->width() + 2);
  EXPECT_EQ(form.lblTimeRemaining->y(), 90);
  const int first = form.lblTimeRemaining->x();

  form.SetCaptions(QStringLiteral("Download Progress"), QStringLiteral("Saving"),
                   QStringLiteral("Estimated time remaining for this step: "));
  EXPECT_EQ(form.lblTimeRemaining->x(), caption->x() + caption->width() + 2);
  // The second caption is longer, which shows that the place is worked out again on each call and
  // not kept from the first.
  EXPECT_GT(form.lblTimeRemaining->x(), first);
}

// The launcher entry names the desktop entry the application gives itself at start.
TEST(Desktop, TheApplicationNamesTheDesktopEntryOfItsLauncherEntry) {
  SetApplicationIdentity();
  EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("downsight"));
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Wellbench"));
  // A launcher matches progress updates to an application by this URI. If the desktop file name
  // and the constant drifted apart, the updates would go to no entry.
  EXPECT_EQ(QStringLiteral("application://%1.desktop").arg(QGuiApplication::desktopFileName()),
            QString::fromLatin1(kLauncherEntryAppUri));
}

TEST_F(ProgressWindow, LauncherEntryFollowsTheWindow) {
  LauncherEntrySpy spy;
  ASSERT_TRUE(spy.Start(ConnectionName())) << "no private bus";
  // The address has to be set before the window is created, since the window takes hold of the bus
  // and sends its first update on creation.
  TTaskBarProgress::SetBusAddress(spy.Address());
  QWidget owner;
  auto form = std::make_unique<TProgressForm>(&owner);
  EXPECT_TRUE(TTaskBarProgress::Held());
  form->SetProgress(37, QStringLiteral(" "));
  form->SetProgress(250, QStringLiteral(" "));
  // Destroying the window is what hides the launcher's progress and lets go of the bus; no
  // separate call is needed.
  form.reset();
  EXPECT_FALSE(TTaskBarProgress::Held());
  // The next window shows indeterminate progress again from its creation.
  form = std::make_unique<TProgressForm>(&owner);
  // Updates arrive asynchronously, so the test waits for all five: creation, 37, 250, destruction
  // and the second creation. The ASSERT also keeps the indexing below in range.
  ASSERT_TRUE(spy.WaitFor(5));

  for (const LauncherEntrySpy::Update& u : spy.updates) {
    EXPECT_EQ(u.path, QStringLiteral("/com/canonical/unity/launcherentry/downsight"));
    EXPECT_EQ(u.appUri, QStringLiteral("application://downsight.desktop"));
  }
  const QVariantMap start = {{QStringLiteral("progress-visible"), true},
                             {QStringLiteral("progress"), 0.0}};
  EXPECT_EQ(spy.updates[0].properties, start);
  // Later updates carry just the property that changed, as a fraction: 37 percent is 0.37, and 250
  // is capped to 1.0.
  EXPECT_EQ(spy.updates[1].properties, (QVariantMap{{QStringLiteral("progress"), 0.37}}));
  EXPECT_EQ(spy.updates[2].properties, (QVariantMap{{QStringLiteral("progress"), 1.0}}));
  EXPECT_EQ(spy.updates[3].properties, (QVariantMap{{QStringLiteral("progress-visible"), false}}));
  EXPECT_EQ(spy.updates[4].properties, start);
}

TEST_F(ProgressWindow, WithoutABusTheWindowWorksTheSame) {
  // With std::nullopt the window would look for the session bus, so its address is taken out of
  // the environment to leave that round without a bus as well.
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  for (const std::optional<QString>& address :
       {std::optional<QString>(QString()), std::optional<QString>(std::nullopt)}) {
    TTaskBarProgress::SetBusAddress(address);
    QWidget owner;
    TProgressForm form(&owner);
    EXPECT_FALSE(TTaskBarProgress::Held());
    form.SetProgress(37, QStringLiteral("2 Minutes, 5 Seconds"));
    EXPECT_EQ(form.lblPercent->text(), QStringLiteral("37 %"));
    EXPECT_EQ(form.pbProgress->value(), 37);
  }
}

TEST(WaitingWindow, LayoutAndMessage) {
  QWidget owner;
  TWaitingInformationForm form(&owner);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Information"));
  EXPECT_EQ(form.size(), QSize(411, 68));
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  // Without a close button the user cannot dismiss the window while the work it announces is going
  // on.
  EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(form.Label1->text().isEmpty());
  EXPECT_EQ(form.Label1->pos(), QPoint(20, 16));
  EXPECT_EQ(form.Label1->alignment(), Qt::AlignCenter);
  EXPECT_EQ(form.Label1->font().pixelSize(), 15);

  form.showMessage(QStringLiteral("Retrieving jobs from the gauge, please wait..."));
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.Label1->text(), QStringLiteral("Retrieving jobs from the gauge, please wait..."));
  // Sized to its text, growing to the right.
  EXPECT_EQ(form.Label1->pos(), QPoint(20, 16));
  // The label has no text at creation, so its width must be set again with each message; otherwise
  // the text would be cut off.
  EXPECT_EQ(form.Label1->width(), form.Label1->sizeHint().width());
}

TEST(JobDialog, LayoutAsCreated) {
  QWidget owner;
  TDownloadDlg dialog(&owner);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Data Download"));
  EXPECT_EQ(dialog.size(), QSize(269, 283));
  EXPECT_FALSE(dialog.OKBtn->isEnabled());
  EXPECT_TRUE(dialog.OKBtn->isDefault());
  EXPECT_EQ(dialog.OKBtn->text(), QStringLiteral("OK"));
  EXPECT_EQ(dialog.CancelBtn->text(), QStringLiteral("Cancel"));
  EXPECT_EQ(dialog.OKBtn->geometry(), QRect(42, 237, 75, 24));
  EXPECT_EQ(dialog.CancelBtn->geometry(), QRect(153, 237, 75, 24));
  EXPECT_TRUE(dialog.rgJobVersion->isHidden());
  EXPECT_EQ(dialog.rgJobVersion->currentIndex(), 0);
  EXPECT_EQ(dialog.Label1->text(), QStringLiteral("Select A Job To Download..."));
  EXPECT_EQ(dialog.Label3->text(), QStringLiteral("Tool Serial #:"));
  EXPECT_EQ(dialog.lblSerialNo->text(), QStringLiteral("..."));
  EXPECT_TRUE(dialog.Label2->text().isEmpty());
  // The characters of the job lines ("Job  1. 3069 Samples") take equal room, so the full
  // stops line up.
  EXPECT_TRUE(EqualAdvances(dialog.lstJobs->font(), QStringLiteral("Job 0123456789.Samples")));
  // Starts at -1 to show that GetSelection writes the version even when no job is selected and the
  // return value is -1.
  int version = -1;
  EXPECT_EQ(dialog.GetSelection(version), -1);
  EXPECT_EQ(version, 0);

  dialog.SetSerialNumber(QStringLiteral("1234"));
  EXPECT_EQ(dialog.lblSerialNo->text(), QStringLiteral("1234"));
}

TEST(JobDialog, TotalCountsTheLines) {
  QWidget owner;
  TDownloadDlg dialog(&owner);
  const char* const expected[] = {"Total 1 Job", "Total 2 Jobs", "Total 3 Jobs"};
  for (const char* total : expected) {
    // The same text is added three times: lines are not checked for duplicates, and each one
    // counts towards the total.
    dialog.AddJob(QStringLiteral("Job  1. 3069 Samples"));
    EXPECT_EQ(dialog.Label2->text(), QString::fromLatin1(total));
    // QRect::right() is x + width - 1, so the 1 is added to get the true edge. It stays at 265,
    // which means that the label grows to the left as its text gets longer.
    EXPECT_EQ(dialog.Label2->geometry().right() + 1, 265);
  }
  EXPECT_EQ(dialog.lstJobs->count(), 3);
  // Adding lines selects none of them, so OK has to wait for the user's choice.
  EXPECT_FALSE(dialog.OKBtn->isEnabled());
}

TEST(JobDialog, OkFollowsTheSelection) {
  QWidget owner;
  TDownloadDlg dialog(&owner);
  dialog.AddJob(QStringLiteral("Job  1. 3069 Samples"));
  dialog.AddJob(QStringLiteral("Job  2. 1023 Samples"));
  dialog.lstJobs->setCurrentRow(1);
  EXPECT_TRUE(dialog.OKBtn->isEnabled());
  int version = -1;
  EXPECT_EQ(dialog.GetSelection(version), 1);
  // Clearing the selection leaves the current row where it was, so both OK and GetSelection must
  // go by the selection and not by the current row.
  dialog.lstJobs->clearSelection();
  EXPECT_FALSE(dialog.OKBtn->isEnabled());
  EXPECT_EQ(dialog.GetSelection(version), -1);
}

TEST(JobDialog, DoubleClickAcceptsWithOrWithoutALine) {
  // Row 1 is a click on the second line; -1 stands for the empty area below the lines, where
  // nothing becomes selected.
  for (int row : {1, -1}) {
    QWidget owner;
    TDownloadDlg dialog(&owner);
    dialog.AddJob(QStringLiteral("Job  1. 3069 Samples"));
    dialog.AddJob(QStringLiteral("Job  2. 1023 Samples"));
    dialog.show();
    // Item rectangles are known only after a layout, so it is forced here before the click
    // position is worked out.
    dialog.lstJobs->doItemsLayout();
    QWidget* viewport = dialog.lstJobs->viewport();
    const QPoint where = row >= 0
                             ? dialog.lstJobs->visualItemRect(dialog.lstJobs->item(row)).center()
                             : QPoint(viewport->width() / 2, viewport->height() - 3);
    // A double-click begins as a click.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, where);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, where);
    // A double-click accepts the dialog even with no line selected, so a caller must still handle
    // a selection of -1 after Accepted.
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << row;
    int version = -1;
    EXPECT_EQ(dialog.GetSelection(version), row);
  }
}

TEST(JobDialog, CancelRejects) {
  QWidget owner;
  TDownloadDlg dialog(&owner);
  dialog.AddJob(QStringLiteral("Job  1. 3069 Samples"));
  // A line is selected so that OK would be possible; the rejection then comes from Cancel alone.
  dialog.lstJobs->setCurrentRow(0);
  dialog.show();
  dialog.CancelBtn->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace downsight::test
