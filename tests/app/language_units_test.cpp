// The caption table of the three languages and the two unit groups.
#include <qcustomplot.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <functional>

#include "AppFixture.h"
#include "app/RadioGroup.h"

namespace downsight::test {
namespace {

using Getter = std::function<QString(TForm1&)>;

// The label is looked up at each call, not when the getter is made, so one table serves every
// window. Only the pointer to the name is captured; the string literals passed here outlive every
// getter.
Getter LabelOf(const char* name) {
  return [name](TForm1& f) { return f.findChild<QLabel*>(QString::fromLatin1(name))->text(); };
}
Getter ButtonOf(const char* name) {
  return [name](TForm1& f) { return f.findChild<QPushButton*>(QString::fromLatin1(name))->text(); };
}
Getter TitleOf(const char* name) {
  return [name](TForm1& f) { return f.findChild<QGroupBox*>(QString::fromLatin1(name))->title(); };
}
Getter TabOf(int index) {
  return [index](TForm1& f) { return f.PageControl1->tabText(index); };
}
Getter CellOf(int col, int row) {
  return [col, row](TForm1& f) { return f.GridCell(col, row); };
}
Getter TempItem(int index) {
  return [index](TForm1& f) {
    return f.findChild<RadioGroup*>(QStringLiteral("RadioGroupTempUnits"))->ItemText(index);
  };
}

// Layout caption, then English, Spanish, Indonesian; nullptr keeps the previous caption.
struct CaptionRow {
  // Used only in failure messages. It need not be an object name, as "RadioGroupTempUnits item 0"
  // shows; the getter carries its own lookup name.
  const char* control;
  Getter get;
  // Indexed by language + 1, because element 0 is the caption from the layout.
  const char* texts[4];
};

// The UTF-8 bytes of U+00BA followed by F. The literal is split because a hex escape takes in
// every hex digit that follows, and F and C are hex digits too.
const char* const kOrdF =
    "\xC2\xBA"
    "F";
const char* const kOrdC =
    "\xC2\xBA"
    "C";

const std::vector<CaptionRow>& CaptionTable() {
  // Built at the first call and then shared. The texts are compared exactly, so leading spaces and
  // the presence of a colon count.
  static const std::vector<CaptionRow> table = {
      {"RadioGroupLanguage",
       TitleOf("RadioGroupLanguage"),
       {"Language", "Language", "Lenguaje", "Bahasa"}},
      {"LabelWorkingDir",
       LabelOf("LabelWorkingDir"),
       {"Working Directory:", "Working Directory", "Directorio de Trabeajo", "Jalur Kerja"}},
      {"RadioGroupTempUnits item 0", TempItem(0), {"DegF", "DegF", kOrdF, kOrdF}},
      {"RadioGroupTempUnits item 1", TempItem(1), {"DegC", "DegC", kOrdC, kOrdC}},
      {"GroupBoxGeneralSetup",
       TitleOf("GroupBoxGeneralSetup"),
       {"General Setup", "General Setup", "Informacion General", "Informasi Umium"}},
      {"TabSheetGeneral", TabOf(0), {"General", "General", "General", "General"}},
      {"TabSheetProgram", TabOf(1), {"Program", "Program", "Programa", "Program"}},
      {"TabSheetUtilities", TabOf(2), {"Utilities", "Utilities", "Descargar", "Pengambilan"}},
      {"TabSheetGraph", TabOf(3), {"Graph", "Graph", "Grafico", "Grafik"}},
      {"TabSheetCalibrate", TabOf(4), {"Calibrate", "Calibrate", "Herrm", "Alat"}},
      {"TabSheetTool", TabOf(5), {"Tool", "Tool", "Tool", "Tool"}},
      {"StringGrid1 1,0", CellOf(1, 0), {"", "     Rate", "Muestreo", "   Kecepatan"}},
      {"StringGrid1 2,0", CellOf(2, 0), {"", "    Interval", "   Intervalo", "    Interval"}},
      {"StringGrid1 1,1", CellOf(1, 1), {"", "(Secs/Sample)", "(Seg/Muestra)", "(Det./Sampel)"}},
      {"StringGrid1 2,1", CellOf(2, 1), {"", "    (Hours)", "    (Horas)", "     (Jam)"}},
      {"ButtonReadSNProgram",
       ButtonOf("ButtonReadSNProgram"),
       {"Tool Serial No", "Tool Serial No.", "Tool Serial No.", "Nomor Seri"}},
      {"ButtonGetProgram",
       ButtonOf("ButtonGetProgram"),
       {"Get Program", "Get Program", "Leer. Prog.", "Panggil Program"}},
      {"ButtonProgramTool",
       ButtonOf("ButtonProgramTool"),
       {"Program Tool", "Program Tool", "Prog. Herram.", "Isi Program"}},
      {"ButtonCopyGraph",
       ButtonOf("ButtonCopyGraph"),
       {"Copy to Clipboard", "Copy To Clipboard", "Copia To Clipboard", "Salin ke Clipboard"}},
      {"ButtonPrintGraph", ButtonOf("ButtonPrintGraph"), {"Print", "Print", "Imprimir", "Cetak"}},
      {"ButtonReadToolInfo",
       ButtonOf("ButtonReadToolInfo"),
       {"Read Tool Info", "Read Tool Info", "Leer Info Herrm", "Periksa Info Alat"}},
      {"LabelSN", LabelOf("LabelSN"), {"Serial Number:", "Serial No.:", nullptr, "No. Seri:"}},
      {"LabelPrRating",
       LabelOf("LabelPrRating"),
       {"Pressure Rating:", "Pressure Rating:", nullptr, nullptr}},
      {"LabelTpRating",
       LabelOf("LabelTpRating"),
       {"Temperature Rating:", "Temperature Rating:", nullptr, nullptr}},
      {"LabelMemCapacity",
       LabelOf("LabelMemCapacity"),
       {"Memory Capacity:", "Sample Capacity:", nullptr, nullptr}},
      {"LabelHousing",
       LabelOf("LabelHousing"),
       {"Housing Material:", "Housing Material:", nullptr, nullptr}},
      {"LabelTranny",
       LabelOf("LabelTranny"),
       {"Transducer Material:", "Transducer Material:", nullptr, nullptr}},
      {"LabelMaxCalP",
       LabelOf("LabelMaxCalP"),
       {"Maximum Cal. Pressure:", "Maximum Cal. Pressure:", nullptr, nullptr}},
      {"LabelMaxCalT",
       LabelOf("LabelMaxCalT"),
       {"Maximum Cal. Temperature:", "Maximum Cal. Temperature:", nullptr, nullptr}},
      {"LabelCalDate",
       LabelOf("LabelCalDate"),
       {"Calibration Date:", "Calibration Date:", nullptr, nullptr}},
      {"LabelToolInfo",
       LabelOf("LabelToolInfo"),
       {"Tool Information", "Tool Information:", "Informacion Herrm", "Information Alat:"}},
      {"LabelFrequency",
       LabelOf("LabelFrequency"),
       {"Frequency Band:", "Frequency Band:", "Frequency Band:", "Frequency Band:"}},
  };
  return table;
}

// Walks the languages in the given order from a start with the placeholder language, checking
// every caption after each choice against the table (an unchanged cell keeps the caption before).
void CheckLanguageSequence(TForm1& form, const std::vector<int>& languages) {
  // One entry for each table row, in table order: the caption that should be showing now.
  std::vector<QString> expected;
  for (const CaptionRow& row : CaptionTable()) {
    expected.push_back(QString::fromUtf8(row.texts[0]));
    // This runs before any click, so the form must still show its layout captions. The callers
    // arrange that with a settings file whose first line is 3.
    EXPECT_EQ(row.get(form), expected.back()) << "layout: " << row.control;
  }
  for (int language : languages) {
    ClickRadio(form, "RadioGroupLanguage", language);
    size_t i = 0;
    for (const CaptionRow& row : CaptionTable()) {
      // Language 0 reads texts[1] and language 2 reads texts[3]. Index 3, the placeholder, would
      // read past the array, so the sequences hold only 0 to 2.
      const char* text = row.texts[language + 1];
      // A null text leaves the entry from the step before. LabelSN shows "Serial No.:" after
      // English and still shows it after Spanish, then becomes "No. Seri:" with Indonesian.
      if (text != nullptr) expected[i] = QString::fromUtf8(text);
      EXPECT_EQ(row.get(form), expected[i]) << "language " << language << ": " << row.control;
      ++i;
    }
  }
}

TEST_F(FormTest, PlaceholderLanguageStartsWithLayoutCaptionsThenEachLanguageApplies) {
  WriteSettings("3\r\n0\r\n1\r\nSecurity=none\r\n");
  // The final 0 checks that English puts back each caption that Spanish or Indonesian replaced.
  CheckLanguageSequence(Start(), {0, 1, 2, 0});
}

TEST_F(FormTest, SpanishOrIndonesianStraightFromTheLayoutKeepTheLayoutWhereUnchanged) {
  WriteSettings("3\r\n0\r\n1\r\nSecurity=none\r\n");
  // English is never chosen here, so LabelMemCapacity stays at "Memory Capacity:" throughout.
  // LabelSN keeps "Serial Number:" at the first step, turns to "No. Seri:" at the second, and
  // keeps that on the return to Spanish.
  CheckLanguageSequence(Start(), {1, 2, 1});
}

TEST_F(FormTest, PlaceholderLanguageChangesNothingAndIsSaved) {
  // With no settings file the window starts in English, not with the layout captions.
  TForm1& f = Start();
  ClickRadio(f, "RadioGroupLanguage", 1);
  ClickRadio(f, "RadioGroupLanguage", 3);
  EXPECT_EQ(f.PageControl1->tabText(kPageUtilities), QStringLiteral("Descargar"));
  // This text comes from the English start. Spanish has no text of its own for the label, and the
  // placeholder choice does not bring back the layout's "Serial Number:".
  EXPECT_EQ(Find<QLabel>("LabelSN")->text(), QStringLiteral("Serial No.:"));
  // The first line holds the chosen index 3 although no caption changed, so a later start from
  // this file would show the layout captions.
  EXPECT_EQ(ReadSettings(), QByteArray("3\r\n0\r\n1\r\nSecurity=none\r\n"));
}

TEST_F(FormTest, UnitChoicesSetCodesAxisTitlesAndTheFile) {
  TForm1& f = Start();
  // The steps run in order on one window, and each row gives the full state after all clicks so
  // far. The third row still expects bar, for example, because only the temperature was clicked.
  const struct {
    const char* group;
    int index;
    // The unit code, which differs from the radio index: item 1 (kPa) has code 0 and item 0 (psi)
    // has code 1, while bar is 2 in both.
    int pressureCode;
    int celsius;
    const char* left;
    const char* right;
    // The file stores radio indexes, not codes. After the first step its second line is 1, the
    // index of kPa, while PressureUnitCode is 0.
    const char* file;
  } steps[] = {
      {"RadioGroupPressureUnits", 1, 0, 1, "kPa", "DegC", "0\r\n1\r\n1\r\nSecurity=none\r\n"},
      {"RadioGroupPressureUnits", 2, 2, 1, "bar", "DegC", "0\r\n2\r\n1\r\nSecurity=none\r\n"},
      {"RadioGroupTempUnits", 0, 2, 0, "bar", "DegF", "0\r\n2\r\n0\r\nSecurity=none\r\n"},
      {"RadioGroupPressureUnits", 0, 1, 0, "psi", "DegF", "0\r\n0\r\n0\r\nSecurity=none\r\n"},
      {"RadioGroupTempUnits", 1, 1, 1, "psi", "DegC", "0\r\n0\r\n1\r\nSecurity=none\r\n"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.group) + " " + std::to_string(s.index));
    ClickRadio(f, s.group, s.index);
    EXPECT_EQ(f.PressureUnitCode, s.pressureCode);
    EXPECT_EQ(f.TemperatureIsCelsius, s.celsius);
    EXPECT_EQ(f.Chart1->yAxis->label(), QString::fromLatin1(s.left));
    EXPECT_EQ(f.Chart1->yAxis2->label(), QString::fromLatin1(s.right));
    // Reading the file after each click shows that a choice is saved at once, not at close.
    EXPECT_EQ(ReadSettings(), QByteArray(s.file));
  }
  EXPECT_TRUE(prompts.Shown.empty());
}

TEST_F(FormTest, LanguageChangeLeavesTheAxisTitleUntilTheNextUnitChange) {
  TForm1& f = Start();
  ClickRadio(f, "RadioGroupLanguage", 1);
  // Spanish has already changed the radio item to the ordinal form, but the axis keeps the text it
  // was given at start-up.
  EXPECT_EQ(f.Chart1->yAxis2->label(), QStringLiteral("DegC"));
  ClickRadio(f, "RadioGroupTempUnits", 0);
  // A unit click titles the axis with the item's caption in the current language, so the new form
  // appears only now.
  EXPECT_EQ(f.Chart1->yAxis2->label(), QString::fromUtf8(kOrdF));
  ClickRadio(f, "RadioGroupTempUnits", 1);
  EXPECT_EQ(f.Chart1->yAxis2->label(), QString::fromUtf8(kOrdC));
  EXPECT_EQ(ReadSettings(), QByteArray("1\r\n0\r\n1\r\nSecurity=none\r\n"));
}

TEST_F(FormTest, MasculineOrdinalIsTheLatin1ByteBA) {
  TForm1& f = Start();
  ClickRadio(f, "RadioGroupLanguage", 2);
  const QString item = Find<RadioGroup>("RadioGroupTempUnits")->ItemText(0);
  // Two UTF-16 units, the ordinal and F. Had the UTF-8 bytes been read as Latin-1, there would be
  // three.
  ASSERT_EQ(item.size(), 2);
  // Byte BA is the masculine ordinal; the similar-looking degree sign would be B0.
  EXPECT_EQ(item.toLatin1(), QByteArray("\xBA"
                                        "F"));
  (void)f;
}

}  // namespace
}  // namespace downsight::test
