// The one wiring table of the main window: every control's signal to its TForm1 handler. A
// handler defined on a subsystem's page is found here by its control's name.
#include <qcustomplot.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

#include "app/MainForm.h"
#include "app/RadioGroup.h"

namespace downsight {

namespace {

template <typename Control>
struct HandlerRow {
  Control* control;
  void (TForm1::*handler)();
};

// Connects `signal` of each row's control to its handler, run through Guarded: an error ends the
// operation with a message.
template <typename Control, typename Signal, size_t N>
void ConnectGuarded(TForm1* form, const HandlerRow<Control> (&rows)[N], Signal signal) {
  for (const auto& [control, handler] : rows) {
    QObject::connect(control, signal, form, [form, handler = handler] {
      form->Guarded([form, handler] { (form->*handler)(); });
    });
  }
}

}  // namespace

void TForm1::ConnectHandlers() {
  const HandlerRow<QPushButton> buttons[] = {
      {ButtonConnectToTool, &TForm1::ButtonConnectToToolClick},
      // Program page.
      {ButtonReadSNProgram, &TForm1::ButtonReadSNProgramClick},
      {ButtonGetProgram, &TForm1::ButtonGetProgramClick},
      {ButtonProgramTool, &TForm1::ButtonProgramToolClick},
      {ButtonPrintProgram, &TForm1::ButtonPrintProgramClick},
      // Utilities page. "Sector" (ButtonReadSector) has no handler: the button is there and
      // enabled, and a click on it does nothing.
      {ButtonReadSNUtilities, &TForm1::ButtonReadSNUtilitiesClick},
      {ButtonBadBlockTable, &TForm1::ButtonBadBlockTableClick},
      {ButtonSaveDat, &TForm1::ButtonSaveDatClick},
      {ButtonDownloadJob, &TForm1::ButtonDownloadJobClick},
      {ButtonReadBlock, &TForm1::ButtonReadBlockClick},
      {ButtonReadPage, &TForm1::ButtonReadPageClick},
      {ButtonReadLine, &TForm1::ButtonReadLineClick},
      {ButtonFormatTool, &TForm1::ButtonFormatToolClick},
      {ButtonResetTool, &TForm1::ButtonResetToolClick},
      {ButtonReadEE, &TForm1::ButtonReadEEClick},
      {ButtonViewFile, &TForm1::ButtonViewFileClick},
      // Graph page.
      {ButtonDownload, &TForm1::ButtonDownloadClick},
      {ButtonDownloadAll, &TForm1::ButtonDownloadAllClick},
      {ButtonCopyGraph, &TForm1::ButtonCopyGraphClick},
      {ButtonPrintGraph, &TForm1::ButtonPrintGraphClick},
      {ButtonErase, &TForm1::ButtonEraseClick},
      // Calibrate page.
      {ButtonCalibrateStart, &TForm1::ButtonCalibrateStartClick},
      {ButtonReadSNCalibrate, &TForm1::ButtonReadSNCalibrateClick},
      // Tool page (full view).
      {ButtonReadToolInfo, &TForm1::ButtonReadToolInfoClick},
      {ButtonReadCalInfo, &TForm1::ButtonReadCalInfoClick},
      {ButtonSaveCalInfo, &TForm1::ButtonSaveCalInfoClick},
      {ButtonBatteryRead, &TForm1::ButtonBatteryReadClick},
      {ButtonBatterySave, &TForm1::ButtonBatterySaveClick},
      // Tool page (restricted view).
      {ButtonSaveDefaultLogging, &TForm1::ButtonSaveDefaultLoggingClick},
      {ButtonSaveCalInfo2, &TForm1::ButtonSaveCalInfo2Click},
      {ButtonReadToolInfo2, &TForm1::ButtonReadToolInfoClick},
      {ButtonBatteryRead2, &TForm1::ButtonBatteryReadClick},
      {ButtonBatterySave2, &TForm1::ButtonBatterySave2Click},
  };
  ConnectGuarded(this, buttons, &QPushButton::clicked);

  // The Stop buttons stay outside Guarded: a stop arrives inside the wait of the operation it
  // ends and only raises the stop flags, so nothing in it can fail, and it must never put a
  // message of its own over the operation that is still winding down.
  const HandlerRow<QPushButton> stops[] = {
      {ButtonStop, &TForm1::ButtonStopClick},
      {ButtonCalibrateStop, &TForm1::ButtonCalibrateStopClick},
  };
  for (const auto& [button, handler] : stops) {
    connect(button, &QPushButton::clicked, this, [this, handler = handler] { (this->*handler)(); });
  }

  const HandlerRow<RadioGroup> radioGroups[] = {
      {RadioGroupLanguage, &TForm1::RadioGroupLanguageClick},
      {RadioGroupPressureUnits, &TForm1::RadioGroupPressureUnitsClick},
      {RadioGroupTempUnits, &TForm1::RadioGroupTempUnitsClick},
  };
  ConnectGuarded(this, radioGroups, &RadioGroup::clicked);

  connect(EditWorkingDir, &QLineEdit::textChanged, this,
          [this] { Guarded([this] { EditWorkingDirExit(); }); });
  connect(Chart1, &QCustomPlot::mousePress, this, [this](QMouseEvent* event) {
    Guarded([this, event] { Chart1MouseDown(event->position().toPoint()); });
  });

  // The edits whose leaving runs a handler (eventFilter), and the window's keys (showEvent).
  for (QWidget* watched :
       {static_cast<QWidget*>(EditWorkingDir), static_cast<QWidget*>(EditDefaultSampleRate2),
        static_cast<QWidget*>(EditDefaultDuration2), static_cast<QWidget*>(EditBatteryTotal2)}) {
    watched->installEventFilter(this);
  }
}

void TForm1::ButtonStopClick() {
  Link.ButtonStopClick();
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

}  // namespace downsight
