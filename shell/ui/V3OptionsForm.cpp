/*
 * Builds the options dialog, shows the current options in it and writes them back on OK. The
 * constructor creates the sheets and, while doing so, pairs controls with fields of ProgramOptions
 * in bindings. UpdateDialog fills the controls through bindings.Show and then sets what is
 * enabled; ApplySettings reads them back through bindings.Read under the options' lock. Edits
 * normally wait in the controls until OK, though a few, such as the import script list, take
 * effect at once. closingState tells reject() whether the user has already decided.
 * RegisterOptionsDialog runs the steps in order: create, connect the dial-up list, UpdateDialog,
 * choose a sheet, exec.
 */
#include "shell/ui/V3OptionsForm.h"

#include "core/base/LangTexts.h"
#include "core/ui/ScreenFit.h"
#include "platform/dialup/DialUp.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/Services.h"
#include "core/db/DatabaseUtils.h"
#include "shell/Heartbeat.h"
#include "shell/ProgramSettings.h"
#include "shell/map/MapPainter.h"
#include "shell/options/OptionRules.h"
#include "shell/ui/DialogSheets.h"
#include "shell/ui/MapView.h"
#include "shell/ui/NamedControl.h"
#include "shell/ui/SensorDialog.h"
#include "shell/ui/Vantor3Form.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Text numbers for LangText. Numbers used in one place are mostly written straight into the sheet
// that needs them.
constexpr int OptionsText = 68;
constexpr int CountrySpecificText = 577;
constexpr int NoneText = 346;
constexpr int CommaText = 541;
constexpr int DialUpMissingText = 818;
constexpr int DialUpEntryMissingText = 819;
constexpr int DiscardChangesText = 1151;
constexpr int ReallyProceedText = 1152;
// Labels of the mail, dial-up and SMS fields.
constexpr int MailServerText = 9900;
constexpr int UserNameText = 9901;
constexpr int PasswordText = 9902;
constexpr int SenderText = 9903;
constexpr int PortText = 9904;
constexpr int LineTypeText = 9905;
constexpr int FlowControlText = 9906;
constexpr int BaudRateText = 9907;
constexpr int InitStringText = 9908;
constexpr int DialPrefixText = 9909;
constexpr int ServiceCentreText = 9910;
constexpr int ProtocolText = 9911;
constexpr int DialUpEntryText = 9912;
constexpr int PrintScaleXText = 9913;
constexpr int PrintScaleYText = 9914;
constexpr int TextSizeText = 9915;
constexpr int PenWidthText = 9916;
constexpr int RulerSizeText = 9917;
constexpr int DateColumnText = 9918;
constexpr int TimeColumnText = 9919;
constexpr int ValueColumnText = 9920;
constexpr int FlagsColumnText = 9921;
constexpr int DateOrderText = 9922;
constexpr int GpsPortText = 9923;
constexpr int FileNotWrittenText = 9402;

// The separators of the export and import sheets, in the order of their lists (texts 538 to 541).
const std::vector<QString> FieldSeparators = {QStringLiteral(" "), QStringLiteral(";"), QStringLiteral("\t"),
                                              QStringLiteral(",")};
// Positions that keepPoint in BuildExportSheet relies on: the comma is entry 3 of FieldSeparators,
// and the point is entry 1 of the decimal separator list (country-specific, point, comma).
// Reordering either list means changing these too.
constexpr int CommaSeparatorIndex = 3;
constexpr int PointDecimalIndex = 1;

// The list is bound by index to KVR7000_CodePays, so the position is the code: France stands at
// 16, Monaco at 31. The "---" entries hold the places of codes without a name; removing one would
// shift the countries after it.
const QStringList KvrCountries = {
    "---",     "Vatican (City)", "Portugal",   "Czechoslovakia", "Cyprus",  "Switzerland", "---",     "Greece",
    "Denmark", "United Kingdom", "Italy",      "Finland",        "Belgium", "Norway",      "Andorra", "Germany",
    "France",  "Netherlands",    "Sweden",     "---",            "Yugoslavia", "Poland",   "San Marino", "Spain",
    "Iceland", "Austria",        "Liechtenstein", "Luxembourg",  "Turkey",  "Malta",       "Ireland", "Monaco"};

// Both ends are included: prefix "COM" with 1 and 16 gives the sixteen items COM1 to COM16. An
// empty prefix gives plain numbers.
QStringList Numbered(const QString& prefix, int first, int last)
{
    QStringList items;
    for (int i = first; i <= last; ++i)
        items << prefix + QString::number(i);
    return items;
}

// The chosen position is what gets stored, so the four entries must keep their order:
// country-specific first, then three fixed orders. Each fixed entry is three translated texts
// joined by hyphens, for example text 205, text 203 and text 202 for index 1. Being joined, the
// items cannot be translated by a single text number, so the lists are refilled when the language
// is applied or the options are shown.
QStringList DateOrderItems()
{
    auto order = [](int a, int b, int c) { return LangText(a) + QLatin1Char('-') + LangText(b) + QLatin1Char('-') + LangText(c); };
    return {LangText(CountrySpecificText), order(205, 203, 202), order(202, 203, 205), order(203, 202, 205)};
}

// Refills a list with new item texts, keeping the chosen index.
void ReplaceItems(QComboBox* combo, const QStringList& items)
{
    // Must be read before clear(), which resets the index to -1; addItems on the empty list then
    // selects the first item by itself. An index of -1 is restored as well, so a list without a
    // choice stays without one.
    const int index = combo->currentIndex();
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(index);
}

// A control with a caption: the text of textId (tagged for translation), or the fixed text.
template <typename T>
T* Captioned(const char* name, int textId, const QString& text = {})
{
    // T needs a constructor that takes just the text, as QLabel, QCheckBox, QRadioButton and
    // QGroupBox have. The control has no parent yet; the layout it is added to gives it one. With
    // textId 0 the fixed text is used, or an empty caption that the caller fills in later.
    auto* control = Named(new T(textId ? LangText(textId) : text), name);
    SetTag(control, textId);
    return control;
}

// firstTextId is for lists whose items have consecutive text numbers: 538 stands for the four
// items 538 to 541. Lists with fixed or joined items leave it at 0.
QComboBox* NewCombo(const char* name, const QStringList& items, int firstTextId = 0)
{
    auto* combo = Named(new QComboBox, name);
    combo->addItems(items);
    SetTag(combo, firstTextId);
    return combo;
}

QLineEdit* NewEdit(const char* name, bool masked = false)
{
    auto* edit = Named(new QLineEdit, name);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QSlider* NewSlider(const char* name, int minimum, int maximum)
{
    auto* slider = Named(new QSlider(Qt::Horizontal), name);
    slider->setRange(minimum, maximum);
    slider->setTickPosition(QSlider::TicksBelow);
    return slider;
}

// QSpinBox clamps what is set outside its range, so a stored number beyond the limits shows as the
// nearest limit and would be read back as that.
QSpinBox* NewUpDown(const char* name, int minimum, int maximum)
{
    auto* spin = Named(new QSpinBox, name);
    spin->setRange(minimum, maximum);
    return spin;
}

// The cast is unchecked: the sheet must still have the form layout it was created with. The
// constructor's ScrollSheetContents replaces the layout of the main sheets by a QVBoxLayout, so
// rows can be added to those through Form only before that step.
QFormLayout* Form(QWidget* sheet)
{
    return static_cast<QFormLayout*>(sheet->layout());
}

// A row of a label with its control, the label named after the control.
void AddRow(QFormLayout* form, const char* name, int labelId, QWidget* control)
{
    // The suffix "Label" is a naming rule that other code depends on: EnableWithLabel greys the
    // label together with its control, and several captions are set later by looking up this name.
    // With labelId 0 the label starts empty and somebody has to set its text.
    auto* label = Captioned<QLabel>((QByteArray(name) + "Label").constData(), labelId);
    label->setBuddy(control);
    form->addRow(label, control);
}

QWidget* Row(std::initializer_list<QWidget*> widgets)
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    // Takes up the spare width on the right, so that the controls keep their size at the left.
    layout->addStretch();
    return box;
}

// A slider with a label that shows its position.
QWidget* WithPositionLabel(QSlider* slider, const char* labelName, const QString& suffix = {})
{
    auto* label = Named(new QLabel, labelName);
    label->setMinimumWidth(48);
    auto show = [label, suffix](int position) { label->setText(QString::number(position) + suffix); };
    QObject::connect(slider, &QSlider::valueChanged, label, show);
    // valueChanged fires on a change alone. A slider that starts at its minimum and is then set to
    // that same value would leave the label empty without this first call.
    show(slider->value());
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slider, 1);
    layout->addWidget(label);
    return box;
}

// Moves a sheet's contents, its layout with every control, into a scroll area that fills it.
void ScrollSheetContents(QWidget* sheet)
{
    // After the move the sheet keeps its object name and the new widget is called name plus
    // "Contents", so looking up a sheet by name still finds the page of the tab widget and not the
    // part inside the scroll area.
    auto* contents = new QWidget;
    contents->setObjectName(sheet->objectName() + QStringLiteral("Contents"));
    contents->setLayout(sheet->layout()); // takes the layout and its controls off the sheet
    auto* scroller = new QScrollArea(sheet);
    scroller->setObjectName(sheet->objectName() + QStringLiteral("ScrollBox"));
    scroller->setFrameShape(QFrame::NoFrame);
    // Lets the contents grow with the viewport; without it they would stay at their own size hint
    // when the dialog is widened.
    scroller->setWidgetResizable(true);
    scroller->setWidget(contents);
    // Possible only because setLayout above has taken the old layout off the sheet: a widget can
    // have one layout at a time.
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroller);
}

// The number in the property is what ColorOfShape reads back; the style sheet just displays it.
// Both are set together here, so change a shape's colour through this function.
void SetColorShape(QToolButton* shape, int windowsColour)
{
    shape->setProperty("colorValue", windowsColour);
    shape->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid #606060; }")
                             .arg(WindowsColor(windowsColour).name()));
}

int ColorOfShape(const QToolButton* shape)
{
    // A shape without the property gives 0, so a colour must have been set, normally by
    // bindings.Show, before the shape is read.
    return shape->property("colorValue").toInt();
}

// Two check boxes of which one is always checked: unchecking either checks the other.
void KeepOneChecked(QCheckBox* first, QCheckBox* second)
{
    // The two connections do not chase each other: checking the second box emits toggled(true),
    // for which its handler does nothing.
    QObject::connect(first, &QCheckBox::toggled, second, [second](bool on) { if (!on) second->setChecked(true); });
    QObject::connect(second, &QCheckBox::toggled, first, [first](bool on) { if (!on) first->setChecked(true); });
}

void EnableWithLabel(QWidget* control, bool enabled)
{
    control->setEnabled(enabled);
    // The label is found by name in the control's window, so this has an effect on the label only
    // once both are part of the dialog. A control without such a label is simply enabled or
    // disabled alone.
    if (QWidget* window = control->window())
        if (auto* label = window->findChild<QLabel*>(control->objectName() + QStringLiteral("Label")))
            label->setEnabled(enabled);
}

} // namespace

// Leaves the controls without the stored options; UpdateDialog must be called before the dialog is
// shown. The order inside matters: the sheets come first, then the scroll areas, the frame with
// its buttons, and ApplyLanguage last, since it uses controls from several sheets.
TV3OptionsForm::TV3OptionsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("V3OptionsForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Asked once and kept, so that DialUpChosen can answer a click without asking the system
    // again.
    dialUpAvailable = DialUpNetworkingAvailable();
    // No is the default: a stray Enter keeps the edits rather than throwing them away.
    ConfirmDiscard = [this] {
        return QMessageBox::warning(this, windowTitle(),
                                    LangText(DiscardChangesText) + QLatin1Char('\n') + LangText(ReallyProceedText),
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                    QMessageBox::No) == QMessageBox::Yes;
    };

    pages = Named(new QTabWidget(this), "PageControl1");
    BuildGeneralSheet();
    BuildPrintSheet();
    BuildGraphicSheet();
    BuildColorSheet();
    BuildMapSheet();
    BuildExportSheet();
    BuildImportSheet();
    BuildCommunicationSheet();
    BuildWebServerSheet();
    BuildSondeSheet();

    // Each sheet scrolls on its own, so that OK and Cancel stay in reach on a screen lower than
    // the tallest sheet and the tab row stays in view above a scrolled sheet.
    const QSize natural = pages->sizeHint();
    // The natural size was measured before this loop because a scroll area has a small size hint
    // of its own. The resize below swaps the one for the other: with a dialog hint of 400, of
    // which the scrolling pages take 320, and a natural height of 700, the dialog gets 400 - 320 +
    // 700 = 780 high.
    for (int i = 0; i < pages->count(); ++i)
        ScrollSheetContents(pages->widget(i));
    const TDialogFrame frame = BuildDialogFrame(this, pages, "OKButton", "CancelButton");
    frame.Rights->hide();
    // Cancel closes without the discard question that closing by the frame asks.
    auto* cancel = findChild<QPushButton*>(QStringLiteral("CancelButton"));
    // Drops the connections from this button to the dialog. A click that went straight to reject()
    // would find closingState at 0 and ask the discard question. The handler below sets the state
    // to 2 first, which also skips the check for a missing dial-up entry.
    cancel->disconnect(this);
    connect(cancel, &QPushButton::clicked, this, [this] {
        closingState = 2;
        reject();
    });
    // In a QDialog push buttons are auto-default, so Enter in an edit field could press one of
    // them, the script buttons included. This has to run after the sheets and the frame have
    // created their buttons.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
    connect(frame.Ok, &QPushButton::clicked, this, &TV3OptionsForm::OkClicked);
    // Wide enough for every sheet's tab, and high enough for the tallest sheet, without scrolling.
    resize(std::max({399, natural.width() + 32, pages->tabBar()->sizeHint().width() + 32}),
           std::max(567, sizeHint().height() - pages->sizeHint().height() + natural.height()));

    ApplyLanguage();
    // The sheet exists and its option is bound even while hidden; Ctrl+D in keyPressEvent shows
    // it.
    SetSheetShown(pages, webServerSheet, false);
    // These two sheets exclude each other: French shows the KVR7000 sheet, the other languages the
    // one for fetching mail. The choice is made here once, while ShowLanguageSheets handles the
    // export and import sheets at every UpdateDialog.
    SetSheetShown(communicationPages, kvrSheet, LanguageOffset() == FrenchOffset);
    SetSheetShown(communicationPages, getMailSheet, LanguageOffset() != FrenchOffset);
}

// Captions that carry a text number are handled by the general calls at the top. What follows them
// is for texts put together from several parts, which no single number can describe.
void TV3OptionsForm::ApplyLanguage()
{
    TranslateComponents(this);
    TranslateSheetCaptions(pages);
    TranslateSheetCaptions(exportPages);
    TranslateSheetCaptions(importPages);
    TranslateSheetCaptions(communicationPages);
    setWindowTitle(QStringLiteral("VANTOR 3 - ") + LangText(OptionsText));
    // These labels were created with text number 0. Their number comes from the object name: in
    // "Printer2EditLabel" the character at position 7 is "2", so the label reads text 659, a space
    // and 2.
    for (QLabel* label : findChildren<QLabel*>(QRegularExpression(QStringLiteral("^Printer\\dEditLabel$"))))
        label->setText(LangText(659) + QLatin1Char(' ') + label->objectName().mid(7, 1));
    // The joined date orders are rebuilt here for the import sheet; the matching list of the
    // Fathomer sheet is refilled by its own binding.
    ReplaceItems(importDateOrder, DateOrderItems());
    // The group box was created without a caption, since its title is made of two texts.
    findChild<QGroupBox*>(QStringLiteral("ContourWhichHeightGroupBox"))->setTitle(LangText(87) + QStringLiteral(" - ") + LangText(272));
}

// ---- Sheets

void TV3OptionsForm::BuildGeneralSheet()
{
    QWidget* sheet = AddDialogSheet(pages, "AllgemeinSheet", 362);
    QFormLayout* form = Form(sheet);

    auto* span = Captioned<QGroupBox>("DefaultSpanGroupBox", 497);
    auto* newest = Captioned<QRadioButton>("NeuesteDatenRadioButton", 189);
    auto* lastDays = Captioned<QRadioButton>("LastDaysRadioButton", 498);
    auto* days = NewUpDown("LastDaysUpDown", 1, 90);
    auto* spanLayout = new QVBoxLayout(span);
    spanLayout->addWidget(newest);
    spanLayout->addWidget(Row({lastDays, days}));
    form->addRow(span);
    bindings.Check(newest, ProgramOptions.Show_Newest_Data);
    bindings.Bind([lastDays] { lastDays->setChecked(!ProgramOptions.Show_Newest_Data); }, [] {});
    bindings.Value(days, ProgramOptions.Last_N_Days);

    AddOptionCheck(form, "PanelVisibleCheckBox", 504, ProgramOptions.Panel_Visible_At_Start);

    auto* monthOffset = NewUpDown("MonthOffsetUpDown", -6, 6);
    AddRow(form, "MonthOffsetUpDown", 505, monthOffset);
    bindings.Value(monthOffset, ProgramOptions.Year_MonthOffset);

    auto* sort = Captioned<QGroupBox>("TreeSortRadioGroup", 0);
    // The buttons are created with number 0 and take texts 500 and 501 directly; for translation
    // the numbers are held by the group box, so the two buttons must stay in the order name,
    // number.
    SetRadioGroupTag(sort, 499, 500);
    auto* byName = Captioned<QRadioButton>("TreeSortNameRadioButton", 0, LangText(500));
    auto* byNumber = Captioned<QRadioButton>("TreeSortNumberRadioButton", 0, LangText(501));
    auto* sortLayout = new QHBoxLayout(sort);
    sortLayout->addWidget(byName);
    sortLayout->addWidget(byNumber);
    form->addRow(sort);
    bindings.Check(byName, ProgramOptions.Tree_Text_Sort);
    // Display only, with an empty read part: byName alone writes Tree_Text_Sort, and the state of
    // this button is its opposite.
    bindings.Bind([byNumber] { byNumber->setChecked(!ProgramOptions.Tree_Text_Sort); }, [] {});

    auto* tolerance = Captioned<QGroupBox>("ToleranzLevelGroupBox", 502);
    toleranceSlider = NewSlider("ToleranzLevelTrackBar", 0, 100);
    toleranceSlider->setTickInterval(10);
    auto* toleranceLayout = new QVBoxLayout(tolerance);
    toleranceLayout->addWidget(WithPositionLabel(toleranceSlider, "TolLevelLabel", QStringLiteral(" %")));
    form->addRow(tolerance);
    bindings.Value(toleranceSlider, ProgramOptions.Tolerance_Percent);

    // Because OFF takes position 0, the position of a port equals its number: COM3 is entry 3.
    auto* gps = NewCombo("CmbBoxGPSPort", QStringList{QStringLiteral("OFF")} + Numbered(QStringLiteral("COM"), 1, 16));
    AddRow(form, "CmbBoxGPSPort", GpsPortText, gps);
    bindings.Index(gps, ProgramOptions.GPS_NMEA);

    AddOptionCheck(form, "ImmediateRawdataTransferCheckBox", 1156, ProgramOptions.Immediate_Rawdata_Transfer);
}

void TV3OptionsForm::BuildPrintSheet()
{
    QWidget* sheet = AddDialogSheet(pages, "DruckenSheet", 81);
    QFormLayout* form = Form(sheet);
    printXScale = NewSlider("PrintXScaleTrackBar", 33, 100);
    printYScale = NewSlider("PrintYScaleTrackBar", 33, 100);
    AddRow(form, "PrintXScaleTrackBar", PrintScaleXText, WithPositionLabel(printXScale, "PrintXScaleValueLabel", QStringLiteral(" %")));
    AddRow(form, "PrintYScaleTrackBar", PrintScaleYText, WithPositionLabel(printYScale, "PrintYScaleValueLabel", QStringLiteral(" %")));
    // The loop variables are copied into the lambdas as pointers to the slider and the option, so
    // the lambdas stay valid after the loop has ended. ScalePosition and ScaleOfPosition convert
    // between the stored factor and the position from 33 to 100.
    for (auto [slider, scale] : {std::pair{printXScale, &ProgramOptions.XScale}, std::pair{printYScale, &ProgramOptions.YScale}})
        bindings.Bind([slider, scale] { slider->setValue(ScalePosition(*scale)); },
                      [slider, scale] { *scale = ScaleOfPosition(slider->value()); });

    AddOptionCheck(form, "FullSizeCheckBox", 514, ProgramOptions.Full_Size);

    auto* textSize = NewSlider("PrintTextSizeTrackBar", 1, 4);
    AddRow(form, "PrintTextSizeTrackBar", TextSizeText, textSize);
    // The option holds a font height, not the slider position; PrintTextSizeSteps translates
    // between the height and the positions 1 to 4 in both directions.
    bindings.Bind([textSize] { textSize->setValue(PrintTextSizeSteps.Position(ProgramOptions.PrintFontHeight)); },
                  [textSize] { ProgramOptions.PrintFontHeight = PrintTextSizeSteps.Value(textSize->value()); });

    auto* penWidth = NewSlider("PrintPenWidthTrackBar", 1, 3);
    AddRow(form, "PrintPenWidthTrackBar", PenWidthText, penWidth);
    bindings.Value(penWidth, ProgramOptions.PenWidth);

    // ApplyLanguage recognises the labels of these fields by the pattern Printer, one digit,
    // EditLabel. A renamed field would stay without a caption, since the rows are added with text
    // number 0.
    const std::array<const char*, 3> editNames = {"Printer1Edit", "Printer2Edit", "Printer3Edit"};
    for (int i = 0; i < 3; ++i) {
        auto* edit = NewEdit(editNames[i]);
        AddRow(form, editNames[i], 0, edit);
        bindings.Text(edit, ProgramOptions.PrinterPath[i]);
    }
}

void TV3OptionsForm::BuildGraphicSheet()
{
    QWidget* sheet = AddDialogSheet(pages, "GrafikSheet", 118);
    QFormLayout* form = Form(sheet);
    AddOptionCheck(form, "NavigationBarCheckBox", 187, ProgramOptions.Nav_Bar_Visible);
    AddOptionCheck(form, "MultiSymbolsCheckBox", 522, ProgramOptions.Multi_Show_Symbols);
    allAxesCheck = AddOptionCheck(form, "MultigraphAllAxesCheckBox", 781, ProgramOptions.Multi_All_Axes);
    dynamicFitCheck = AddOptionCheck(form, "MultiGraphDynamicFitCheckBox", 782, ProgramOptions.Multi_Dynamic_Axes);
    // Reacts to changes only. UpdateDialog sets the same state once more after loading, in case
    // the loaded value did not change the check box.
    connect(allAxesCheck, &QCheckBox::toggled, dynamicFitCheck, &QWidget::setEnabled);

    rulerSize = NewSlider("RulerSizeTrackBar", 1, 5);
    rulerShape = Named(new QFrame, "RulerShape");
    rulerShape->setFrameShape(QFrame::Box);
    // Draws the ruler size as a square: the side in pixels is the value RulerSizeSteps gives for
    // the position. The call after connect gives the frame its first size, as the slider has not
    // emitted anything yet.
    auto followSlider = [this](int position) { rulerShape->setFixedSize(QSize(1, 1) * RulerSizeSteps.Value(position)); };
    connect(rulerSize, &QSlider::valueChanged, rulerShape, followSlider);
    followSlider(rulerSize->value());
    AddRow(form, "RulerSizeTrackBar", RulerSizeText, Row({rulerSize, rulerShape}));
    // Setting the slider here also resizes the sample square through valueChanged when the
    // position changes.
    bindings.Bind([this] { rulerSize->setValue(RulerSizeSteps.Position(ProgramOptions.Ctrl_Size)); },
                  [this] { ProgramOptions.Ctrl_Size = RulerSizeSteps.Value(rulerSize->value()); });

    auto* msName = Captioned<QCheckBox>("MSNameInGraphCheckBox", 9939);
    auto* msNumber = Captioned<QCheckBox>("MSNrInGraphCheckBox", 531);
    auto* ssName = Captioned<QCheckBox>("SSNameInGraphCheckBox", 9940);
    auto* ssNumber = Captioned<QCheckBox>("SSNrInGraphCheckBox", 532);
    form->addRow(Row({msName, msNumber}));
    form->addRow(Row({ssName, ssNumber}));
    // Keeps at least one of name and number switched on for stations, and likewise for sensors in
    // the next line, whichever box the user clears.
    KeepOneChecked(msName, msNumber);
    KeepOneChecked(ssName, ssNumber);
    bindings.Check(msName, ProgramOptions.Show_MS_Name);
    bindings.Check(msNumber, ProgramOptions.Show_MS_Nr);
    bindings.Check(ssName, ProgramOptions.Show_SS_Name);
    bindings.Check(ssNumber, ProgramOptions.Show_SS_Nr);

    auto* tolerance = NewCombo("GraphToleranceComboBox", {LangText(519), LangText(520), LangText(521)}, 519);
    form->addRow(tolerance);
    bindings.Index(tolerance, ProgramOptions.Graph_Tolerance);

    auto* xRaster = Captioned<QCheckBox>("XRasterCheckBox", 9941);
    auto* yRaster = Captioned<QCheckBox>("YRasterCheckBox", 9942);
    form->addRow(Row({xRaster, yRaster}));
    bindings.Check(xRaster, ProgramOptions.XRaster);
    bindings.Check(yRaster, ProgramOptions.YRaster);

    auto* textSize = NewSlider("ScreenTextSizeTrackBar", 1, 4);
    AddRow(form, "ScreenTextSizeTrackBar", TextSizeText, textSize);
    // Same conversion as on the print sheet, but with a table of steps of its own for the screen.
    bindings.Bind([textSize] { textSize->setValue(ScreenTextSizeSteps.Position(ProgramOptions.GraphicsFontHeight)); },
                  [textSize] { ProgramOptions.GraphicsFontHeight = ScreenTextSizeSteps.Value(textSize->value()); });

    auto* infoData = NewCombo("InfoDataComboBox", {QStringLiteral("---"), LangText(132), LangText(131)});
    AddRow(form, "InfoDataComboBox", 9925, infoData);
    bindings.Index(infoData, ProgramOptions.With_Info_Data);
}

// The option is passed by reference because the binding is used long after this call, at
// UpdateDialog and at OK. Pass a field that outlives the dialog, such as one of ProgramOptions,
// and not a local variable.
QCheckBox* TV3OptionsForm::AddOptionCheck(QFormLayout* form, const char* name, int textId, bool& option)
{
    auto* box = Captioned<QCheckBox>(name, textId);
    form->addRow(box);
    bindings.Check(box, option);
    return box;
}

QToolButton* TV3OptionsForm::AddColorShape(QWidget* sheet, const char* name, int textId, int& option)
{
    auto* shape = Named(new QToolButton, name);
    shape->setFixedSize(40, 20);
    // A click changes the shape alone; the option follows when the bindings are read at OK.
    connect(shape, &QToolButton::clicked, this, [this, shape] { ChooseColor(shape); });
    AddRow(Form(sheet), name, textId, shape);
    // Capturing the reference parameter by reference is sound here: the lambdas refer to the
    // option itself, not to the parameter that ends with this call. The option therefore has to
    // outlive the dialog.
    bindings.Bind([shape, &option] { SetColorShape(shape, option); }, [shape, &option] { option = ColorOfShape(shape); });
    return shape;
}

void TV3OptionsForm::BuildColorSheet()
{
    QWidget* sheet = AddDialogSheet(pages, "ColorSheet", 119);
    AddColorShape(sheet, "EditColorShape", 523, ProgramOptions.Modified_Color);
    AddColorShape(sheet, "nfSColorShape", 742, ProgramOptions.NfS_Color);
    AddColorShape(sheet, "MinMaxColorShape", 224, ProgramOptions.MinMax_Color);
    AddColorShape(sheet, "TrendColorShape", 222, ProgramOptions.Trend_Color);
    AddColorShape(sheet, "FilterColorShape", 524, ProgramOptions.Filter_Color);
    AddColorShape(sheet, "SumLineColorShape", 249, ProgramOptions.Sumline_Color);
    AddColorShape(sheet, "ActiveRulerColorShape", 525, ProgramOptions.Active_Ruler_Color);
    AddColorShape(sheet, "InactiveRulerColorShape", 526, ProgramOptions.Inactive_Ruler_Color);
    // Remembered because ChooseColor passes a new marker colour on to the open map immediately.
    mapMarkerShape = AddColorShape(sheet, "MapMarkerColorShape", 478, ProgramOptions.Map_Marker_Color);

    AddOptionCheck(Form(sheet), "RulerTextColoredCheckBox", 527, ProgramOptions.Ruler_Text_Colored);
    AddOptionCheck(Form(sheet), "NodesColoredCheckBox", 528, ProgramOptions.Nodes_Colored);

    auto* levels = Captioned<QGroupBox>("AlarmLevelsGroupBox", 873);
    auto* levelLayout = new QHBoxLayout(levels);
    // Levels count from 1 to 6 while limitShapes counts from 0: level 1 is limitShapes[0], level 6
    // is limitShapes[5]. SaveLimitColors depends on that shift.
    for (int level = 1; level <= 6; ++level) {
        auto* shape = Named(new QToolButton, QStringLiteral("LimitColorShape%1").arg(level).toLatin1().constData());
        shape->setFixedSize(32, 20);
        connect(shape, &QToolButton::clicked, this, [this, shape] { ChooseColor(shape); });
        levelLayout->addWidget(shape);
        limitShapes[level - 1] = shape;
        // The read part is empty because these colours are not fields of ProgramOptions;
        // ApplySettings stores them separately through SaveLimitColors.
        bindings.Bind([shape, level] { SetColorShape(shape, AlarmLevelColors[level]); }, [] {});
    }
    levelLayout->addStretch();
    Form(sheet)->addRow(levels);
}

void TV3OptionsForm::BuildMapSheet()
{
    QWidget* sheet = AddDialogSheet(pages, "MapSheet", 78);
    AddOptionCheck(Form(sheet), "CenterMapCheckBox", 529, ProgramOptions.Center_Map);
    AddOptionCheck(Form(sheet), "MapShowCurrentValuesCheckBox", 930, ProgramOptions.Display_all_values);

    // Created without a caption; ApplyLanguage looks the box up by this name and builds its title,
    // so the name must not change alone.
    auto* heightGroup = Captioned<QGroupBox>("ContourWhichHeightGroupBox", 0);
    auto* height = NewCombo("ContourHeightComboBox", {QStringLiteral("1"), QStringLiteral("2")});
    (new QHBoxLayout(heightGroup))->addWidget(height);
    Form(sheet)->addRow(heightGroup);
    bindings.Index(height, ProgramOptions.Height_For_Contour, 1);
}

void TV3OptionsForm::BuildExportSheet()
{
    QWidget* sheet = AddDialogSheet(pages, "ExportSheet", 180);
    exportPages = Named(new QTabWidget, "ExportPageControl");
    Form(sheet)->addRow(exportPages);

    QWidget* text = AddDialogSheet(exportPages, "ExportTextSheet", 402);
    QFormLayout* form = Form(text);
    exportSeparator = NewCombo("ExportSeparatorComboBox", {LangText(538), LangText(539), LangText(540), LangText(541)}, 538);
    AddRow(form, "ExportSeparatorComboBox", 9926, exportSeparator);
    // The values in FieldSeparators are matched to the list items by position, so both must have
    // the same order and length.
    bindings.Choice(exportSeparator, ProgramOptions.Separator, FieldSeparators);
    auto* delimiter = NewCombo("ExportTextDelimiterComboBox", {QStringLiteral("\""), QStringLiteral("'"), LangText(537)});
    AddRow(form, "ExportTextDelimiterComboBox", 9927, delimiter);
    // The three values stand in the order of the three list items above.
    bindings.Choice(delimiter, ProgramOptions.Delimiter, {QStringLiteral("\""), QStringLiteral("'"), QString()});

    exportHeaderCheck = Captioned<QCheckBox>("ExportTextHeaderCheckBox", 342);
    exportUserHeader = NewEdit("ExportTextUserHeaderEdit");
    form->addRow(exportHeaderCheck);
    AddRow(form, "ExportTextUserHeaderEdit", 9928, exportUserHeader);
    bindings.Check(exportHeaderCheck, ProgramOptions.With_Header);
    bindings.Text(exportUserHeader, ProgramOptions.User_Header);
    // The free header text makes sense only with the header switched on, so its field and label
    // follow the check box. UpdateDialog repeats the state after loading.
    connect(exportHeaderCheck, &QCheckBox::toggled, this, [this](bool on) { EnableWithLabel(exportUserHeader, on); });

    auto* dateFormat = NewEdit("ExportDateFormatEdit");
    auto* timeFormat = NewEdit("ExportTimeFormatEdit");
    AddRow(form, "ExportDateFormatEdit", 9929, dateFormat);
    AddRow(form, "ExportTimeFormatEdit", 333, timeFormat);
    bindings.Text(dateFormat, ProgramOptions.Date_String);
    bindings.Text(timeFormat, ProgramOptions.Time_String);

    // Scaling and reference point offer the same three items, with the consecutive text numbers
    // 916 to 918.
    const QStringList applyItems = {LangText(916), LangText(917), LangText(918)};
    auto* scaling = NewCombo("ExportScalingComboBox", applyItems, 916);
    auto* refPoint = NewCombo("ExportRefPointComboBox", applyItems, 916);
    AddRow(form, "ExportScalingComboBox", 9930, scaling);
    AddRow(form, "ExportRefPointComboBox", 9931, refPoint);
    bindings.Index(scaling, ProgramOptions.Scaling);
    bindings.Index(refPoint, ProgramOptions.RefPoint);

    // Two inner tabs choose the columns of an exported line: one for single values, one for daily
    // figures. They write separate options, so station number, sensor number, date and unit appear
    // twice.
    auto* lines = Named(new QTabWidget, "PageControl3");
    form->addRow(lines);
    QWidget* valueLine = AddDialogSheet(lines, "ExportMWZeileSheet", 343);
    QWidget* dayLine = AddDialogSheet(lines, "ExportTagZeileSheet", 640);
    AddOptionCheck(Form(valueLine), "ExportMWZeileMSNRCheckBox", 531, ProgramOptions.With_MS_Nr);
    AddOptionCheck(Form(valueLine), "ExportMWZeileSSNRCheckBox", 532, ProgramOptions.With_SS_Nr);
    AddOptionCheck(Form(valueLine), "ExportMWZeileDatumCheckBox", 143, ProgramOptions.With_Date);
    AddOptionCheck(Form(valueLine), "ExportMWZeileZeitCheckBox", 144, ProgramOptions.With_Time);
    AddOptionCheck(Form(valueLine), "ExportMWZeileNrTageCheckBox", 9943, ProgramOptions.With_Days);
    AddOptionCheck(Form(valueLine), "ExportMWZeileWertCheckBox", 54, ProgramOptions.With_Value);
    AddOptionCheck(Form(valueLine), "ExportMWZeileInfoCheckBox", 9925, ProgramOptions.With_Info);
    AddOptionCheck(Form(valueLine), "ExportMWZeileDimCheckBox", 142, ProgramOptions.With_Dim);
    AddOptionCheck(Form(dayLine), "ExportTagZeileMSNRCheckBox", 531, ProgramOptions.Day_With_MS_Nr);
    AddOptionCheck(Form(dayLine), "ExportTagZeileSSNRCheckBox", 532, ProgramOptions.Day_With_SS_Nr);
    AddOptionCheck(Form(dayLine), "ExportTagZeileDatumCheckBox", 143, ProgramOptions.Day_With_Date);
    AddOptionCheck(Form(dayLine), "ExportTagZeileMittelCheckBox", 17, ProgramOptions.Day_With_Mean);
    AddOptionCheck(Form(dayLine), "ExportTagZeileSummeCheckBox", 9944, ProgramOptions.Day_With_Sum);
    AddOptionCheck(Form(dayLine), "ExportTagZeileExtremaCheckBox", 8003, ProgramOptions.Day_With_Extreme);
    AddOptionCheck(Form(dayLine), "ExportTagZeileMomExtremaCheckBox", 5017, ProgramOptions.Day_With_Mom_Extreme);
    AddOptionCheck(Form(dayLine), "ExportTagZeileExTimeCheckBox", 9945, ProgramOptions.Day_With_Extreme_Time);
    AddOptionCheck(Form(dayLine), "ExportTagZeileMomExTimeCheckBox", 9946, ProgramOptions.Day_With_Mom_Extreme_Time);
    AddOptionCheck(Form(dayLine), "ExportTagZeileDimCheckBox", 142, ProgramOptions.Day_With_Dim);

    AddOptionCheck(form, "DTWithTextDelimiterCheckBox", 536, ProgramOptions.DT_With_Delimiter);
    AddOptionCheck(form, "ExportTextNrDelimiterCheckBox", 542, ProgramOptions.Nr_With_Delimiter);

    exportDecimalSeparator = NewCombo("ExportTextDecSepComboBox", {LangText(CountrySpecificText), QStringLiteral("."), QStringLiteral(",")});
    AddRow(form, "ExportTextDecSepComboBox", 9932, exportDecimalSeparator);
    bindings.Index(exportDecimalSeparator, ProgramOptions.Dec_Separator);
    // A comma between fields leaves only the point as the decimal separator.
    auto keepPoint = [this] {
        if (exportSeparator->currentIndex() == CommaSeparatorIndex)
            exportDecimalSeparator->setCurrentIndex(PointDecimalIndex);
    };
    // Connected to both lists, so the rule holds whichever is changed last. With the field
    // separator at the comma, choosing decimal comma (2) or country-specific (0) jumps back to the
    // point (1). The jump emits the signal once more, but then the index is already 1 and it ends
    // there.
    connect(exportSeparator, &QComboBox::currentIndexChanged, this, keepPoint);
    connect(exportDecimalSeparator, &QComboBox::currentIndexChanged, this, keepPoint);

    AddOptionCheck(form, "ExportTimeAs24CheckBox", 642, ProgramOptions._00_As_24);

    QWidget* raw = AddDialogSheet(exportPages, "ExportRawSheet", 365);
    auto* withEd = Captioned<QCheckBox>("ExportRawWithEDCheckBox", 638);
    // Shown in German only, see ShowLanguageSheets. While hidden it stays bound, so OK writes back
    // the value it was loaded with.
    rawTwoDigitYearCheck = Captioned<QCheckBox>("ExportRawWith2DigitYearCheckBox", 9950);
    Form(raw)->addRow(withEd);
    Form(raw)->addRow(rawTwoDigitYearCheck);
    bindings.Check(withEd, ProgramOptions.With_ED_Datei);
    bindings.Check(rawTwoDigitYearCheck, ProgramOptions._2DigitYear);

    exportZrxpSheet = AddDialogSheet(exportPages, "ExportZRXPTabSheet", 0);
    // The caption is a fixed name, so the sheet is created with text number 0 and its tab is
    // labelled here.
    exportPages->setTabText(exportPages->indexOf(exportZrxpSheet), QStringLiteral("ZRXP"));
    QFormLayout* zrxp = Form(exportZrxpSheet);
    zrxpConverterRadio = Captioned<QRadioButton>("ExportZRXPUseConverterRadioButton", 784);
    auto* stationIdRadio = Captioned<QRadioButton>("ExportZRXPUseStationIDRadioButton", 787);
    auto* converter = NewEdit("ExportZRXPConverterEdit");
    auto* sanr = NewEdit("ExportZRXPSANREdit");
    auto* cnr = NewEdit("ExportZRXPCNREdit");
    auto* invalid = NewEdit("ExportZRXPInvalidEdit");
    zrxp->addRow(zrxpConverterRadio);
    AddRow(zrxp, "ExportZRXPConverterEdit", 9933, converter);
    zrxp->addRow(stationIdRadio);
    AddRow(zrxp, "ExportZRXPSANREdit", 0, sanr);
    AddRow(zrxp, "ExportZRXPCNREdit", 0, cnr);
    AddRow(zrxp, "ExportZRXPInvalidEdit", 788, invalid);
    // The rows were added with text number 0, hence the fixed captions. The lookup works because
    // the rows are already part of the dialog; before AddRow it would return null and the call
    // would crash.
    findChild<QLabel*>(QStringLiteral("ExportZRXPSANREditLabel"))->setText(QStringLiteral("SANR"));
    findChild<QLabel*>(QStringLiteral("ExportZRXPCNREditLabel"))->setText(QStringLiteral("CNR"));
    auto* aperiodic = Captioned<QCheckBox>("ZRXPExportAperiodicCheckBox", 820);
    auto* original = Captioned<QCheckBox>("ZRXPExportOriginalDataCheckBox", 1270);
    zrxp->addRow(aperiodic);
    zrxp->addRow(original);
    bindings.Check(zrxpConverterRadio, ProgramOptions.ZRXPUseConvNumber);
    bindings.Check(stationIdRadio, ProgramOptions.ZRXPUseStationID);
    bindings.Text(converter, ProgramOptions.ZRXPConvNumber);
    bindings.Text(sanr, ProgramOptions.ZRXPStationID);
    bindings.Text(cnr, ProgramOptions.ZRXPSensorID);
    bindings.Text(invalid, ProgramOptions.ZRXPNilValue);
    bindings.Check(aperiodic, ProgramOptions.ZRXPAperiodic);
    bindings.Check(original, ProgramOptions.ZRXPOriginalData);
    // One connection is enough for the pair: the two buttons share a parent, so choosing the
    // station one switches this one off and emits toggled too.
    connect(zrxpConverterRadio, &QRadioButton::toggled, this, &TV3OptionsForm::ShowZrxpState);

    exportSandreSheet = AddDialogSheet(exportPages, "ExportSandreTabSheet", 0);
    exportPages->setTabText(exportPages->indexOf(exportSandreSheet), QStringLiteral("SANDRE"));
    auto* header = Named(new QPlainTextEdit, "ExportFichierSandreHeaderMemo");
    auto* footer = NewEdit("ExportFichierSandreFooterEdit");
    // The sheet is shown in French only.
    Form(exportSandreSheet)->addRow(QStringLiteral("En-tête"), header);
    Form(exportSandreSheet)->addRow(QStringLiteral("Pied de page"), footer);
    // The option keeps Windows line ends while the text field works with a bare line feed.
    // "a\r\nb" is shown as two lines and comes back from the field as "a\nb", which the read part
    // turns into "a\r\nb" again. The temporary QString is needed because replace() alters the
    // string it is called on, and showing must not alter the option.
    bindings.Bind([header] { header->setPlainText(QString(ProgramOptions.Header).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))); },
                  [header] { ProgramOptions.Header = header->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")); });
    bindings.Text(footer, ProgramOptions.Footer);
}

void TV3OptionsForm::BuildImportSheet()
{
    QWidget* sheet = AddDialogSheet(pages, "ImportSheet", 179);
    importPages = Named(new QTabWidget, "ImportPageControl");
    Form(sheet)->addRow(importPages);

    QWidget* text = AddDialogSheet(importPages, "ImportTextSheet", 402);
    QFormLayout* form = Form(text);
    auto* separator = NewCombo("ImportSeparatorComboBox", {LangText(538), LangText(539), LangText(540), LangText(541)}, 538);
    AddRow(form, "ImportSeparatorComboBox", 9926, separator);
    bindings.Choice(separator, ProgramOptions.ImportSeparator, FieldSeparators);
    // Without a text number, as the items are joined from several texts; ApplyLanguage refills the
    // list and keeps the index.
    importDateOrder = NewCombo("ImportDateOrderComboBox", DateOrderItems());
    AddRow(form, "ImportDateOrderComboBox", DateOrderText, importDateOrder);
    bindings.Index(importDateOrder, ProgramOptions.Date_Order);

    importWithFlagsCheck = Captioned<QCheckBox>("ImportTextWithFlagsCheckBox", 841);
    importWithTimeCheck = Captioned<QCheckBox>("ImportTextWithTimeCheckBox", 543);
    importValuesOnlyCheck = Captioned<QCheckBox>("ImportTextValsOnlyCheckBox", 544);
    // Date and time can be in columns 1 to 9, value and flags in columns 1 to 30.
    importDateColumn = NewCombo("ImportTextDateColComboBox", Numbered({}, 1, 9));
    importTimeColumn = NewCombo("ImportTextTimeColComboBox", Numbered({}, 1, 9));
    auto* valueColumn = NewCombo("ImportTextValueColComboBox", Numbered({}, 1, 30));
    importFlagsColumn = NewCombo("ImportTextFlagsColComboBox", Numbered({}, 1, 30));
    form->addRow(importValuesOnlyCheck);
    form->addRow(importWithTimeCheck);
    form->addRow(importWithFlagsCheck);
    AddRow(form, "ImportTextDateColComboBox", DateColumnText, importDateColumn);
    AddRow(form, "ImportTextTimeColComboBox", TimeColumnText, importTimeColumn);
    AddRow(form, "ImportTextValueColComboBox", ValueColumnText, valueColumn);
    AddRow(form, "ImportTextFlagsColComboBox", FlagsColumnText, importFlagsColumn);
    bindings.Index(importDateColumn, ProgramOptions.Date_Column, 1);
    bindings.Index(importTimeColumn, ProgramOptions.Time_Column, 1);
    bindings.Index(valueColumn, ProgramOptions.Value_Column, 1);
    bindings.Index(importFlagsColumn, ProgramOptions.Flags_Column, 1);
    bindings.Check(importWithFlagsCheck, ProgramOptions.With_Flags);
    // Values only: neither date nor time in the file.
    bindings.Bind(
        [this] {
            importWithTimeCheck->setChecked(ProgramOptions.ImportWith_Time);
            importValuesOnlyCheck->setChecked(!ProgramOptions.ImportWith_Date && !ProgramOptions.ImportWith_Time);
        },
        [this] {
            ProgramOptions.ImportWith_Date = !importValuesOnlyCheck->isChecked();
            // Three cases come out of the two boxes: values only gives neither date nor time;
            // otherwise the date is on and the time follows its own box. A stored state of time
            // without date therefore shows as "with time", and OK then switches the date on as
            // well.
            ProgramOptions.ImportWith_Time = !importValuesOnlyCheck->isChecked() && importWithTimeCheck->isChecked();
        });
    // This handler and the next keep "with time" and "values only" from being on together. They do
    // not loop, since each reacts to switching on by switching the other off, and switching off
    // changes no further box.
    connect(importWithTimeCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            importValuesOnlyCheck->setChecked(false);
        ShowImportColumnsState();
    });
    connect(importValuesOnlyCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            importWithTimeCheck->setChecked(false);
            importWithFlagsCheck->setChecked(false);
        }
        ShowImportColumnsState();
    });
    connect(importWithFlagsCheck, &QCheckBox::toggled, this, &TV3OptionsForm::ShowImportColumnsState);

    AddOptionCheck(form, "ImportTextUseRawTestCheckBox", 551, ProgramOptions.Use_Raw_Test);
    auto* yearGroup = Captioned<QGroupBox>("Import2YearDigitGroupBox", 548);
    auto* years = NewCombo("Import2YearDigitComboBox", {LangText(549), LangText(550), QStringLiteral("1800 - 1899"),
                                                        QStringLiteral("1900 - 1999"), QStringLiteral("2000 - 2099")});
    (new QHBoxLayout(yearGroup))->addWidget(years);
    form->addRow(yearGroup);
    // The position in the list is the stored choice, so new year ranges belong at the end.
    bindings.Index(years, ProgramOptions.YY_To_YYYY);
    AddOptionCheck(form, "ImportTextOverwriteDaysCheckBox", 590, ProgramOptions.Overwrite_Days);

    importConversionSheet = AddDialogSheet(importPages, "ImportConversionSheet", 895);
    QFormLayout* conversion = Form(importConversionSheet);
    conversionList = Named(new QTreeWidget, "ImportScriptListView");
    conversionList->setColumnCount(2);
    conversionList->setHeaderLabels({LangText(894), LangText(695)});
    // Gives the two column headers their text numbers, as the header has no controls of its own to
    // carry them.
    SetColumnTags(conversionList, {894, 695});
    conversionList->setColumnWidth(0, 80);
    conversionList->setColumnWidth(1, 240);
    conversionList->setRootIsDecorated(false);
    // With sorting on, new items move to their place by themselves, so the rows need not be in the
    // order of ImportScripts. Look an entry up by its text, not by its row.
    conversionList->setSortingEnabled(true);
    conversionList->sortByColumn(0, Qt::AscendingOrder);
    conversion->addRow(conversionList);
    importExtensionEdit = NewEdit("ImportExtensionEdit");
    importScriptCombo = NewCombo("ImportScriptComboBox", {});
    addImportScriptButton = Named(new QPushButton(LangText(303)), "AddImportScriptButton");
    SetTag(addImportScriptButton, 303);
    removeImportScriptButton = Named(new QPushButton(LangText(304)), "RemoveImportScriptButton");
    SetTag(removeImportScriptButton, 304);
    AddRow(conversion, "ImportExtensionEdit", 9948, importExtensionEdit);
    AddRow(conversion, "ImportScriptComboBox", 695, importScriptCombo);
    conversion->addRow(Row({addImportScriptButton, removeImportScriptButton}));
    // Adding needs both an extension that is not blank and a chosen script. FillImportScriptCombo
    // leaves the list without a choice, so the user has to pick a script explicitly.
    auto enableAdd = [this] {
        addImportScriptButton->setEnabled(!importExtensionEdit->text().trimmed().isEmpty() &&
                                          importScriptCombo->currentIndex() >= 0);
    };
    connect(importExtensionEdit, &QLineEdit::textChanged, this, enableAdd);
    connect(importScriptCombo, &QComboBox::currentIndexChanged, this, enableAdd);
    connect(conversionList, &QTreeWidget::itemSelectionChanged, this,
            [this] { removeImportScriptButton->setEnabled(!conversionList->selectedItems().isEmpty()); });
    connect(addImportScriptButton, &QPushButton::clicked, this, &TV3OptionsForm::AddImportScript);
    connect(removeImportScriptButton, &QPushButton::clicked, this, &TV3OptionsForm::RemoveImportScript);
    // The list is filled when its tab is opened, which also picks up the current entries.
    // UpdateDialog does the same if this tab is already in front, because then no change of tab is
    // reported.
    connect(importPages, &QTabWidget::currentChanged, this, [this] {
        if (importPages->currentWidget() == importConversionSheet)
            FillConversionList();
    });

    importUvfSheet = AddDialogSheet(importPages, "Import_UVF_TabSheet", 0);
    importPages->setTabText(importPages->indexOf(importUvfSheet), QStringLiteral("UVF"));
    AddOptionCheck(Form(importUvfSheet), "UVFImportInterpolateCheckBox", 9949, ProgramOptions.UVF_Interpolate_Missing_Days);
}

void TV3OptionsForm::BuildCommunicationSheet()
{
    communicationSheet = AddDialogSheet(pages, "CommTabSheet", 72);
    QFormLayout* form = Form(communicationSheet);
    lanRadio = Captioned<QRadioButton>("InternetViaLANRadioButton", 801);
    rasRadio = Captioned<QRadioButton>("InternetViaRASRadioButton", 802);
    form->addRow(Row({lanRadio, rasRadio}));
    // Stored 1 means dial-up; any other number shows as LAN and is written back as 0.
    bindings.Bind([this] { (ProgramOptions.Internet_Access_Type == 1 ? rasRadio : lanRadio)->setChecked(true); },
                  [this] { ProgramOptions.Internet_Access_Type = rasRadio->isChecked() ? 1 : 0; });
    // clicked and not toggled: clicked comes from the user and not from setChecked, so loading a
    // stored dial-up choice does not bring up the warning in DialUpChosen.
    connect(rasRadio, &QRadioButton::clicked, this, &TV3OptionsForm::DialUpChosen);
    connect(lanRadio, &QRadioButton::clicked, this, &TV3OptionsForm::DialUpChosen);

    // The dial-up fields sit in a widget of their own, so that ShowInternetAccessState can switch
    // them all with one call.
    rasFields = Named(new QWidget, "RASPanel");
    auto* rasForm = new QFormLayout(rasFields);
    rasForm->setContentsMargins(0, 0, 0, 0);
    rasCombo = NewCombo("SelectRASComboBox", {});
    rasCombo->setEditable(false);
    auto* rasUser = NewEdit("RASUserNameEdit");
    auto* rasPassword = NewEdit("RASPasswordEdit", true);
    auto* rasPort = NewUpDown("RASPortUpDown", 1, 16);
    AddRow(rasForm, "SelectRASComboBox", DialUpEntryText, rasCombo);
    AddRow(rasForm, "RASUserNameEdit", UserNameText, rasUser);
    AddRow(rasForm, "RASPasswordEdit", PasswordText, rasPassword);
    AddRow(rasForm, "RASPortUpDown", PortText, rasPort);
    form->addRow(rasFields);
    // Goes through SelectDialUpEntry instead of a plain index, because the list may still be empty
    // when the options are shown and the stored name must survive that. What is stored is the
    // name, since positions differ with the entries found.
    bindings.Bind([this] { SelectDialUpEntry(ProgramOptions.RAS_Name); },
                  [this] { ProgramOptions.RAS_Name = rasCombo->currentText(); });
    bindings.Text(rasUser, ProgramOptions.RAS_Username);
    bindings.Text(rasPassword, ProgramOptions.RAS_Password);
    bindings.Value(rasPort, ProgramOptions.RAS_Port);

    communicationPages = Named(new QTabWidget, "CommunicationPageControl");
    form->addRow(communicationPages);

    QWidget* sendMail = AddDialogSheet(communicationPages, "CommSendEMailTabSheet", 805);
    AddOptionCheck(Form(sendMail), "BlockMailCheckBox", 817, ProgramOptions.Block_Email);
    // One line per field: object name, text number of the label, the option behind it, and whether
    // the typing is masked. The loop builds the rows from it, so a new field needs just another
    // line and a larger array size.
    const std::array<std::tuple<const char*, int, QString*, bool>, 4> mailFields = {{
        {"MailServerAdressEdit", MailServerText, &ProgramOptions.Mailserver_address, false},
        {"MailServerUsedIDEdit", UserNameText, &ProgramOptions.Mailserver_userid, false},
        {"MailServerPasswordEdit", PasswordText, &ProgramOptions.Mailserver_password, true},
        {"MailSenderEdit", SenderText, &ProgramOptions.Mailsender_address, false},
    }};
    for (const auto& [name, label, option, masked] : mailFields) {
        auto* edit = NewEdit(name, masked);
        AddRow(Form(sendMail), name, label, edit);
        bindings.Text(edit, *option);
    }

    getMailSheet = AddDialogSheet(communicationPages, "CommGetEMailTabSheet", 806);
    const std::array<std::tuple<const char*, int, QString*, bool>, 3> popFields = {{
        {"POP3ServerEdit", MailServerText, &ProgramOptions.POP3_Address, false},
        {"POP3UserNameEdit", UserNameText, &ProgramOptions.POP3_Username, false},
        {"POP3PasswordEdit", PasswordText, &ProgramOptions.POP3_Password, true},
    }};
    for (const auto& [name, label, option, masked] : popFields) {
        auto* edit = NewEdit(name, masked);
        AddRow(Form(getMailSheet), name, label, edit);
        bindings.Text(edit, *option);
    }

    QWidget* sms = AddDialogSheet(communicationPages, "CommSendSMSTabSheet", 868);
    QFormLayout* smsForm = Form(sms);
    // ShowSmsLineState decides by the position in this list, so a new line type must not be put in
    // between.
    smsLineType = NewCombo("CommSendSMSLineTypeComboBox", {QStringLiteral("GSM"), QStringLiteral("AT-MODEM"), QStringLiteral("CAPI (ISDN X.75)")});
    AddRow(smsForm, "CommSendSMSLineTypeComboBox", LineTypeText, smsLineType);
    bindings.Index(smsLineType, ProgramOptions.Send_SMS_Line_Type, 1);
    connect(smsLineType, &QComboBox::currentIndexChanged, this, &TV3OptionsForm::ShowSmsLineState);

    // Split into a serial and a dialling panel because an AT modem needs both, GSM just the first
    // and ISDN just the second.
    smsSerialFields = Named(new QWidget, "SMSSerialPanel");
    auto* serialForm = new QFormLayout(smsSerialFields);
    serialForm->setContentsMargins(0, 0, 0, 0);
    auto* port = NewCombo("CommSendSMSPortComboBox", Numbered(QStringLiteral("COM"), 1, 16));
    auto* flow = NewCombo("CommSendSMSFlowControlComboBox", {QStringLiteral("NONE"), QStringLiteral("RTS/CTS")});
    // Bound by position, so the stored number is the place in this list and not the rate: 9600 is
    // entry 1. The rate list of the Fathomer sheet differs, there the rate itself is stored.
    auto* baud = NewCombo("CommSendSMSBaudrateComboBox", {QStringLiteral("2400"), QStringLiteral("9600"), QStringLiteral("19200"),
                                                          QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")});
    auto* init = NewEdit("CommSendSMSInitStringEdit");
    AddRow(serialForm, "CommSendSMSPortComboBox", PortText, port);
    AddRow(serialForm, "CommSendSMSFlowControlComboBox", FlowControlText, flow);
    AddRow(serialForm, "CommSendSMSBaudrateComboBox", BaudRateText, baud);
    AddRow(serialForm, "CommSendSMSInitStringEdit", InitStringText, init);
    smsForm->addRow(smsSerialFields);
    bindings.Index(port, ProgramOptions.Send_SMS_Port, 1);
    bindings.Index(flow, ProgramOptions.Send_SMS_Flow_Ctrl);
    bindings.Index(baud, ProgramOptions.Send_SMS_Baudrate);
    bindings.Text(init, ProgramOptions.Send_SMS_InitString, true);

    smsDialFields = Named(new QWidget, "SMSDialPanel");
    auto* dialForm = new QFormLayout(smsDialFields);
    dialForm->setContentsMargins(0, 0, 0, 0);
    auto* prefix = NewEdit("CommSendSMSDialPrefixEdit");
    auto* centre = NewEdit("CommSendSMSServiceCenterEdit");
    auto* protocol = NewCombo("CommSendSMSProtComboBox", {QStringLiteral("TAP"), QStringLiteral("UCP")});
    AddRow(dialForm, "CommSendSMSDialPrefixEdit", DialPrefixText, prefix);
    AddRow(dialForm, "CommSendSMSServiceCenterEdit", ServiceCentreText, centre);
    AddRow(dialForm, "CommSendSMSProtComboBox", ProtocolText, protocol);
    smsForm->addRow(smsDialFields);
    bindings.Text(prefix, ProgramOptions.Send_SMS_Dial_Prefix, true);
    bindings.Text(centre, ProgramOptions.Send_SMS_Service_Center, true);
    bindings.Index(protocol, ProgramOptions.Send_SMS_Protocol, 1);

    kvrSheet = AddDialogSheet(communicationPages, "KVR7000TabSheet", 0);
    communicationPages->setTabText(communicationPages->indexOf(kvrSheet), QStringLiteral("KVR7000"));
    QFormLayout* kvr = Form(kvrSheet);
    // The captions on this sheet are fixed French texts, as the sheet is shown in French only;
    // that is why its controls have text number 0.
    auto* entry = Captioned<QGroupBox>("KVR7000EntreeRadioGroup", 0, QStringLiteral("Entrée en"));
    kvrDecimalRadio = Captioned<QRadioButton>("KVR7000DecimalRadioButton", 0, QStringLiteral("décimaux"));
    auto* hexRadio = Captioned<QRadioButton>("KVR7000HexRadioButton", 0, QStringLiteral("hexadécimaux"));
    auto* entryLayout = new QHBoxLayout(entry);
    entryLayout->addWidget(kvrDecimalRadio);
    entryLayout->addWidget(hexRadio);
    kvr->addRow(entry);
    auto* country = NewCombo("KVR7000CountryCodesComboBox", KvrCountries);
    kvrCommuneEdit = NewEdit("KVR7000CommuneEdit");
    kvrReceiverEdit = NewEdit("KVR7000RecepeurEdit");
    AddRow(kvr, "KVR7000CountryCodesComboBox", 0, country);
    AddRow(kvr, "KVR7000CommuneEdit", 0, kvrCommuneEdit);
    AddRow(kvr, "KVR7000RecepeurEdit", 0, kvrReceiverEdit);
    findChild<QLabel*>(QStringLiteral("KVR7000CountryCodesComboBoxLabel"))->setText(QStringLiteral("Pays"));
    findChild<QLabel*>(QStringLiteral("KVR7000CommuneEditLabel"))->setText(QStringLiteral("Commune"));
    findChild<QLabel*>(QStringLiteral("KVR7000RecepeurEditLabel"))->setText(QStringLiteral("Récepteur"));
    bindings.Index(country, ProgramOptions.KVR7000_CodePays);
    bindings.Bind(
        [this, hexRadio] {
            (ProgramOptions.KVR_Adr_Dec ? kvrDecimalRadio : hexRadio)->setChecked(true);
            // The radio button is set first on purpose. Checking it can run ShowKvrAddressForm,
            // which reformats whatever the two fields hold at that moment; filling them afterwards
            // makes the stored addresses win.
            kvrCommuneEdit->setText(FormatKvrAddress(ProgramOptions.KVR7000_AdrCommune, ProgramOptions.KVR_Adr_Dec));
            kvrReceiverEdit->setText(FormatKvrAddress(ProgramOptions.KVR7000_AdrRecepteur, ProgramOptions.KVR_Adr_Dec));
        },
        [this] {
            ProgramOptions.KVR_Adr_Dec = kvrDecimalRadio->isChecked();
            // ParseKvrAddress gets just the text, without the chosen form, so the number base has
            // to be recognisable from the text itself.
            ProgramOptions.KVR7000_AdrCommune = ParseKvrAddress(kvrCommuneEdit->text());
            ProgramOptions.KVR7000_AdrRecepteur = ParseKvrAddress(kvrReceiverEdit->text());
        });
    connect(kvrDecimalRadio, &QRadioButton::toggled, this, &TV3OptionsForm::ShowKvrAddressForm);
}

void TV3OptionsForm::BuildWebServerSheet()
{
    // Hidden by the constructor and toggled with Ctrl+D; the option is loaded and saved either
    // way.
    webServerSheet = AddDialogSheet(pages, "WebServerTabSheet", 0);
    pages->setTabText(pages->indexOf(webServerSheet), QStringLiteral("Web Server"));
    auto* server = Captioned<QCheckBox>("WebServerCheckBox", 0, QStringLiteral("Web Server"));
    Form(webServerSheet)->addRow(server);
    bindings.Check(server, ProgramOptions.Web_Server);
}

void TV3OptionsForm::BuildSondeSheet()
{
    QWidget* sheet = AddDialogSheet(pages, "FathomerTabSheet", 0);
    pages->setTabText(pages->indexOf(sheet), QStringLiteral("Fathomer"));
    QFormLayout* form = Form(sheet);

    auto* units = Captioned<QGroupBox>("PreferredUnitsGroupBox", 1135);
    auto* unitForm = new QFormLayout(units);
    // The entries are bound by position, with "---" at 0 for no preferred unit, so their order
    // must stay as it is.
    auto* temp = NewCombo("StdTempComboBox", {QStringLiteral("---"), QStringLiteral("°C"), QStringLiteral("°F"), QStringLiteral("K")});
    auto* depth = NewCombo("StdDepthComboBox", {QStringLiteral("---"), QStringLiteral("m"), QStringLiteral("ft"), QStringLiteral("psi")});
    auto* battery = NewCombo("StdBatteryComboBox", {QStringLiteral("---"), QStringLiteral("V"), QStringLiteral("%")});
    unitForm->addRow(Row({temp, depth, battery}));
    form->addRow(units);
    bindings.Index(temp, ProgramOptions.TempUnit);
    bindings.Index(depth, ProgramOptions.DepthUnit);
    bindings.Index(battery, ProgramOptions.BattUnit);

    auto* logFormat = NewCombo("LogFileFormatComboBox", {LangText(1145), LangText(1146)}, 1145);
    AddRow(form, "LogFileFormatComboBox", 9934, logFormat);
    bindings.Index(logFormat, ProgramOptions.LogFileTransferFormat, 1);

    sondeBaudrate = NewCombo("PCSondeBaudRateComboBox", {QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"),
                                                         QStringLiteral("9600"), QStringLiteral("19200")});
    AddRow(form, "PCSondeBaudRateComboBox", BaudRateText, sondeBaudrate);
    bindings.Bind(
        [this] {
            // A rate the list does not offer stays stored until the user picks one of the list.
            sondeBaudrate->setPlaceholderText(QString::number(ProgramOptions.SondeBaudrate));
            sondeBaudrate->setCurrentIndex(SondeBaudrateIndex(ProgramOptions.SondeBaudrate));
        },
        [this] {
            // A rate of 0 means that nothing in the list is chosen, and the stored one is left
            // alone. For example, if 38400 is stored and not offered, the field shows it as a
            // placeholder and OK does not replace it.
            if (const int rate = SondeBaudrateOfIndex(sondeBaudrate->currentIndex()))
                ProgramOptions.SondeBaudrate = rate;
        });

    AddOptionCheck(form, "UseBaudrateScanCheckBox", 1202, ProgramOptions.SondeBaudrateScan);
    AddOptionCheck(form, "QVExtendedTimeoutCheckBox", 1203, ProgramOptions.SondeExtendedTimeout);

    auto* allPorts = Captioned<QRadioButton>("ScanAllPortsRadioButton", 1180);
    scanSelectedRadio = Captioned<QRadioButton>("ScanSelectedPortsRadioButton", 1181);
    portsToScanEdit = NewEdit("PortsToScanEdit");
    allPorts->setToolTip(LangText(1263));
    scanSelectedRadio->setToolTip(LangText(1264));
    form->addRow(allPorts);
    form->addRow(Row({scanSelectedRadio, portsToScanEdit}));
    bindings.Bind([allPorts, this] { (ProgramOptions.ScanMode == 1 ? scanSelectedRadio : allPorts)->setChecked(true); },
                  [this] { ProgramOptions.ScanMode = scanSelectedRadio->isChecked() ? 1 : 0; });
    bindings.Text(portsToScanEdit, ProgramOptions.ScanString, true);
    connect(scanSelectedRadio, &QRadioButton::toggled, portsToScanEdit, &QWidget::setEnabled);

    sondeDateOrder = NewCombo("QVDateOrderComboBox", DateOrderItems());
    auto* yearDigits = NewCombo("QVYearDigitsComboBox", {QStringLiteral("2"), QStringLiteral("4")});
    // Created empty; the binding below fills them when the options are shown.
    sondeDateSeparator = NewCombo("QVDateSeparatorComboBox", {});
    sondeTimeSeparator = NewCombo("QVTimeSeparatorComboBox", {});
    sondeRadix = NewCombo("QVRadixComboBox", {});
    AddRow(form, "QVDateOrderComboBox", DateOrderText, sondeDateOrder);
    AddRow(form, "QVYearDigitsComboBox", 9935, yearDigits);
    AddRow(form, "QVDateSeparatorComboBox", 9936, sondeDateSeparator);
    AddRow(form, "QVTimeSeparatorComboBox", 9937, sondeTimeSeparator);
    AddRow(form, "QVRadixComboBox", 9938, sondeRadix);
    // A binding used for its order rather than its value: it must be registered before the Index
    // bindings of these lists, because clear() drops the current index. Moved behind them, it
    // would discard the choice they have just shown.
    bindings.Bind(
        [this] {
            // The lists follow the language in use before their index is set.
            sondeDateOrder->clear();
            sondeDateOrder->addItems(DateOrderItems());
            sondeDateSeparator->clear();
            sondeDateSeparator->addItems({LangText(CountrySpecificText), LangText(NoneText), QStringLiteral("/"), QStringLiteral(".")});
            sondeTimeSeparator->clear();
            sondeTimeSeparator->addItems({LangText(CountrySpecificText), LangText(NoneText), QStringLiteral(":")});
            sondeRadix->clear();
            sondeRadix->addItems({LangText(CountrySpecificText), LangText(1065), LangText(CommaText)});
        },
        [] {});
    bindings.Index(sondeDateOrder, ProgramOptions.DateOrder);
    // Two digits are entry 0 and four digits entry 1: 2 / 2 - 1 = 0 and 4 / 2 - 1 = 1, and back 2
    // * 0 + 2 = 2 and 2 * 1 + 2 = 4.
    bindings.Bind([yearDigits] { yearDigits->setCurrentIndex(ProgramOptions.YearDigits / 2 - 1); },
                  [yearDigits] { ProgramOptions.YearDigits = 2 * yearDigits->currentIndex() + 2; });
    bindings.Index(sondeDateSeparator, ProgramOptions.DateSeparator);
    bindings.Index(sondeTimeSeparator, ProgramOptions.TimeSeparator);
    bindings.Index(sondeRadix, ProgramOptions.Radix);
}

// ---- Showing and reading

void TV3OptionsForm::ShowDialUpEntries(const QStringList& names)
{
    // The list arrives after the dialog showed the options: the choice shown is kept.
    const QString chosen = rasCombo->currentIndex() >= 0 ? rasCombo->currentText() : ProgramOptions.RAS_Name;
    // The choice has to be taken before this, as clear() forgets it. If "Office" was chosen and
    // the names are "A" and "B", the list becomes A, B, Office with Office selected. With nothing
    // selected yet, the stored name is used.
    rasCombo->clear();
    rasCombo->addItems(names);
    SelectDialUpEntry(chosen);
}

// An entry the connection tool does not list (missing, slow, renamed) stays chosen, so that OK
// does not clear it.
void TV3OptionsForm::SelectDialUpEntry(const QString& name)
{
    if (!name.isEmpty() && rasCombo->findText(name) < 0)
        rasCombo->addItem(name);
    // An empty name is not added and findText gives -1 for it, which leaves the list without a
    // choice. reject() looks for that state when dial-up is selected.
    rasCombo->setCurrentIndex(rasCombo->findText(name));
}

void TV3OptionsForm::UpdateDialog()
{
    // Unset where dial-up networking is missing. The names may arrive after this method has
    // returned; ShowDialUpEntries copes with either order.
    if (DialUpEntries)
        DialUpEntries([this](const QStringList& names) { ShowDialUpEntries(names); });
    ShowLanguageSheets();
    bindings.Show();
    exportUserHeader->setEnabled(exportHeaderCheck->isChecked());
    dynamicFitCheck->setEnabled(allAxesCheck->isChecked());
    portsToScanEdit->setEnabled(scanSelectedRadio->isChecked());
    ShowZrxpState();
    ShowImportColumnsState();
    ShowInternetAccessState();
    ShowSmsLineState();
    // Also clears any script chosen before and disables both script buttons.
    FillImportScriptCombo();
    if (importPages->currentWidget() == importConversionSheet)
        FillConversionList();
}

// ZRXP export is for German and English, SANDRE for French, UVF import and the two-digit year for
// German. Hidden sheets are still bound, so their options pass through OK unchanged.
void TV3OptionsForm::ShowLanguageSheets()
{
    const int offset = LanguageOffset();
    SetSheetShown(exportPages, exportZrxpSheet, offset == GermanOffset || offset == EnglishOffset);
    SetSheetShown(exportPages, exportSandreSheet, offset == FrenchOffset);
    SetSheetShown(importPages, importUvfSheet, offset == GermanOffset);
    rawTwoDigitYearCheck->setVisible(offset == GermanOffset);
}

// The date column depends on "values only" alone; time and flags need their own box as well. With
// "values only" on, the three fields are disabled whatever the other boxes say. The value column
// is left out because every form of import needs it.
void TV3OptionsForm::ShowImportColumnsState()
{
    const bool withDate = !importValuesOnlyCheck->isChecked();
    EnableWithLabel(importDateColumn, withDate);
    EnableWithLabel(importTimeColumn, withDate && importWithTimeCheck->isChecked());
    EnableWithLabel(importFlagsColumn, withDate && importWithFlagsCheck->isChecked());
}

void TV3OptionsForm::ShowInternetAccessState()
{
    rasFields->setEnabled(rasRadio->isChecked());
}

void TV3OptionsForm::ShowSmsLineState()
{
    // Without a choice the index is -1, and both panels are disabled.
    const int type = smsLineType->currentIndex();  // 0 GSM, 1 AT modem, 2 ISDN
    smsSerialFields->setEnabled(type == 0 || type == 1);
    smsDialFields->setEnabled(type == 1 || type == 2);
}

void TV3OptionsForm::ShowZrxpState()
{
    // The converter number and the pair of station and sensor numbers are alternatives, so exactly
    // one side is enabled. The text of the disabled side is kept and still saved.
    const bool converter = zrxpConverterRadio->isChecked();
    EnableWithLabel(findChild<QLineEdit*>(QStringLiteral("ExportZRXPConverterEdit")), converter);
    EnableWithLabel(findChild<QLineEdit*>(QStringLiteral("ExportZRXPSANREdit")), !converter);
    EnableWithLabel(findChild<QLineEdit*>(QStringLiteral("ExportZRXPCNREdit")), !converter);
}

void TV3OptionsForm::ShowKvrAddressForm(bool decimal)
{
    // Unlike the addresses, the choice of form goes into the options at once, without waiting for
    // OK. The same lock is used as in ApplySettings.
    ChangeProgramOptions([decimal](TProgramOptions& options) { options.KVR_Adr_Dec = decimal; });
    for (QLineEdit* edit : {kvrCommuneEdit, kvrReceiverEdit})
        edit->setText(FormatKvrAddress(ParseKvrAddress(edit->text()), decimal));
}

void TV3OptionsForm::DialUpChosen()
{
    if (rasRadio->isChecked() && !dialUpAvailable) {
        QMessageBox::warning(this, windowTitle(), LangText(DialUpMissingText));
        // setChecked does not emit clicked, so this does not call the method a second time; the
        // panel state is therefore set below for both outcomes.
        lanRadio->setChecked(true);
    }
    ShowInternetAccessState();
}

// ---- Conversion list

void TV3OptionsForm::FillImportScriptCombo()
{
    importScriptCombo->clear();
    const QDir folder(QDir(ProgramDir()).filePath(QStringLiteral("Plugins/Import")));
    // Sorted by name, with hidden and system files included. If the folder does not exist the
    // result is empty, and since Add needs a chosen script it stays disabled.
    importScriptCombo->addItems(folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name));
    // addItems selects the first entry by itself; this takes the choice back so that no script is
    // added by accident.
    importScriptCombo->setCurrentIndex(-1);
    addImportScriptButton->setEnabled(false);
    removeImportScriptButton->setEnabled(false);
}

void TV3OptionsForm::FillConversionList()
{
    conversionList->clear();
    for (const QString& entry : ProgramOptions.ImportScripts) {
        // An entry has the form extension=script and is split at the first equals sign:
        // "csv=table.txt" gives "csv" and "table.txt". Further equals signs stay in the script
        // name. Without one, indexOf gives -1 and both columns show the whole entry.
        const int eq = entry.indexOf(QLatin1Char('='));
        new QTreeWidgetItem(conversionList, {entry.left(eq), entry.mid(eq + 1)});
    }
}

void TV3OptionsForm::AddImportScript()
{
    // SetImportScript returns the new list, which then replaces the stored one as a whole under
    // the lock. The view is filled again from the options, so it shows what was really stored.
    ChangeImportScripts(SetImportScript(ProgramOptions.ImportScripts, importExtensionEdit->text(),
                                        importScriptCombo->currentText()));
    FillConversionList();
    importExtensionEdit->clear();
    addImportScriptButton->setEnabled(false);
}

void TV3OptionsForm::RemoveImportScript()
{
    const QList<QTreeWidgetItem*> selected = conversionList->selectedItems();
    if (selected.isEmpty())
        return;
    // The leading :: is needed: inside the class the plain name means this method, not the
    // function that works on the list. The entry is found by its extension, the text of column 0.
    ChangeImportScripts(::RemoveImportScript(ProgramOptions.ImportScripts, selected.first()->text(0)));
    // Deleting a QTreeWidgetItem also takes it out of the tree, so the list need not be filled
    // again.
    delete selected.first();
}

// ---- Colours

void TV3OptionsForm::ChooseColor(QToolButton* shape)
{
    const int initial = ColorOfShape(shape);
    // Cancelling the colour dialog gives an invalid colour, and the shape keeps the one it had.
    const QColor chosen = QColorDialog::getColor(WindowsColor(initial), this);
    if (!chosen.isValid())
        return;
    const int value = WindowsColorValue(chosen);
    SetColorShape(shape, value);
    // The marker on the map changes immediately as a preview, whereas the option is written at OK.
    // Vantor3Form can be null, in which case just the shape changes.
    if (shape == mapMarkerShape && Vantor3Form)
        Vantor3Form->MapView().SetMarkColor(value);
}

// The conversion list is the one setting the dialog changes at once: Cancel keeps it, and the
// registry gets it with the next saving of the settings.
void TV3OptionsForm::ChangeImportScripts(const QStringList& scripts)
{
    ChangeProgramOptions([&scripts](TProgramOptions& options) { options.ImportScripts = scripts; });
}

bool TV3OptionsForm::SaveLimitColors()
{
    std::array<int, 6> colours{};
    // Collects the colours with level 1 first, matching the order in which BuildColorSheet filled
    // limitShapes.
    for (int i = 0; i < 6; ++i)
        colours[i] = ColorOfShape(limitShapes[i]);
    // The result tells whether the colours could be written; ApplySettings warns the user if not.
    return ::SaveLimitColors(colours);
}

// ---- OK, Cancel and closing

void TV3OptionsForm::ApplySettings()
{
    // Script pages and jobs read the options in their own threads, under the options' lock.
    ChangeProgramOptions([this](TProgramOptions& options) {
        // Read writes straight into ProgramOptions through the bound fields, which is why it has
        // to run inside ChangeProgramOptions. The derived options come second, since they are
        // worked out from the values just read.
        bindings.Read();
        UpdateDerivedOptions(options);
    });
    // Has to follow the change above, or the old values would be saved. The limit colours are
    // stored separately, so a failure there does not stop the other settings from being saved.
    SaveSettings();
    if (!SaveLimitColors())
        QMessageBox::warning(this, windowTitle(), LangText1(FileNotWrittenText, QStringLiteral("limitcolors.txt")));
    // Lets the new options take effect soon instead of at the next regular tick, but not before
    // the first tick has been completed.
    if (Vantor3Form && Vantor3Form->Heartbeat().FirstTickDone)
        Vantor3Form->Heartbeat().TickSoon();
    // Open sensor dialogs show the alarm-level colours in their limit grids.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<TSensorDialog*>(window))
            for (QWidget* child : window->findChildren<QWidget*>())
                child->update();
    // The service is optional and Get() may return null; with it present, its menus are prepared
    // again for the changed options.
    if (ISondeService* sondes = TService<ISondeService>::Get())
        sondes->PrepareSondeMenus();
}

void TV3OptionsForm::OkClicked()
{
    ApplySettings();
    // Set before closing, so that a reject() that still arrives would not ask whether to discard
    // settings that are already saved.
    closingState = 1;
    accept();
}

// Closing by the window frame ends up here too, because QDialog's close event calls reject().
// Returning without QDialog::reject() leaves the dialog open. State 0 means undecided, 1 closed by
// OK, 2 closed without saving.
void TV3OptionsForm::reject()
{
    if (closingState == 0) {
        // Comes before the discard question: with dial-up selected but no entry chosen, the user
        // is taken to the sheet and field concerned and the dialog stays open. The Cancel button
        // avoids this check by setting closingState first.
        if (rasRadio->isChecked() && rasCombo->currentIndex() < 0) {
            QMessageBox::warning(this, windowTitle(), LangText(DialUpEntryMissingText));
            pages->setCurrentWidget(communicationSheet);
            rasCombo->setFocus();
            return;
        }
        // A function object rather than a direct message box, so it can be replaced. Any answer
        // but Yes keeps the dialog open.
        if (!ConfirmDiscard())
            return;
    }
    closingState = 2;
    QDialog::reject();
}

void TV3OptionsForm::keyPressEvent(QKeyEvent* event)
{
    // The modifiers must be exactly Ctrl, so Ctrl+Shift+D is not taken. Each press switches the
    // web server sheet between shown and hidden.
    if (event->key() == Qt::Key_D && event->modifiers() == Qt::ControlModifier) {
        SetSheetShown(pages, webServerSheet, !pages->isTabVisible(pages->indexOf(webServerSheet)));
        return;
    }
    // Neither button is the dialog's default or cancel button: Enter and Escape in a control
    // press neither (the button box would make OK the default).
    const int key = event->key();
    if ((key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Call once at start-up; the function registered here then creates a fresh dialog for every
// request and returns true if it was closed with OK.
void RegisterOptionsDialog()
{
    // The request's Text names the sheet to show first (a sonde window asks for its own).
    RegisterShellWindow(TShellWindow::OptionsDialog, [](const TShellWindowRequest& request) {
        auto* form = new TV3OptionsForm(DialogOwner());
        KeepAboveStayOnTopWindows(*form);
        // Must be set before UpdateDialog, which asks for the entries once. The one TDialUp object
        // is created here when the lambda is made and is shared by its calls.
        if (DialUpNetworkingAvailable())
            form->DialUpEntries = [dialUp = new TDialUp({}, form)](TDialUp::TNamesHandler show) {
                dialUp->ListAllConnections(std::move(show));
            };
        form->UpdateDialog();
        // The empty text has to be ruled out because a search without a name would match some
        // arbitrary child. A name that is not found leaves the first sheet in front. The text must
        // be the object name of a main sheet, for example "FathomerTabSheet", as setCurrentWidget
        // accepts just the pages of that tab widget.
        if (auto* sheet = form->findChild<QWidget*>(request.Text); sheet && !request.Text.isEmpty())
            form->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentWidget(sheet);
        // The dialog has WA_DeleteOnClose, so exec() deletes it before returning its result. Do
        // not use form after this call.
        return form->exec() == QDialog::Accepted;
    });
}
