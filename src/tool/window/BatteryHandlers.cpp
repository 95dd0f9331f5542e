// The battery record on both Tool pages: read, and a new total capacity set.
#include <QLineEdit>

#include "app/MainForm.h"
#include "app/ScopeGuards.h"
#include "app/ShellText.h"
#include "tool/ToolPageView.h"

namespace downsight {

void TForm1::ReadBatteryInfo(bool ToolAnswered) {
  QLineEdit* const full[] = {EditBatteryTotal, EditBatteryUsed, EditBatteryLeft, EditBatteryVolt,
                             EditBatteryTemp};
  QLineEdit* const restricted[] = {EditBatteryTotal2, EditBatteryUsed2, EditBatteryLeft2,
                                   EditBatteryVolt2, EditBatteryTemp2};
  for (QLineEdit* edit : full) edit->setText(QStringLiteral(" "));
  // Without an answer in any of its tries the record reads as zeros, and those are shown.
  ToolReadTries(Link, ToolAnswered).Read([this] { return Link.ReadBatteryRecord(); });
  const BatteryTexts texts = DecodeBatteryRecord(Link.ReadBytes(), UserDecimalSeparator());
  const std::string* const values[] = {&texts.total, &texts.used, &texts.remaining, &texts.voltage,
                                       &texts.temperature};
  for (size_t i = 0; i < std::size(full); ++i) {
    full[i]->setText(FromTool8(*values[i]));
    restricted[i]->setText(full[i]->text());
  }
}

void TForm1::ButtonBatteryReadClick() {
  ControlsDisabledScope controls(*this);
  WaitCursorScope cursor;
  // No ping before: without a tool the read takes a single time-out.
  ReadBatteryInfo(false);
}

void TForm1::ButtonBatterySaveClick() {
  ControlsDisabledScope controls(*this);
  const char separator = UserDecimalSeparator();
  // The record holds 0..655.35 Ah; anything else would reach the tool cut to 16 bits.
  const std::optional<float> total =
      ParseBatteryTotal(ToTool8(EditBatteryTotal->text()), separator);
  if (!total) {
    prompts().Error(FromTool8(BatteryTotalMessage(separator)));
    return;
  }
  UnconfirmedWrites.clear();
  {
    WaitCursorScope cursor;
    const bool set = Link.SetBatteryTotal(*total);
    if (!set) UnconfirmedWrites.push_back({ToolWrite::BatteryTotal, 0, Link.SentFrames()});
    ReadBatteryInfo(set);
  }
  ReportUnconfirmedWrites();
}

void TForm1::ButtonBatterySave2Click() {
  // The restricted page's total reaches the full page's edit when the user leaves it; the click
  // takes it over as well, should the button be pressed without the edit losing the focus.
  EditBatteryTotal2Exit();
  ButtonBatterySaveClick();
}

}  // namespace downsight
