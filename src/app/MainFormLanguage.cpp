// The captions of the three languages and the two unit choices.
#include <qcustomplot.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "app/MainForm.h"
#include "app/RadioGroup.h"
#include "tool/window/ProgramPage.h"

namespace downsight {

namespace {

// One caption per language (English, Spanish, Indonesian); nullptr leaves the caption as it is.
using CaptionTexts = std::array<const char*, 3>;

}  // namespace

void TForm1::ApplyLanguage() {
  const int language = RadioGroupLanguage->currentIndex();
  // The placeholder item and no selection change nothing.
  if (language < 0 || language > 2) return;

  auto labelText = [](QLabel* label) {
    return [label](const QString& text) { label->setText(text); };
  };
  auto buttonText = [](QPushButton* button) {
    return [button](const QString& text) { button->setText(text); };
  };
  auto tabText = [this](int index) {
    return [this, index](const QString& text) { PageControl1->setTabText(index, text); };
  };
  auto cellText = [this](int col, int row) {
    return [this, col, row](const QString& text) { SetGridCell(col, row, text); };
  };

  const std::vector<std::pair<std::function<void(const QString&)>, CaptionTexts>> table = {
      {[this](const QString& text) { RadioGroupLanguage->setTitle(text); },
       {"Language", "Lenguaje", "Bahasa"}},
      {labelText(LabelWorkingDir), {"Working Directory", "Directorio de Trabeajo", "Jalur Kerja"}},
      {[this](const QString& text) { RadioGroupTempUnits->SetItemText(0, text); },
       {"DegF", "\u00BAF", "\u00BAF"}},
      {[this](const QString& text) { RadioGroupTempUnits->SetItemText(1, text); },
       {"DegC", "\u00BAC", "\u00BAC"}},
      {[this](const QString& text) { GroupBoxGeneralSetup->setTitle(text); },
       {"General Setup", "Informacion General", "Informasi Umium"}},
      {tabText(kPageGeneral), {"General", "General", "General"}},
      {tabText(kPageProgram), {"Program", "Programa", "Program"}},
      {tabText(kPageUtilities), {"Utilities", "Descargar", "Pengambilan"}},
      {tabText(kPageGraph), {"Graph", "Grafico", "Grafik"}},
      {tabText(kPageCalibrate), {"Calibrate", "Herrm", "Alat"}},
      {tabText(kPageTool), {"Tool", "Tool", "Tool"}},
      {cellText(kRateCol, kCaptionRow), {"     Rate", "Muestreo", "   Kecepatan"}},
      {cellText(kHoursCol, kCaptionRow), {"    Interval", "   Intervalo", "    Interval"}},
      {cellText(kRateCol, kUnitRow), {"(Secs/Sample)", "(Seg/Muestra)", "(Det./Sampel)"}},
      {cellText(kHoursCol, kUnitRow), {"    (Hours)", "    (Horas)", "     (Jam)"}},
      {buttonText(ButtonReadSNProgram), {"Tool Serial No.", "Tool Serial No.", "Nomor Seri"}},
      {buttonText(ButtonGetProgram), {"Get Program", "Leer. Prog.", "Panggil Program"}},
      {buttonText(ButtonProgramTool), {"Program Tool", "Prog. Herram.", "Isi Program"}},
      {buttonText(ButtonCopyGraph),
       {"Copy To Clipboard", "Copia To Clipboard", "Salin ke Clipboard"}},
      {buttonText(ButtonPrintGraph), {"Print", "Imprimir", "Cetak"}},
      {buttonText(ButtonReadToolInfo), {"Read Tool Info", "Leer Info Herrm", "Periksa Info Alat"}},
      {labelText(LabelSN), {"Serial No.:", nullptr, "No. Seri:"}},
      {labelText(LabelPrRating), {"Pressure Rating:", nullptr, nullptr}},
      {labelText(LabelTpRating), {"Temperature Rating:", nullptr, nullptr}},
      {labelText(LabelMemCapacity), {"Sample Capacity:", nullptr, nullptr}},
      {labelText(LabelHousing), {"Housing Material:", nullptr, nullptr}},
      {labelText(LabelTranny), {"Transducer Material:", nullptr, nullptr}},
      {labelText(LabelMaxCalP), {"Maximum Cal. Pressure:", nullptr, nullptr}},
      {labelText(LabelMaxCalT), {"Maximum Cal. Temperature:", nullptr, nullptr}},
      {labelText(LabelCalDate), {"Calibration Date:", nullptr, nullptr}},
      {labelText(LabelToolInfo), {"Tool Information:", "Informacion Herrm", "Information Alat:"}},
      {labelText(LabelFrequency), {"Frequency Band:", "Frequency Band:", "Frequency Band:"}},
  };
  for (const auto& [assign, texts] : table) {
    const char* text = texts[static_cast<size_t>(language)];
    if (text != nullptr) assign(QString::fromUtf8(text));
  }
}

// Copies the two unit choices into the fields and onto the chart's axes. ReadSettingsFile calls
// ApplyLanguage first, since that renames the temperature items whose selected text is used here.
void TForm1::ApplyUnits() {
  const int pressure = RadioGroupPressureUnits->currentIndex();
  const int temperature = RadioGroupTempUnits->currentIndex();
  // The unit code is not the radio index: item 0 "psi" is code 1, item 1 "kPa" code 0.
  switch (pressure) {
    case 0:
      // Choosing kPa, for example, gives index 1, so the code becomes 0 and the left axis is
      // labelled with the kPa item.
      PressureUnitCode = 1;
      break;
    case 1:
      PressureUnitCode = 0;
      break;
    case 2:
      PressureUnitCode = 2;
      break;
    // Without a selection the index is -1 and the field keeps its former value.
    default:
      break;
  }
  // Here the flag equals the radio index: DegF is 0 and DegC is 1.
  switch (temperature) {
    case 0:
      TemperatureIsCelsius = 0;
      break;
    case 1:
      TemperatureIsCelsius = 1;
      break;
    default:
      break;
  }
  // Without a selection the axis keeps its title.
  if (pressure >= 0) Chart1->yAxis->setLabel(RadioGroupPressureUnits->SelectedText());
  if (temperature >= 0) Chart1->yAxis2->setLabel(RadioGroupTempUnits->SelectedText());
  // A queued replot waits for the event loop, so several changes in a row are drawn once.
  Chart1->replot(QCustomPlot::rpQueuedReplot);
}

// The placeholder item changes no caption, yet its index 3 is still passed on to be saved.
void TForm1::RadioGroupLanguageClick() {
  ApplyLanguage();
  SaveSettings();
}

void TForm1::RadioGroupPressureUnitsClick() {
  // Applying comes before saving, so the choice is already in effect if SaveSettings has to report
  // a failed write.
  ApplyUnits();
  SaveSettings();
}

void TForm1::RadioGroupTempUnitsClick() {
  ApplyUnits();
  SaveSettings();
}

}  // namespace downsight
