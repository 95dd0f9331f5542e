#include "app/MainForm.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWindow>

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
  Link.FlashWriteErrorLog = [this](const std::string& line) {
    RichEdit2->appendPlainText(QString::fromStdString(line));
  };

  BuildPages();
  BuildControlTable();
  ConnectHandlers();

  FormCreate();

  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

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

void TForm1::ConnectHandlers() {
  connect(RadioGroupLanguage, &RadioGroup::clicked, this,
          [this] { Guarded([this] { RadioGroupLanguageClick(); }); });
  connect(RadioGroupPressureUnits, &RadioGroup::clicked, this,
          [this] { Guarded([this] { RadioGroupPressureUnitsClick(); }); });
  connect(RadioGroupTempUnits, &RadioGroup::clicked, this,
          [this] { Guarded([this] { RadioGroupTempUnitsClick(); }); });
  connect(EditWorkingDir, &QLineEdit::textChanged, this,
          [this] { Guarded([this] { EditWorkingDirExit(); }); });
  connect(ButtonStop, &QPushButton::clicked, this, [this] { Link.ButtonStopClick(); });
  ConnectToolHandlers();
  ConnectCalibrationHandlers();
  ConnectDownloadHandlers();
  ConnectMaintenanceHandlers();
  ConnectProgramHandlers();
  ConnectMemoryViewHandlers();
  for (QWidget* watched :
       {static_cast<QWidget*>(EditWorkingDir), static_cast<QWidget*>(EditDefaultSampleRate2),
        static_cast<QWidget*>(EditDefaultDuration2), static_cast<QWidget*>(EditBatteryTotal2)}) {
    watched->installEventFilter(this);
  }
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
      Link.StopRequested = 0;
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

void TForm1::CloseSplash() {
  if (splash_ == nullptr) return;
  splash_->close();
  splash_->deleteLater();
  splash_ = nullptr;
}

void TForm1::WaitUntilSplashTime(uint32_t start) {
  for (;;) {
    const uint32_t elapsed = environment_.TickCount() - start;
    if (elapsed > kSplashMinimumMs) break;
    environment_.ProcessMessages(kSplashMinimumMs + 1 - elapsed);
  }
}

void TForm1::FormClose() {
  if (Link.PortNumber == 0) return;
  // A running wait for the tool ends at once; long loops end at their next look at the flag.
  Link.StopRequested = 1;
  Link.ReplyReady = 1;
  Link.ProcessMessages();
  Link.PortNumber = 0;
  if (SerialPort* port = Link.Comm1()) port->Close();
  Link.Pause(kClosePauseMs);
}

void TForm1::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

void TForm1::SetControlsEnabled(bool Enabled) {
  for (const ControlRule& rule : controlTable_) {
    // The port state is asked anew for every row.
    rule.control->setEnabled(Enabled && (!rule.needsOpenPort || Link.PortOpen()));
  }
  controlsEnabled_ = Enabled;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress && watched == windowHandle()) {
    // Every key of the window passes its QWindow once, before the focused control sees it.
    const auto* key = static_cast<QKeyEvent*>(event);
    FormKeyDown(key->key(), key->modifiers(), key->isAutoRepeat());
  } else if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
    if (watched == EditWorkingDir) {
      // Focus taken or given back by a modal window of this application (a message box over
      // the edit) is not the user entering or leaving the edit.
      if (QApplication::activeModalWidget() != nullptr) return QWidget::eventFilter(watched, event);
      Guarded([this] { EditWorkingDirExit(); });
    } else if (type == QEvent::FocusOut && watched == EditDefaultSampleRate2) {
      EditDefaultSampleRate2Exit();
    } else if (type == QEvent::FocusOut && watched == EditDefaultDuration2) {
      EditDefaultDuration2Exit();
    } else if (type == QEvent::FocusOut && watched == EditBatteryTotal2) {
      EditBatteryTotal2Exit();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The native window exists from the first show; the filter previews its keys.
  if (QWindow* window = windowHandle()) window->installEventFilter(this);
}

void TForm1::ReportHandlerError(const char* what) {
  const QString text = what != nullptr && what[0] != '\0'
                           ? QString::fromLocal8Bit(what)
                           : QStringLiteral("An unexpected error ended the operation.");
  prompts_.Error(text);
}

QString TForm1::GridCell(int col, int row) const {
  const QTableWidgetItem* item = StringGrid1->item(row, col);
  return item != nullptr ? item->text() : QString();
}

void TForm1::SetGridCell(int col, int row, const QString& text) {
  QTableWidgetItem* item = StringGrid1->item(row, col);
  if (item == nullptr) {
    item = new QTableWidgetItem;
    StringGrid1->setItem(row, col, item);
  }
  item->setText(text);
}

void TForm1::NumberProgramRows() {
  for (int row = 2; row <= 16; ++row) SetGridCell(0, row, QString::number(row - 1));
}

void TForm1::CommitGridEdit() {
  for (int row = 0; row < StringGrid1->rowCount(); ++row) {
    for (int col = 0; col < StringGrid1->columnCount(); ++col) {
      const QModelIndex index = StringGrid1->model()->index(row, col);
      QWidget* editor = StringGrid1->indexWidget(index);
      if (editor == nullptr) continue;
      QAbstractItemDelegate* delegate = StringGrid1->itemDelegateForIndex(index);
      emit delegate->commitData(editor);
      emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
  }
}

void TForm1::SelectGridCorner() {
  StringGrid1->clearSelection();
  StringGrid1->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
}

}  // namespace downsight
