// The Program and Utilities pages' maintenance end to end: the main window with its real serial
// path against downsight-toolsim on a pseudo-terminal programs the worked example, reads it back,
// resets the tool and formats it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>

#include "MainFormEndToEnd.h"
#include "ScriptedPrompts.h"
#include "TestDirectory.h"
#include "app/MainForm.h"
#include "link/QtLinkEnvironment.h"
#include "link/QtSerialTransport.h"

namespace downsight::test {
namespace {

// Adds a compact view of the program grid to the fixture, so that one comparison covers the step
// rows both after programming and after reading back.
class MaintenanceEndToEnd : public MainFormEndToEnd {
 protected:
  QStringList Steps() const {
    QStringList cells;
    // Rows 2 to 4 give one text each, column 1 before column 2, as in "10/24"; an empty row gives
    // "/", which shows that no third step appeared.
    for (int row = 2; row <= 4; ++row)
      cells << form->GridCell(1, row) + QLatin1Char('/') + form->GridCell(2, row);
    return cells;
  }
};

TEST_F(MaintenanceEndToEnd, ProgramReadBackResetAndFormat) {
  Connect({QStringLiteral("--jobs"), QStringLiteral("2"), QStringLiteral("--format-time"),
           QStringLiteral("120000")});
  // Two steps are typed in; column 2 holds hours, and 24 + 0.5 gives the 24.5 hours expected
  // below.
  form->SetGridCell(1, 2, QStringLiteral("10"));
  form->SetGridCell(2, 2, QStringLiteral("24"));
  form->SetGridCell(1, 3, QStringLiteral("2"));
  form->SetGridCell(2, 3, QStringLiteral("0.5"));
  // Programming asks for confirmation, so the answer must be waiting before the click.
  prompts.AnswerQuestion(true);
  form->ButtonProgramTool->click();
  EXPECT_EQ(Steps(), (QStringList{"10/24", "2/0.5", "/"}));
  EXPECT_EQ(form->GridCell(0, 0), QStringLiteral("Done"));
  EXPECT_EQ(form->LabelProgramNumSamples->text(), QStringLiteral("9572 samples"));
  EXPECT_EQ(form->LabelProgramHours->text(), QStringLiteral("24.5 hours"));
  EXPECT_EQ(form->LabelProgrammAhrs->text(), QStringLiteral("43 mA Hours"));
  QFile log(dir->Path(QStringLiteral("Vessa.log")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray bytes = log.readAll();
  // The log's first line is skipped, up to and including its line end; everything after it must
  // match byte for byte.
  const int afterFirst = bytes.indexOf("\r\n") + 2;
  EXPECT_EQ(bytes.mid(afterFirst),
            "10   24\r\n2   0.5\r\n2 to end\r\nData Erased\r\n9572 samples\r\n24.5 hours\r\n"
            "43 mA Hours\r\n\r\n");

  // Column 1 is emptied so that the values compared next must come from the tool and not from the
  // typing above.
  for (int row = 2; row <= 3; ++row) form->SetGridCell(1, row, QString());
  form->ButtonGetProgram->click();
  EXPECT_EQ(Steps(), (QStringList{"10/24", "2/0.5", "/"}));

  // No answer is queued for the reset: it must ask nothing, which the count of two prompts at the
  // end confirms.
  form->ButtonResetTool->click();
  EXPECT_TRUE(form->ButtonResetTool->isEnabled());

  prompts.AnswerQuestion(true);
  form->ButtonFormatTool->click();
  // The whole text is compared, so no other line may stand beside the notice.
  EXPECT_EQ(form->RichEdit1->toPlainText(),
            QStringLiteral("Formatting - Wait 2 minutes until the tool is formatted."));
  EXPECT_EQ(prompts.Texts().size(), 2u);  // the two questions, no message
  EXPECT_TRUE(form->ButtonFormatTool->isEnabled());
}

}  // namespace
}  // namespace downsight::test
