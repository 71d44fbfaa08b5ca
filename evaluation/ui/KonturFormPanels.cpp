// The contour window's pages and controls as it lays them out.

#include "evaluation/ui/KonturForm.h"
#include "evaluation/ui/KonturFormParts.h"

#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/map/MapLayers.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace kontur;

namespace {

// Creates the window's widgets, names them and lays them out. BuildControls makes picture, buttons
// and status row and calls one builder for each sheet; the builders fill the member pointers that
// the rest of the form works with. Four sheets become pages at once, while the Visor and KML
// sheets stay hidden until ShowFormatSheets adds them for the chosen export format. The small Make
// functions give each widget its object name or text tag, and parents or layouts take over
// ownership.
QScrollBar* MakeBar(QWidget* parent, const char* name, int minimum, int maximum, int value)
{
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setObjectName(name);
    // The range must come first, because setValue is limited to the range in force. A new scroll
    // bar has 0 to 99, so a start value of 256 would end up as 99.
    bar->setRange(minimum, maximum);
    bar->setValue(value);
    return bar;
}

// The parent owns the edit, so callers must not delete it.
QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text = {})
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    return edit;
}

// A check box or button captioned, named and translated by its text.
template <class Control> Control* MakeCaptioned(QWidget* parent, const char* name, int text)
{
    // Works for widget classes with a constructor taking text and parent, here QCheckBox and
    // QPushButton.
    auto* control = new Control(LangText(text), parent);
    control->setObjectName(name);
    SetTag(control, text);
    return control;
}

// The tag stays 0 for texts that are not taken from LangText, such as "x min" or a number.
QLabel* MakeLabel(QWidget* parent, const QString& text, int tag = 0)
{
    auto* label = new QLabel(text, parent);
    SetTag(label, tag);
    return label;
}

// A page of the window's page control, named and translated by its text.
QWidget* MakeSheet(const char* name, int text)
{
    // Made without a parent; addTab in BuildControls hands it to the page control.
    auto* sheet = new QWidget;
    sheet->setObjectName(name);
    SetTag(sheet, text);
    return sheet;
}

// A colour field: a button showing the colour, which the colour dialog changes.
QPushButton* MakeColourField(QWidget* parent, const char* name, std::uint32_t& colour,
                             const std::function<std::uint32_t(std::uint32_t)>& ask)
{
    auto* field = new QPushButton(parent);
    field->setObjectName(name);
    // Refers to the caller's variable itself and outlives this call. That variable must therefore
    // exist as long as the field can be clicked; both callers pass a member of the form.
    auto show = [field, &colour] {
        field->setStyleSheet(QStringLiteral("background-color: %1").arg(LevelColour(colour).name()));
    };
    show();
    // ask is copied into the lambda because the argument is a temporary made from the caller's
    // lambda and is gone after the call. The colour is held by reference, so that a choice reaches
    // the member at once.
    QObject::connect(field, &QPushButton::clicked, field, [&colour, ask, show] {
        colour = ask(colour);
        show();
    });
    return field;
}

// Fills one row of the layout: caption in column 0, bar in column 1, current number in column 2.
// Bar and number both start at the minimum, so they agree before the first signal.
QScrollBar* MakeBarWithLabel(QWidget* sheet, QGridLayout* layout, int row, const QString& caption,
                             const char* name, int minimum, int maximum)
{
    QScrollBar* bar = MakeBar(sheet, name, minimum, maximum, minimum);
    auto* value = MakeLabel(sheet, QString::number(minimum));
    // Derived from the bar's name: VisorWidthScrollBar gets VisorWidthScrollBarLabel.
    value->setObjectName(QByteArray(name) + "Label");
    // setNum exists for int and double; qOverload picks the one that matches valueChanged.
    QObject::connect(bar, &QScrollBar::valueChanged, value, qOverload<int>(&QLabel::setNum));
    layout->addWidget(MakeLabel(sheet, caption), row, 0);
    layout->addWidget(bar, row, 1);
    layout->addWidget(value, row, 2);
    return bar;
}

} // namespace

void TKonturForm::BuildControls()
{
    pictureBox = new QWidget;
    pictureBox->setObjectName("PictureBox");
    pictureBox->setFixedSize(pictureSize, pictureSize);
    // Without tracking, Qt sends mouse moves only while a button is held, and the value under a
    // merely hovering pointer would not be shown.
    pictureBox->setMouseTracking(true);
    // pictureBox is a plain QWidget that draws nothing itself; its painting, too, is done in the
    // event filter.
    pictureBox->installEventFilter(this);
    auto* scrollBox = new QScrollArea(this);
    scrollBox->setObjectName("ScrollBox");
    scrollBox->setFixedSize(304, 304);
    // The scroll area takes ownership of the box and scrolls it when it is larger than the 304 by
    // 304 view.
    scrollBox->setWidget(pictureBox);

    // These buttons have to exist before the sheets are built, because the count bar on the grid
    // sheet uses gridButton in its handler.
    gridButton = MakeCaptioned<QPushButton>(this, "GridButton", CreateGridText);
    konturButton = MakeCaptioned<QPushButton>(this, "KonturButton", ContourText);
    bmpButton = MakeCaptioned<QPushButton>(this, "BMPButton", SaveImageText);
    redrawButton = MakeCaptioned<QPushButton>(this, "RedrawButton", RedrawGridText);
    auto* buttons = new QGridLayout;
    buttons->addWidget(gridButton, 0, 0);
    buttons->addWidget(konturButton, 0, 1);
    buttons->addWidget(bmpButton, 1, 0);
    buttons->addWidget(redrawButton, 1, 1);

    pages = new QTabWidget(this);
    pages->setObjectName("PageControl");
    sensorSheet = BuildSensorSheet();
    gridSheet = BuildGridSheet();
    contourSheet = BuildContourSheet();
    exportSheet = BuildExportSheet();
    pages->addTab(sensorSheet, LangText(SensorsText));
    pages->addTab(gridSheet, LangText(GridText));
    pages->addTab(contourSheet, LangText(ContourText));
    pages->addTab(exportSheet, LangText(ExportText));
    // Both are built now though they are not pages yet, since ShowFormatSheets and DrawContours
    // look them up in the page control whatever the format.
    visorSheet = BuildVisorSheet();
    kmlSheet = BuildKmlSheet();

    statusPanels[0] = MakeLabel(this, {});
    statusPanels[0]->setObjectName("ValuePanel");
    // Fixed widths keep the progress panel from shifting as the texts change; its stretch of 1
    // gives it the rest of the row.
    statusPanels[0]->setFixedWidth(140);
    statusPanels[1] = MakeLabel(this, {});
    statusPanels[1]->setObjectName("ActivityPanel");
    statusPanels[1]->setFixedWidth(260);
    progressPanel = new QWidget(this);
    progressPanel->setObjectName("ProgressPanel");
    progressPanel->setMinimumHeight(16);
    // The bar is drawn by PaintPanel through this filter, as the panel is a plain widget.
    progressPanel->installEventFilter(this);
    auto* statusBar = new QHBoxLayout;
    statusBar->addWidget(statusPanels[0]);
    statusBar->addWidget(statusPanels[1]);
    statusBar->addWidget(progressPanel, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(scrollBox);
    left->addLayout(buttons);
    // Takes the spare height, so picture and buttons stay at the top when the window grows.
    left->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(pages, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(statusBar);
    resize(623, 362);
}

QWidget* TKonturForm::BuildSensorSheet()
{
    QWidget* sheet = MakeSheet("SensorSheet", SensorsText);
    sensorList = new QListWidget(sheet);
    sensorList->setObjectName("SensorListBox");
    sensorList->installEventFilter(this);
    sensorList->setAcceptDrops(true);
    // Drops on a list arrive at its viewport and key presses at the list itself, so the filter has
    // to sit on both.
    sensorList->viewport()->installEventFilter(this);
    restrictTypeBox = MakeCaptioned<QCheckBox>(sheet, "RestrictTypeCheckBox", RestrictTypeText);
    sensorTypeBox = new QComboBox(sheet);
    sensorTypeBox->setObjectName("SensorTypeComboBox");
    // The five texts must be numbered one after another from FirstSensorTypeText. The index of an
    // entry is what AddSensorEntry compares with a sensor's AppType, so the order may not change
    // on its own.
    for (int i = 0; i < 5; ++i)
        sensorTypeBox->addItem(LangText(FirstSensorTypeText + i));
    SetTag(sensorTypeBox, FirstSensorTypeText);
    // Disabled at first to agree with the restriction box, which starts unchecked.
    sensorTypeBox->setEnabled(false);

    auto* values = new QGroupBox(LangText(ValuesText), sheet);
    values->setObjectName("ValuesGroupBox");
    SetTag(values, ValuesText);
    valueTypeLabel = new QPushButton(values);
    valueTypeLabel->setObjectName("ValueTypeLabel");
    // A flat button looks like a label but can still be clicked.
    valueTypeLabel->setFlat(true);
    datePicker = new QDateEdit(QDate(1998, 1, 1), values);
    datePicker->setDisplayFormat(DisplayDateFormat());
    datePicker->setObjectName("DatePicker");
    datePicker->setCalendarPopup(true);
    timePicker = new QTimeEdit(QTime(0, 0), values);
    timePicker->setObjectName("TimePicker");
    timePicker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto* valuesLayout = new QVBoxLayout(values);
    valuesLayout->addWidget(valueTypeLabel);
    valuesLayout->addWidget(datePicker);
    valuesLayout->addWidget(timePicker);

    auto* coordinates = new QGroupBox(LangText(CoordinatesText), sheet);
    coordinates->setObjectName("KoordRadioGroup");
    gaussKruegerButton = new QRadioButton(LangText(GaussKruegerText), coordinates);
    gaussKruegerButton->setObjectName("GaussKruegerButton");
    // One of the two has to be checked from the start. ConfigFromWindow asks only the other button
    // and takes everything else as Gauss-Krueger.
    gaussKruegerButton->setChecked(true);
    // The caption is the text right after GaussKruegerText, so the two texts must stay neighbours.
    mapCoordinatesButton = new QRadioButton(LangText(GaussKruegerText + 1), coordinates);
    mapCoordinatesButton->setObjectName("MapCoordinatesButton");
    SetRadioGroupTag(coordinates, CoordinatesText, GaussKruegerText);
    auto* coordinatesLayout = new QVBoxLayout(coordinates);
    coordinatesLayout->addWidget(gaussKruegerButton);
    coordinatesLayout->addWidget(mapCoordinatesButton);

    auto* deleteButton = MakeCaptioned<QPushButton>(sheet, "DeleteSensorsButton", DeleteText);
    // Empties the whole list, whatever is selected. The commands are updated last, when the list
    // is already empty.
    connect(deleteButton, &QPushButton::clicked, this, [this] {
        sensorList->clear();
        SetModified();
        UpdateCommands();
    });
    distanceBox = MakeCaptioned<QCheckBox>(sheet, "FlurabstandCheckBox", DistanceToSurfaceText);

    auto* layout = new QGridLayout(sheet);
    layout->addWidget(sensorList, 0, 0, 4, 1);
    layout->addWidget(values, 0, 1);
    layout->addWidget(coordinates, 1, 1);
    layout->addWidget(deleteButton, 2, 1);
    layout->addWidget(restrictTypeBox, 4, 0);
    layout->addWidget(sensorTypeBox, 5, 0);
    layout->addWidget(distanceBox, 4, 1);
    return sheet;
}

QWidget* TKonturForm::BuildGridSheet()
{
    QWidget* sheet = MakeSheet("GridSheet", GridText);
    resolutionBar = MakeBar(sheet, "ResScrollBar", 50, 1000, 50);
    imageResolutionBar = MakeBar(sheet, "ImageResScrollBar", 100, 1000, 256);
    // MakeBar set the start value before any connection existed, so the number is read from the
    // bar here. After that valueChanged keeps it current.
    auto* resolutionValue = MakeLabel(sheet, QString::number(resolutionBar->value()));
    resolutionValue->setObjectName("ResLabel");
    auto* imageValue = MakeLabel(sheet, QString::number(imageResolutionBar->value()));
    imageValue->setObjectName("ImageResLabel");
    connect(resolutionBar, &QScrollBar::valueChanged, resolutionValue, qOverload<int>(&QLabel::setNum));
    connect(imageResolutionBar, &QScrollBar::valueChanged, imageValue, qOverload<int>(&QLabel::setNum));
    countBar = MakeBar(sheet, "countScrollBar", 0, 300, 0);
    countLabel = MakeLabel(sheet, QStringLiteral("0"));
    countLabel->setObjectName("CountLabel");
    // Hidden together with its number, though both keep their place in the grid layout below.
    countBar->hide();
    countLabel->hide();
    // A different count allows the grid to be created again, so the button is enabled along with
    // the new number.
    connect(countBar, &QScrollBar::valueChanged, this, [this](int value) {
        countLabel->setNum(value);
        gridButton->setEnabled(true);
    });

    auto* range = new QGroupBox(LangText(RangeText), sheet);
    range->setObjectName("RangeGroupBox");
    SetTag(range, RangeText);
    xMinEdit = MakeEdit(range, "XMinEdit", QStringLiteral("1"));
    yMinEdit = MakeEdit(range, "YMinEdit", QStringLiteral("1"));
    xMaxEdit = MakeEdit(range, "XMaxEdit", QStringLiteral("500"));
    yMaxEdit = MakeEdit(range, "YMaxEdit", QStringLiteral("500"));
    mapRangeButton = MakeCaptioned<QPushButton>(range, "MapRangeButton", MapRangeText);
    // An unset hook is not called, thanks to the order of the test. The extent is asked for once,
    // while the sheet is being built, so the hooks have to be in place before BuildControls runs.
    mapRangeButton->setEnabled(hooks.MapExtent && hooks.MapExtent().has_value());
    auto* rangeLayout = new QGridLayout(range);
    rangeLayout->addWidget(MakeLabel(range, QStringLiteral("x min")), 0, 0);
    rangeLayout->addWidget(xMinEdit, 0, 1);
    rangeLayout->addWidget(MakeLabel(range, QStringLiteral("x max")), 0, 2);
    rangeLayout->addWidget(xMaxEdit, 0, 3);
    rangeLayout->addWidget(MakeLabel(range, QStringLiteral("y min")), 1, 0);
    rangeLayout->addWidget(yMinEdit, 1, 1);
    rangeLayout->addWidget(MakeLabel(range, QStringLiteral("y max")), 1, 2);
    rangeLayout->addWidget(yMaxEdit, 1, 3);
    rangeLayout->addWidget(mapRangeButton, 2, 0, 1, 4);

    auto* method = new QGroupBox(LangText(MethodText), sheet);
    method->setObjectName("MethodGroupBox");
    SetTag(method, MethodText);
    methodList = new QComboBox(method);
    methodList->setObjectName("MethodListBox");
    // The only method so far, at index 0. ApplyConfig limits a stored index to the entries added
    // here.
    methodList->addItem(LangText(InverseDistanceText));
    SetTag(methodList, InverseDistanceText);
    exponentEdit = MakeEdit(method, "GridExponentEdit", QStringLiteral("3"));
    auto* methodLayout = new QGridLayout(method);
    methodLayout->addWidget(methodList, 0, 0, 1, 2);
    methodLayout->addWidget(MakeLabel(method, LangText(ExponentText), ExponentText), 1, 0);
    methodLayout->addWidget(exponentEdit, 1, 1);

    auto* layout = new QGridLayout(sheet);
    layout->addWidget(MakeLabel(sheet, LangText(GridResolutionText), GridResolutionText), 0, 0);
    layout->addWidget(resolutionBar, 0, 1);
    layout->addWidget(resolutionValue, 0, 2);
    layout->addWidget(MakeLabel(sheet, LangText(ImageResolutionText), ImageResolutionText), 1, 0);
    layout->addWidget(imageResolutionBar, 1, 1);
    layout->addWidget(imageValue, 1, 2);
    // Range and method span all three columns, so the bars above keep their own column for the
    // numbers.
    layout->addWidget(range, 2, 0, 1, 3);
    layout->addWidget(method, 3, 0, 1, 3);
    layout->addWidget(countBar, 4, 1);
    layout->addWidget(countLabel, 4, 2);
    return sheet;
}

QWidget* TKonturForm::BuildContourSheet()
{
    QWidget* sheet = MakeSheet("ContourSheet", ContourText);
    auto* group = new QGroupBox(LangText(ContourValuesText), sheet);
    group->setObjectName("ContourValuesGroupBox");
    SetTag(group, ContourValuesText);
    levelList = new QListWidget(group);
    levelList->setObjectName("LevelListBox");
    levelList->installEventFilter(this);
    auto* addButton = new QPushButton(QStringLiteral("<<"), group);
    addButton->setObjectName("AddLevelButton");
    connect(addButton, &QPushButton::clicked, this, &TKonturForm::AddLevels);
    auto* deleteButton = MakeCaptioned<QPushButton>(group, "DeleteLevelsButton", DeleteText);
    // Clears the levels first and then rebuilds the list from them; clearing the widget alone
    // would let them reappear at the next ShowLevels.
    connect(deleteButton, &QPushButton::clicked, this, [this] {
        levels.Clear();
        ShowLevels();
        SetModified();
        UpdateCommands();
    });
    valueEdit = MakeEdit(group, "ValueEdit");
    startEdit = MakeEdit(group, "StartEdit");
    endEdit = MakeEdit(group, "EndEdit");
    stepEdit = MakeEdit(group, "StepEdit");
    // Return in any of the four edits does the same as the << button. AddLevels finds out by
    // itself which edits are filled, so one slot serves them all.
    for (QLineEdit* edit : {valueEdit, startEdit, endEdit, stepEdit})
        connect(edit, &QLineEdit::returnPressed, this, &TKonturForm::AddLevels);
    auto* groupLayout = new QGridLayout(group);
    // The list spans six rows, beside the buttons and the four edits in rows 0 to 4.
    groupLayout->addWidget(levelList, 0, 0, 6, 1);
    groupLayout->addWidget(addButton, 0, 1);
    groupLayout->addWidget(deleteButton, 0, 2);
    groupLayout->addWidget(MakeLabel(group, LangText(ValueText), ValueText), 1, 1);
    groupLayout->addWidget(valueEdit, 1, 2);
    groupLayout->addWidget(MakeLabel(group, LangText(StartText), StartText), 2, 1);
    groupLayout->addWidget(startEdit, 2, 2);
    groupLayout->addWidget(MakeLabel(group, LangText(EndText), EndText), 3, 1);
    groupLayout->addWidget(endEdit, 3, 2);
    groupLayout->addWidget(MakeLabel(group, LangText(StepText), StepText), 4, 1);
    groupLayout->addWidget(stepEdit, 4, 2);

    labelBox = MakeCaptioned<QCheckBox>(sheet, "IsoLabelCheckBox", LabelLinesText);
    colourBox = MakeCaptioned<QCheckBox>(sheet, "IsoColorCheckBox", ColouredText);
    // The spin boxes do not exist yet, so LevelFormatText cannot be used here. The two ones must
    // match the start values given to the boxes below.
    formatLabel = MakeLabel(sheet, LevelFormat(1, 1));
    formatLabel->setObjectName("FormatValueLabel");
    beforeUpDown = new QSpinBox(sheet);
    beforeUpDown->setObjectName("VorkommaUpDown");
    // At least one place before the decimal point, while the places after it may go down to 0.
    beforeUpDown->setRange(1, 10);
    beforeUpDown->setValue(1);
    afterUpDown = new QSpinBox(sheet);
    afterUpDown->setObjectName("NachkommaUpDown");
    afterUpDown->setRange(0, 10);
    afterUpDown->setValue(1);

    auto* layout = new QGridLayout(sheet);
    layout->addWidget(group, 0, 0, 1, 4);
    layout->addWidget(labelBox, 1, 0, 1, 2);
    layout->addWidget(colourBox, 1, 2, 1, 2);
    layout->addWidget(MakeLabel(sheet, LangText(FormatText), FormatText), 2, 0);
    layout->addWidget(formatLabel, 2, 1);
    layout->addWidget(beforeUpDown, 2, 2);
    layout->addWidget(afterUpDown, 2, 3);
    return sheet;
}

QWidget* TKonturForm::BuildExportSheet()
{
    QWidget* sheet = MakeSheet("ExportSheet", ExportText);
    printBox = MakeCaptioned<QCheckBox>(sheet, "PrintCheckBox", PrintText);
    exportValuesBox = MakeCaptioned<QCheckBox>(sheet, "ExportValuesCheckBox", ExportValuesText);
    exportContourBox = MakeCaptioned<QCheckBox>(sheet, "ExportKonturCheckBox", ExportContoursText);
    auto* formatGroup = new QGroupBox(LangText(ContourFormatText), sheet);
    formatGroup->setObjectName("ContourFormatGroupBox");
    SetTag(formatGroup, ContourFormatText);
    contourFormatBox = new QComboBox(formatGroup);
    contourFormatBox->setObjectName("ContourFormatBox");
    // ShowFormatSheets compares the index of the entry with cfVisor and cfKml, so the order here
    // must match those constants.
    contourFormatBox->addItems({QStringLiteral("ESRI Shape File (.shp)"), QStringLiteral("VISOR File (.vdb)"),
                                QStringLiteral("Google Earth (.kml)")});
    // toggled is sent only on a change, so the state for the unchecked export box has to be set by
    // hand.
    formatGroup->setEnabled(false);
    (new QVBoxLayout(formatGroup))->addWidget(contourFormatBox);
    connect(exportContourBox, &QCheckBox::toggled, formatGroup, &QWidget::setEnabled);
    // The extra sheets depend on the box as well as on the format, so both signals lead to the
    // same check.
    connect(exportContourBox, &QCheckBox::toggled, this, [this] { ShowFormatSheets(); });
    connect(contourFormatBox, &QComboBox::currentIndexChanged, this, [this] { ShowFormatSheets(); });
    exportPathEdit = MakeEdit(sheet, "ExportPathEdit", QDir::homePath());
    // The name has no extension; SaveImage, for one, appends .bmp to the export base.
    exportFileEdit = MakeEdit(sheet, "ExportFileEdit", QStringLiteral("Isolinie"));
    // QLineEdit has no signal for a double click, so the filter catches it and opens the chooser
    // for the edit concerned.
    exportPathEdit->installEventFilter(this);
    exportFileEdit->installEventFilter(this);
    auto* layout = new QGridLayout(sheet);
    layout->addWidget(printBox, 0, 0, 1, 2);
    layout->addWidget(exportValuesBox, 1, 0, 1, 2);
    layout->addWidget(exportContourBox, 2, 0, 1, 2);
    layout->addWidget(formatGroup, 3, 0, 1, 2);
    layout->addWidget(MakeLabel(sheet, LangText(PathText) + QLatin1Char(':'), PathText), 4, 0);
    layout->addWidget(exportPathEdit, 4, 1);
    layout->addWidget(MakeLabel(sheet, LangText(FileText) + QLatin1Char(':'), FileText), 5, 0);
    layout->addWidget(exportFileEdit, 5, 1);
    // The empty row 6 takes the spare height and keeps the controls together at the top.
    layout->setRowStretch(6, 1);
    return sheet;
}

// Serves both colour fields. A cancelled dialog gives back the previous value, so the field can
// store the result without a test.
std::uint32_t TKonturForm::AskColour(std::uint32_t previous)
{
    const QColor chosen = QColorDialog::getColor(LevelColour(previous), this);
    return chosen.isValid() ? LevelColourValue(chosen) : previous;
}

QWidget* TKonturForm::BuildVisorSheet()
{
    // Not a page until its format is chosen.
    auto* sheet = new QWidget(this);
    // A child of the form outside any layout would otherwise appear over the other controls once
    // the window is shown.
    sheet->hide();
    sheet->setObjectName("VisorSheet");
    auto* layout = new QGridLayout(sheet);
    layout->addWidget(MakeLabel(sheet, QStringLiteral("Linienfarbe")), 0, 0);
    layout->addWidget(MakeColourField(sheet, "VisorColourField", visorColour,
                                      [this](std::uint32_t c) { return AskColour(c); }),
                      0, 1);
    // Both bars start at their minimum, so width 1 and layer 0 apply until the user moves them.
    visorWidthBar =
        MakeBarWithLabel(sheet, layout, 1, QStringLiteral("Linienbreite"), "VisorWidthScrollBar", 1, 8);
    visorLayerBar =
        MakeBarWithLabel(sheet, layout, 2, QStringLiteral("Layernummer"), "VisorLayerScrollBar", 0, 999);
    auto* textSize = new QGroupBox(QStringLiteral("Schriftgröße"), sheet);
    textSize->setObjectName("VisorTextSizeGroupBox");
    visorScaledBox = new QCheckBox(QStringLiteral("skaliert"), textSize);
    visorScaledBox->setObjectName("VisorScaledCheckBox");
    // Set before the connections below, so nothing reacts to it: scaled starts on and fixed off,
    // which is the state the two handlers then preserve.
    visorScaledBox->setChecked(true);
    visorScaledEdit = MakeEdit(textSize, "VisorScaleTextSizeEdit", QStringLiteral("1"));
    visorFixedBox = new QCheckBox(QStringLiteral("fest"), textSize);
    visorFixedBox->setObjectName("VisorFixedCheckBox");
    visorFixedEdit = MakeEdit(textSize, "VisorFixTextSizeEdit", QStringLiteral("12"));
    // The two boxes behave like radio buttons, each setting the other to its opposite. This does
    // not run on forever, because setChecked sends no signal for an unchanged state: scaled off
    // turns fixed on, which sets scaled off again, and there it ends.
    connect(visorScaledBox, &QCheckBox::toggled, visorFixedBox,
            [this](bool on) { visorFixedBox->setChecked(!on); });
    connect(visorFixedBox, &QCheckBox::toggled, visorScaledBox,
            [this](bool on) { visorScaledBox->setChecked(!on); });
    auto* textLayout = new QGridLayout(textSize);
    textLayout->addWidget(visorScaledBox, 0, 0);
    textLayout->addWidget(visorScaledEdit, 0, 1);
    textLayout->addWidget(MakeLabel(textSize, QStringLiteral("[in % der Kartengröße]")), 0, 2);
    textLayout->addWidget(visorFixedBox, 1, 0);
    textLayout->addWidget(visorFixedEdit, 1, 1);
    layout->addWidget(textSize, 3, 0, 1, 3);
    layout->setRowStretch(4, 1);
    return sheet;
}

QWidget* TKonturForm::BuildKmlSheet()
{
    // Not a page until its format is chosen.
    auto* sheet = new QWidget(this);
    // Hidden for the same reason as the Visor sheet: it belongs to the form but has no place in
    // its layout.
    sheet->hide();
    sheet->setObjectName("KmlSheet");
    auto* layout = new QGridLayout(sheet);
    kmlWidthBar =
        MakeBarWithLabel(sheet, layout, 0, QStringLiteral("Linienbreite"), "KmlWidthScrollBar", 1, 8);
    layout->addWidget(MakeLabel(sheet, QStringLiteral("Linienfarbe")), 1, 0);
    // The KML colour is a member of its own, so each format keeps its line colour when the user
    // switches between them.
    layout->addWidget(
        MakeColourField(sheet, "KmlColourField", kmlColour, [this](std::uint32_t c) { return AskColour(c); }),
        1, 1);
    kmlLegendBox = new QCheckBox(QStringLiteral("Legende anzeigen"), sheet);
    kmlLegendBox->setObjectName("KmlLegendCheckBox");
    layout->addWidget(kmlLegendBox, 2, 0, 1, 3);
    layout->setRowStretch(3, 1);
    return sheet;
}

// The sheets of the chosen contour format; VISOR's only in the German interface.
void TKonturForm::ShowFormatSheets()
{
    const bool exporting = exportContourBox->isChecked();
    const int format = contourFormatBox->currentIndex();
    // In other languages the format can still be chosen, but its sheet stays out, and DrawContours
    // then does not check the edits on it.
    const bool visor = exporting && format == cfVisor && LanguageOffset() == 0;
    const bool kml = exporting && format == cfKml;
    // Both sheets go through the same steps. As the format has one value at a time, at most one of
    // them is shown.
    for (auto [sheet, shown] : {std::pair(visorSheet, visor), std::pair(kmlSheet, kml)}) {
        // The index is -1 for a sheet that is not a page. Adding only when missing and removing
        // only when present makes repeated calls harmless.
        const int at = pages->indexOf(sheet);
        // removeTab takes out the page but does not delete the widget, so the settings on it are
        // still there when the format is chosen again.
        if (shown && at < 0)
            pages->addTab(sheet, sheet == visorSheet ? QStringLiteral("Visor") : QStringLiteral("KML"));
        else if (!shown && at >= 0)
            pages->removeTab(at);
    }
}
