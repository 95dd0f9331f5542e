#include "app/MainForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/PageTabsAccessible.h"
#include "app/RadioGroup.h"
#include "app/Splash.h"

namespace downsight {

namespace {

constexpr int kFormWidth = 729;
constexpr int kFullHeight = 700;
// The splash stays at least this long.
constexpr uint32_t kSplashMinimumMs = 2000;
// The pause of the close after the port is shut.
constexpr uint32_t kClosePauseMs = 200;

}  // namespace

// prompts_ refers to ownPrompts_, not to context.prompts, so prompts shown through it meet the
// splash hook. The context's prompts and environment are held by reference and must outlive the
// window.
TForm1::TForm1(const FormContext& context, QWidget* parent)
    : QWidget(parent),
      Link(context.environment),
      Arguments(context.arguments),
      ownPrompts_(context.prompts),
      prompts_(ownPrompts_),
      environment_(context.environment) {
  // Every message belongs to the main window, and none is shown while the always-on-top
  // splash could hide it or block the start-up.
  prompts_.SetParent(this);
  ownPrompts_.BeforeShow = [this] { CloseSplash(); };
  setObjectName(QStringLiteral("Form1"));
  resize(kFormWidth, kFullHeight);
  Link.SetComm1(context.port);
  // RichEdit2 is read when a line arrives, not here, so the callback can be set before the pages
  // are built.
  Link.FlashWriteErrorLog = [this](const std::string& line) {
    RichEdit2->appendPlainText(QString::fromStdString(line));
  };

  BuildPages();
  BuildControlTable();
  ConnectHandlers();

  FormCreate();

  // Centred after FormCreate, with the size the window has by then. On a free area of 1920 by 1040
  // at the origin, the centre is (959, 519), and a 729 by 700 window moves to (595, 169).
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

// The callback captures this and writes to a child control, so it is detached before the members
// and child widgets go. The port is only let go here, not deleted.
TForm1::~TForm1() {
  Link.FlashWriteErrorLog = nullptr;
  Link.SetComm1(nullptr);
}

void TForm1::BuildPages() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setTabPosition(QTabWidget::South);
  ExposeVisibleTabsOnly(PageControl1->tabBar());
  layout->addWidget(PageControl1);

  struct PageSpec {
    QWidget** page;
    const char* name;
    const char* caption;
  };
  const PageSpec pages[] = {
      {&TabSheetGeneral, "TabSheetGeneral", "General"},
      {&TabSheetProgram, "TabSheetProgram", "Program"},
      {&TabSheetUtilities, "TabSheetUtilities", "Utilities"},
      {&TabSheetGraph, "TabSheetGraph", "Graph"},
      {&TabSheetCalibrate, "TabSheetCalibrate", "Calibrate"},
      {&TabSheetTool, "TabSheetTool", "Tool"},
      {&TabSheetToolTrim, "TabSheetToolTrim", "Tool"},
  };
  // addTab numbers the pages in array order and PageIndex has to match it: TabSheetGraph is fourth
  // and gets 3, kPageGraph. Both Tool pages carry the same caption, so only the index or object
  // name tells them apart.
  for (const PageSpec& spec : pages) {
    *spec.page = new QWidget(PageControl1);
    (*spec.page)->setObjectName(QString::fromLatin1(spec.name));
    PageControl1->addTab(*spec.page, QString::fromLatin1(spec.caption));
  }

  // The button sits in the window's bottom-right corner, beside the tabs.
  ButtonConnectToTool = new QPushButton(QStringLiteral("Connect to Sensor"), this);
  ButtonConnectToTool->setObjectName(QStringLiteral("ButtonConnectToTool"));
  ButtonConnectToTool->setMinimumSize(119, 21);
  PageControl1->setCornerWidget(ButtonConnectToTool, Qt::BottomRightCorner);

  BuildPageGeneral(TabSheetGeneral);
  BuildPageProgram(TabSheetProgram);
  BuildPageUtilities(TabSheetUtilities);
  BuildPageGraph(TabSheetGraph);
  BuildPageCalibrate(TabSheetCalibrate);
  BuildPageTool(TabSheetTool);
  BuildPageToolTrim(TabSheetToolTrim);
}

// The rows copy the control pointers, so the pages must be built first. ButtonStop has no row, so
// SetControlsEnabled never switches it off during an operation.
void TForm1::BuildControlTable() {
  const bool port = true;
  const bool any = false;
  controlTable_ = {
      {ButtonConnectToTool, any},
      {ButtonCalibrateStart, port},
      {ButtonReadSNCalibrate, port},
      {RadioGroupPressureUnits, any},
      {RadioGroupTempUnits, any},
      {ButtonReadSNProgram, port},
      {ButtonGetProgram, port},
      {ButtonProgramTool, port},
      {ButtonReadSNUtilities, port},
      {ButtonBadBlockTable, port},
      {ButtonSaveDat, port},
      {ButtonDownloadJob, port},
      {ButtonReadBlock, port},
      {ButtonReadPage, port},
      {ButtonReadLine, port},
      {ButtonFormatTool, port},
      {ButtonResetTool, port},
      {ButtonReadEE, port},
      {ButtonDownload, port},
      {ButtonDownloadAll, port},
      {ButtonCopyGraph, any},
      {ButtonPrintGraph, any},
      {ButtonErase, port},
      // These two rows repeat the second and third on purpose: the rule list stands whole, in its
      // order and with its repeats, and a repeated row only sets the same state again.
      {ButtonCalibrateStart, port},
      {ButtonReadSNCalibrate, port},
      {ButtonReadToolInfo, port},
      {ButtonReadCalInfo, port},
      {ButtonSaveCalInfo, port},
      {CheckBoxEncryption, any},
      {EditEncryptionKey, any},
      {ButtonBatteryRead, port},
      {ButtonBatterySave, port},
      {ButtonSaveDefaultLogging, port},
      {ButtonSaveCalInfo2, port},
      {ButtonReadToolInfo2, port},
      {ButtonBatteryRead2, port},
      {ButtonBatterySave2, port},
  };
}

void TForm1::FormCreate() {
  {
    splash_ = new TKRVSplash(this);
    splash_->show();
    const uint32_t start = environment_.TickCount();
    // Closed and released on every path out of the start-up.
    const auto splashScope = qScopeGuard([this] { CloseSplash(); });
    Guarded([&] {
      Calibrator = std::make_unique<TPolynomialCalibrator>();
      WorkingDirectory = QDir::currentPath();
      SetControlsEnabled(false);
      setWindowTitle(QStringLiteral("Downsight for Sensor V1.6.5.2x"));
      SetViewMode(ViewModes::Restricted);
      Link.ClearFlags();
      PressureUnitCode = 1;
      TemperatureIsCelsius = 1;
      ReadSettingsFile();
      Link.ClearStopRequest();
      PlaceRadioModuleControls();
      EditWorkingDir->setText(WorkingDirectory);
      NumberProgramRows();
      SelectGridCorner();
      if (Arguments.isEmpty() || Arguments.first() != QLatin1String("/m")) FindToolPort();
      WaitUntilSplashTime(start);
    });
  }
  SetControlsEnabled(true);
}

// Both the prompt hook and the start-up's scope guard come here, so a second call finds null and
// does nothing. deleteLater leaves the object alive for events still being handled, while the
// pointer is cleared at once.
void TForm1::CloseSplash() {
  if (splash_ == nullptr) return;
  splash_->close();
  splash_->deleteLater();
  splash_ = nullptr;
}

void TForm1::WaitUntilSplashTime(uint32_t start) {
  const uint32_t elapsed = environment_.TickCount() - start;
  if (elapsed <= kSplashMinimumMs) Link.Pause(kSplashMinimumMs + 1 - elapsed);
}

void TForm1::FormClose() {
  if (!Link.PortInUse()) return;
  // A running wait for the tool ends at once; long loops end at their next look at the flag.
  Link.RequestStopNow();
  Link.ProcessMessages();
  Link.ClosePort();
  Link.Pause(kClosePauseMs);
}

void TForm1::closeEvent(QCloseEvent* event) {
  FormClose();
  // An operation still running under this close sends nothing more and waits no longer.
  Link.EndEveryWait();
  event->accept();
}

void TForm1::SetControlsEnabled(bool Enabled) {
  // The window's focus, also while another window is active.
  QWidget* focused = focusWidget();
  if (!Enabled && focused != nullptr) {
    for (const ControlRule& rule : controlTable_) {
      if (rule.control != focused) continue;
      // A disabled focus would pass on to the next field, and the page would scroll to it; the
      // focus is put aside instead and given back at the end.
      focusBeforeDisabling_ = focused;
      focused->clearFocus();
      break;
    }
  }
  for (const ControlRule& rule : controlTable_) {
    // The port state is asked anew for every row.
    rule.control->setEnabled(Enabled && (!rule.needsOpenPort || Link.PortOpen()));
  }
  controlsEnabled_ = Enabled;
  if (Enabled && focusBeforeDisabling_ != nullptr) {
    QWidget* pressed = focusBeforeDisabling_;
    focusBeforeDisabling_ = nullptr;
    if (pressed->isEnabled() && pressed->isVisible()) pressed->setFocus(Qt::OtherFocusReason);
  }
}

// Guarded passes null for anything not derived from std::exception; that and an empty text get the
// general sentence.
void TForm1::ReportHandlerError(const char* what) {
  const QString text = what != nullptr && what[0] != '\0'
                           ? QString::fromLocal8Bit(what)
                           : QStringLiteral("An unexpected error ended the operation.");
  prompts_.Error(text);
}

}  // namespace downsight
