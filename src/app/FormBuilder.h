#pragma once
// Small helpers for building the pages: named controls, and caption labels set as buddies of
// their fields so that screen readers and keyboard users reach every field.
#include <QFont>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace downsight::ui {

QPushButton* Button(QWidget* parent, const char* name, const QString& caption);
// A push button whose caption breaks between words onto further lines when it is wider than the
// button (Qt's own button keeps one line); text() is the caption as set.
QPushButton* WrappingButton(QWidget* parent, const char* name, const QString& caption);
QLineEdit* Edit(QWidget* parent, const char* name, bool readOnly = false);
QLabel* Label(QWidget* parent, const char* name, const QString& caption);
QCheckBox* CheckBox(QWidget* parent, const char* name, const QString& caption);
QSpinBox* SpinEdit(QWidget* parent, const char* name, int minimum, int maximum, int value);
QComboBox* ComboBox(QWidget* parent, const char* name, const QStringList& items);
QGroupBox* GroupBox(QWidget* parent, const char* name, const QString& caption);
QPlainTextEdit* Memo(QWidget* parent, const char* name, const QString& accessibleName);

// Puts the label and the field into one row of the grid (label in column col, field in col + 1)
// and makes the label the field's buddy.
void AddField(QGridLayout* grid, int row, int col, QLabel* label, QWidget* field);
// As AddField with a label of its own; labelName may be empty for an unnamed caption.
QLabel* AddField(QGridLayout* grid, int row, int col, const char* labelName, const QString& caption,
                 QWidget* field);
// A unit word behind a field, in column col + 2.
void AddUnit(QGridLayout* grid, int row, int col, const QString& unit);

// A label at a fixed position, sized to its text, for the small windows whose controls sit where
// the original places them.
QLabel* PlacedLabel(QWidget* parent, const char* name, int left, int top, const QString& text);

// The small windows' font ("Microsoft Sans Serif") at a size in pixels.
QFont DialogFont(int pixels);
// The font of the fixed-pitch texts (logs, the job list), whose columns must line up: the
// layout's "Lucida Console" where the machine has it, else the machine's monospace family.
QFont FixedPitchFont(int pixels);

// Gives a tab sheet a scrolling area and returns the widget that takes the page's controls, so a
// page never forces the window beyond the size of its view.
QWidget* ScrollingContent(QWidget* tabSheet);

}  // namespace downsight::ui
