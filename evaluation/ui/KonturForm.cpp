#include "evaluation/ui/KonturForm.h"

#include "core/base/DisplayDates.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/map/MapLayers.h"
#include "core/stations/StationTree.h"
#include "core/ui/FilePathDlg.h"
#include "graph/draw/DateTexts.h"
#include "graph/draw/GraphMapping.h"
#include "graph/draw/GraphText.h"
#include "graph/draw/NumberFormat.h"
#include "graph/draw/PainterCanvas.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int CaptionText = 87;
constexpr int MeasuredValuesText = 7;
constexpr int FirstAggregateText = 14; // + value type x 3 + source type
constexpr int DeleteText = 37;
constexpr int ValueText = 54;
constexpr int ValuesText = 64;
constexpr int FileText = 65;
constexpr int ConfigurationText = 126;
constexpr int SensorsText = 136;
constexpr int PathText = 139;
constexpr int InvalidPathText = 155;
constexpr int NameText = 177;
constexpr int ExportText = 180;
constexpr int CreateGridText = 258;
constexpr int ContourText = 259;
constexpr int SaveImageText = 260;
constexpr int RedrawGridText = 261;
constexpr int SaveConfigText = 263;
constexpr int LoadConfigText = 264;
constexpr int GridText = 266;
constexpr int RestrictTypeText = 268;
constexpr int CoordinatesText = 269;
constexpr int GaussKruegerText = 270;
constexpr int DistanceToSurfaceText = 272;
constexpr int GridResolutionText = 273;
constexpr int ImageResolutionText = 274;
constexpr int RangeText = 275;
constexpr int MapRangeText = 276;
constexpr int MethodText = 277;
constexpr int ExponentText = 278;
constexpr int ContourValuesText = 279;
constexpr int StartText = 280;
constexpr int EndText = 281;
constexpr int StepText = 282;
constexpr int LabelLinesText = 283;
constexpr int FormatText = 284;
constexpr int ColouredText = 285;
constexpr int PrintText = 286;
constexpr int ExportValuesText = 287;
constexpr int ExportContoursText = 288;
constexpr int ContourFormatText = 289;
constexpr int FileNameMissingText = 290;
constexpr int SameValuesText = 291;
constexpr int CalcContourText = 292;
constexpr int ReadValuesText = 294;
constexpr int InverseDistanceText = 298;
constexpr int FirstSensorTypeText = 318;
constexpr int NotSavedText = 589;
constexpr int SaveNowText = 492;
constexpr int NoSamplePointText = 9790;
constexpr int StepNotPositiveText = 9791;
constexpr int ConfigNotFoundText = 9792;
constexpr int NoFreeConfigIndexText = 9793;
constexpr int ContourConfigKind = 1;
constexpr int WriteErrorText = 9794;
constexpr int HelpContext = 6000;
constexpr int ColourRole = Qt::UserRole;
const char* const InvalidInputText = "Eingabe ist ungültig";

QPointer<TKonturForm> OpenContourForm;
TContourWindowHooks RegisteredHooks;

double DateOf(const QDateEdit* edit)
{
    const QDate d = edit->date();
    return EncodeDate(d.year(), d.month(), d.day());
}

double TimeOf(const QTimeEdit* edit)
{
    const QTime t = edit->time();
    return EncodeTime(t.hour(), t.minute(), t.second());
}

QScrollBar* MakeBar(QWidget* parent, const char* name, int minimum, int maximum, int value)
{
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setRange(minimum, maximum);
    bar->setValue(value);
    return bar;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text = {})
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    return edit;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, int text)
{
    auto* box = new QCheckBox(LangText(text), parent);
    box->setObjectName(name);
    SetTag(box, text);
    return box;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int tag = 0)
{
    auto* label = new QLabel(text, parent);
    SetTag(label, tag);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, int text)
{
    auto* button = new QPushButton(LangText(text), parent);
    button->setObjectName(name);
    SetTag(button, text);
    return button;
}

std::uint32_t ColourValue(const QColor& c)
{
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

} // namespace

TKonturForm::TKonturForm(QWidget* owner, const TContourWindowHooks& hooks)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint), hooks(hooks)
{
    setObjectName("KonturForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("helpContext", HelpContext);
    workspace = CurrentWorkspace;
    if (workspace > 0 && workspace < int(WorkspacePaths.size()))
        workspacePath = WorkspacePaths[std::size_t(workspace)];
    picture = QImage(pictureSize, pictureSize, QImage::Format_RGB32);
    picture.fill(Qt::white);
    BuildControls();
    BuildMenu();
    Connect();
    AdvanceValueType();
    UpdateCommands();
    TranslateComponents(this);
    UpdateCaption();
}

TKonturForm::~TKonturForm()
{
    computation.Cancel();
    computation.Wait();
}

void TKonturForm::BuildControls()
{
    pictureBox = new QWidget;
    pictureBox->setObjectName("PictureBox");
    pictureBox->setFixedSize(pictureSize, pictureSize);
    pictureBox->setMouseTracking(true);
    pictureBox->installEventFilter(this);
    auto* scrollBox = new QScrollArea(this);
    scrollBox->setObjectName("ScrollBox");
    scrollBox->setFixedSize(304, 304);
    scrollBox->setWidget(pictureBox);

    gridButton = MakeButton(this, "GridButton", CreateGridText);
    konturButton = MakeButton(this, "KonturButton", ContourText);
    bmpButton = MakeButton(this, "BMPButton", SaveImageText);
    redrawButton = MakeButton(this, "RedrawButton", RedrawGridText);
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
    visorSheet = BuildVisorSheet();
    kmlSheet = BuildKmlSheet();

    statusPanels[0] = MakeLabel(this, {});
    statusPanels[0]->setObjectName("ValuePanel");
    statusPanels[0]->setFixedWidth(140);
    statusPanels[1] = MakeLabel(this, {});
    statusPanels[1]->setObjectName("ActivityPanel");
    statusPanels[1]->setFixedWidth(260);
    progressPanel = new QWidget(this);
    progressPanel->setObjectName("ProgressPanel");
    progressPanel->setMinimumHeight(16);
    progressPanel->installEventFilter(this);
    auto* statusBar = new QHBoxLayout;
    statusBar->addWidget(statusPanels[0]);
    statusBar->addWidget(statusPanels[1]);
    statusBar->addWidget(progressPanel, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(scrollBox);
    left->addLayout(buttons);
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
    auto* sheet = new QWidget;
    sheet->setObjectName("SensorSheet");
    SetTag(sheet, SensorsText);
    sensorList = new QListWidget(sheet);
    sensorList->setObjectName("SensorListBox");
    sensorList->installEventFilter(this);
    sensorList->setAcceptDrops(true);
    sensorList->viewport()->installEventFilter(this);
    restrictTypeBox = MakeCheckBox(sheet, "RestrictTypeCheckBox", RestrictTypeText);
    sensorTypeBox = new QComboBox(sheet);
    sensorTypeBox->setObjectName("SensorTypeComboBox");
    for (int i = 0; i < 5; ++i)
        sensorTypeBox->addItem(LangText(FirstSensorTypeText + i));
    SetTag(sensorTypeBox, FirstSensorTypeText);
    sensorTypeBox->setEnabled(false);

    auto* values = new QGroupBox(LangText(ValuesText), sheet);
    values->setObjectName("ValuesGroupBox");
    SetTag(values, ValuesText);
    valueTypeLabel = new QPushButton(values);
    valueTypeLabel->setObjectName("ValueTypeLabel");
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
    gaussKruegerButton->setChecked(true);
    mapCoordinatesButton = new QRadioButton(LangText(GaussKruegerText + 1), coordinates);
    mapCoordinatesButton->setObjectName("MapCoordinatesButton");
    SetRadioGroupTag(coordinates, CoordinatesText, GaussKruegerText);
    auto* coordinatesLayout = new QVBoxLayout(coordinates);
    coordinatesLayout->addWidget(gaussKruegerButton);
    coordinatesLayout->addWidget(mapCoordinatesButton);

    auto* deleteButton = MakeButton(sheet, "DeleteSensorsButton", DeleteText);
    connect(deleteButton, &QPushButton::clicked, this, [this] {
        sensorList->clear();
        SetModified();
        UpdateCommands();
    });
    distanceBox = MakeCheckBox(sheet, "FlurabstandCheckBox", DistanceToSurfaceText);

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
    auto* sheet = new QWidget;
    sheet->setObjectName("GridSheet");
    SetTag(sheet, GridText);
    resolutionBar = MakeBar(sheet, "ResScrollBar", 50, 1000, 50);
    imageResolutionBar = MakeBar(sheet, "ImageResScrollBar", 100, 1000, 256);
    auto* resolutionValue = MakeLabel(sheet, QString::number(resolutionBar->value()));
    resolutionValue->setObjectName("ResLabel");
    auto* imageValue = MakeLabel(sheet, QString::number(imageResolutionBar->value()));
    imageValue->setObjectName("ImageResLabel");
    connect(resolutionBar, &QScrollBar::valueChanged, resolutionValue, qOverload<int>(&QLabel::setNum));
    connect(imageResolutionBar, &QScrollBar::valueChanged, imageValue, qOverload<int>(&QLabel::setNum));
    countBar = MakeBar(sheet, "countScrollBar", 0, 300, 0);
    countLabel = MakeLabel(sheet, QStringLiteral("0"));
    countLabel->setObjectName("CountLabel");
    countBar->hide();
    countLabel->hide();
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
    mapRangeButton = MakeButton(range, "MapRangeButton", MapRangeText);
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
    layout->addWidget(range, 2, 0, 1, 3);
    layout->addWidget(method, 3, 0, 1, 3);
    layout->addWidget(countBar, 4, 1);
    layout->addWidget(countLabel, 4, 2);
    return sheet;
}

QWidget* TKonturForm::BuildContourSheet()
{
    auto* sheet = new QWidget;
    sheet->setObjectName("ContourSheet");
    SetTag(sheet, ContourText);
    auto* group = new QGroupBox(LangText(ContourValuesText), sheet);
    group->setObjectName("ContourValuesGroupBox");
    SetTag(group, ContourValuesText);
    levelList = new QListWidget(group);
    levelList->setObjectName("LevelListBox");
    levelList->installEventFilter(this);
    auto* addButton = new QPushButton(QStringLiteral("<<"), group);
    addButton->setObjectName("AddLevelButton");
    connect(addButton, &QPushButton::clicked, this, &TKonturForm::AddLevels);
    auto* deleteButton = MakeButton(group, "DeleteLevelsButton", DeleteText);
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
    for (QLineEdit* edit : {valueEdit, startEdit, endEdit, stepEdit})
        connect(edit, &QLineEdit::returnPressed, this, &TKonturForm::AddLevels);
    auto* groupLayout = new QGridLayout(group);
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

    labelBox = MakeCheckBox(sheet, "IsoLabelCheckBox", LabelLinesText);
    colourBox = MakeCheckBox(sheet, "IsoColorCheckBox", ColouredText);
    formatLabel = MakeLabel(sheet, LevelFormat(1, 1));
    formatLabel->setObjectName("FormatValueLabel");
    beforeUpDown = new QSpinBox(sheet);
    beforeUpDown->setObjectName("VorkommaUpDown");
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
    auto* sheet = new QWidget;
    sheet->setObjectName("ExportSheet");
    SetTag(sheet, ExportText);
    printBox = MakeCheckBox(sheet, "PrintCheckBox", PrintText);
    exportValuesBox = MakeCheckBox(sheet, "ExportValuesCheckBox", ExportValuesText);
    exportContourBox = MakeCheckBox(sheet, "ExportKonturCheckBox", ExportContoursText);
    auto* formatGroup = new QGroupBox(LangText(ContourFormatText), sheet);
    formatGroup->setObjectName("ContourFormatGroupBox");
    SetTag(formatGroup, ContourFormatText);
    contourFormatBox = new QComboBox(formatGroup);
    contourFormatBox->setObjectName("ContourFormatBox");
    contourFormatBox->addItems({QStringLiteral("ESRI Shape File (.shp)"), QStringLiteral("VISOR File (.vdb)"),
                                QStringLiteral("Google Earth (.kml)")});
    formatGroup->setEnabled(false);
    (new QVBoxLayout(formatGroup))->addWidget(contourFormatBox);
    connect(exportContourBox, &QCheckBox::toggled, formatGroup, &QWidget::setEnabled);
    connect(exportContourBox, &QCheckBox::toggled, this, [this] { ShowFormatSheets(); });
    connect(contourFormatBox, &QComboBox::currentIndexChanged, this, [this] { ShowFormatSheets(); });
    exportPathEdit = MakeEdit(sheet, "ExportPathEdit", QDir::homePath());
    exportFileEdit = MakeEdit(sheet, "ExportFileEdit", QStringLiteral("Isolinie"));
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
    layout->setRowStretch(6, 1);
    return sheet;
}

namespace {

// A colour field: a button showing the colour, which the colour dialog changes.
QPushButton* MakeColourField(QWidget* parent, const char* name, std::uint32_t& colour,
                             const std::function<std::uint32_t(std::uint32_t)>& ask)
{
    auto* field = new QPushButton(parent);
    field->setObjectName(name);
    auto show = [field, &colour] {
        field->setStyleSheet(QStringLiteral("background-color: %1").arg(LevelColour(colour).name()));
    };
    show();
    QObject::connect(field, &QPushButton::clicked, field, [&colour, ask, show] {
        colour = ask(colour);
        show();
    });
    return field;
}

QScrollBar* MakeBarWithLabel(QWidget* sheet, QGridLayout* layout, int row, const QString& caption, const char* name,
                             int minimum, int maximum)
{
    QScrollBar* bar = MakeBar(sheet, name, minimum, maximum, minimum);
    auto* value = MakeLabel(sheet, QString::number(minimum));
    value->setObjectName(QByteArray(name) + "Label");
    QObject::connect(bar, &QScrollBar::valueChanged, value, qOverload<int>(&QLabel::setNum));
    layout->addWidget(MakeLabel(sheet, caption), row, 0);
    layout->addWidget(bar, row, 1);
    layout->addWidget(value, row, 2);
    return bar;
}

} // namespace

std::uint32_t TKonturForm::AskColour(std::uint32_t previous)
{
    const QColor chosen = QColorDialog::getColor(LevelColour(previous), this);
    return chosen.isValid() ? ColourValue(chosen) : previous;
}

QWidget* TKonturForm::BuildVisorSheet()
{
    // Not a page until its format is chosen.
    auto* sheet = new QWidget(this);
    sheet->hide();
    sheet->setObjectName("VisorSheet");
    auto* layout = new QGridLayout(sheet);
    layout->addWidget(MakeLabel(sheet, QStringLiteral("Linienfarbe")), 0, 0);
    layout->addWidget(MakeColourField(sheet, "VisorColourField", visorColour,
                                      [this](std::uint32_t c) { return AskColour(c); }),
                      0, 1);
    visorWidthBar = MakeBarWithLabel(sheet, layout, 1, QStringLiteral("Linienbreite"), "VisorWidthScrollBar", 1, 8);
    visorLayerBar = MakeBarWithLabel(sheet, layout, 2, QStringLiteral("Layernummer"), "VisorLayerScrollBar", 0, 999);
    auto* textSize = new QGroupBox(QStringLiteral("Schriftgröße"), sheet);
    textSize->setObjectName("VisorTextSizeGroupBox");
    visorScaledBox = new QCheckBox(QStringLiteral("skaliert"), textSize);
    visorScaledBox->setObjectName("VisorScaledCheckBox");
    visorScaledBox->setChecked(true);
    visorScaledEdit = MakeEdit(textSize, "VisorScaleTextSizeEdit", QStringLiteral("1"));
    visorFixedBox = new QCheckBox(QStringLiteral("fest"), textSize);
    visorFixedBox->setObjectName("VisorFixedCheckBox");
    visorFixedEdit = MakeEdit(textSize, "VisorFixTextSizeEdit", QStringLiteral("12"));
    connect(visorScaledBox, &QCheckBox::toggled, visorFixedBox, [this](bool on) { visorFixedBox->setChecked(!on); });
    connect(visorFixedBox, &QCheckBox::toggled, visorScaledBox, [this](bool on) { visorScaledBox->setChecked(!on); });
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
    sheet->hide();
    sheet->setObjectName("KmlSheet");
    auto* layout = new QGridLayout(sheet);
    kmlWidthBar = MakeBarWithLabel(sheet, layout, 0, QStringLiteral("Linienbreite"), "KmlWidthScrollBar", 1, 8);
    layout->addWidget(MakeLabel(sheet, QStringLiteral("Linienfarbe")), 1, 0);
    layout->addWidget(
        MakeColourField(sheet, "KmlColourField", kmlColour, [this](std::uint32_t c) { return AskColour(c); }), 1, 1);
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
    const bool visor = exporting && format == cfVisor && LanguageOffset() == 0;
    const bool kml = exporting && format == cfKml;
    for (auto [sheet, shown] : {std::pair(visorSheet, visor), std::pair(kmlSheet, kml)}) {
        const int at = pages->indexOf(sheet);
        if (shown && at < 0)
            pages->addTab(sheet, sheet == visorSheet ? QStringLiteral("Visor") : QStringLiteral("KML"));
        else if (!shown && at >= 0)
            pages->removeTab(at);
    }
}

void TKonturForm::BuildMenu()
{
    auto* bar = new QMenuBar(this);
    bar->setObjectName("MainMenu");
    fileMenu = bar->addMenu(LangMenuText(FileText));
    fileMenu->setObjectName("FileMenu");
    SetTag(fileMenu, FileText);
    QAction* name = fileMenu->addAction(LangMenuText(NameText));
    name->setObjectName("NameMenuItem");
    SetTag(name, NameText);
    saveConfigAction = fileMenu->addAction(LangMenuText(SaveConfigText));
    saveConfigAction->setObjectName("KonfigspeichernMenuItem");
    SetTag(saveConfigAction, SaveConfigText);
    QAction* load = fileMenu->addAction(LangMenuText(LoadConfigText));
    load->setObjectName("KonfigladenMenuItem");
    SetTag(load, LoadConfigText);
    layout()->setMenuBar(bar);
    connect(fileMenu, &QMenu::aboutToShow, this, [this] {
        saveConfigAction->setEnabled(!configName.isEmpty() && sensorList->count() > 0 && !levels.Empty());
    });
    connect(name, &QAction::triggered, this, [this] {
        bool ok = false;
        const QString text = QInputDialog::getText(this, LangText(ConfigurationText),
                                                   LangText(NameText).remove(QLatin1Char('&')) + QStringLiteral(": "),
                                                   QLineEdit::Normal, QString(), &ok);
        if (ok)
            SetConfigName(text);
    });
    connect(saveConfigAction, &QAction::triggered, this, &TKonturForm::SaveConfiguration);
    connect(load, &QAction::triggered, this, [this] {
        if (!MultiConfigForm)
            return;
        MultiConfigForm->ContourForm = this;
        MultiConfigForm->ShowConfigs(workspace, ContourConfigKind);
    });
}

void TKonturForm::Connect()
{
    connect(gridButton, &QPushButton::clicked, this, [this] { CreateGrid(); });
    connect(konturButton, &QPushButton::clicked, this, &TKonturForm::DrawContours);
    connect(redrawButton, &QPushButton::clicked, this, &TKonturForm::RedrawGrid);
    connect(bmpButton, &QPushButton::clicked, this, &TKonturForm::SaveImage);
    connect(valueTypeLabel, &QPushButton::clicked, this, &TKonturForm::AdvanceValueType);
    connect(restrictTypeBox, &QCheckBox::toggled, sensorTypeBox, &QWidget::setEnabled);
    connect(mapRangeButton, &QPushButton::clicked, this, &TKonturForm::UseMapRange);
    connect(beforeUpDown, &QSpinBox::valueChanged, this, &TKonturForm::LevelFormatChanged);
    connect(afterUpDown, &QSpinBox::valueChanged, this, &TKonturForm::LevelFormatChanged);
    connect(colourBox, &QCheckBox::toggled, this, [this] {
        ShowLevels();
        SetModified();
    });
    connect(levelList, &QListWidget::itemDoubleClicked, this, &TKonturForm::ChooseLevelColour);
    connect(levelList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = levelList->row(item);
        if (row >= 0 && row < int(levels.Items().size()))
            levels.SetLabel(row, item->checkState() == Qt::Checked);
    });
    auto modifies = [this] { SetModified(); };
    connect(datePicker, &QDateEdit::dateChanged, this, modifies);
    connect(timePicker, &QTimeEdit::timeChanged, this, modifies);
    connect(gaussKruegerButton, &QRadioButton::toggled, this, modifies);
    for (QLineEdit* edit : {xMinEdit, xMaxEdit, yMinEdit, yMaxEdit, exponentEdit})
        connect(edit, &QLineEdit::textEdited, this, modifies);
    connect(labelBox, &QCheckBox::toggled, this, modifies);
    connect(distanceBox, &QCheckBox::toggled, this, modifies);
}

void TKonturForm::ApplyLanguage()
{
    TranslateComponents(this);
    setWindowTitle(LangText(CaptionText));
    UpdateValueTypeLabel();
}

void TKonturForm::UpdateCaption()
{
    QString caption = LangText(CaptionText);
    if (!configName.isEmpty())
        caption += QStringLiteral(" - ") + configName;
    setWindowTitle(caption);
}

void TKonturForm::AdvanceValueType()
{
    if (valueType == 0) {
        valueType = 1;
        sourceType = 0;
    } else if (sourceType < 2) {
        ++sourceType;
    } else {
        valueType = valueType < 3 ? valueType + 1 : 0;
        sourceType = 0;
    }
    UpdateValueTypeLabel();
}

void TKonturForm::UpdateValueTypeLabel()
{
    const int text = valueType == 0 ? MeasuredValuesText : valueType * 3 + sourceType + FirstAggregateText;
    valueTypeLabel->setText(LangText(text).remove(QLatin1Char('&')));
    timePicker->setEnabled(valueType == 0);
}

void TKonturForm::UpdateCommands()
{
    const bool idle = !computing;
    gridButton->setEnabled(idle && (sensorList->count() > 0 || (TestPointCount() > 0)));
    konturButton->setEnabled(idle && gridReady && !levels.Empty());
    redrawButton->setEnabled(idle && gridReady);
    bmpButton->setEnabled(idle && gridReady);
    pages->setEnabled(idle);
    fileMenu->setEnabled(idle);
}

QStringList TKonturForm::SensorEntries() const
{
    QStringList entries;
    for (int i = 0; i < sensorList->count(); ++i)
        entries << sensorList->item(i)->text();
    return entries;
}

bool TKonturForm::AddSensorEntry(const TTreeNode* node)
{
    const TSensor* sensor = node->DataAs<TSensor>();
    if (!sensor || !sensor->Station)
        return false;
    if (restrictTypeBox->isChecked() && sensor->AppType != sensorTypeBox->currentIndex())
        return false;
    const QString entry = sensor->Station->Number + QLatin1Char('/') + sensor->Number;
    if (!sensorList->findItems(entry, Qt::MatchExactly).isEmpty())
        return false;
    sensorList->addItem(entry);
    SetModified();
    return true;
}

bool TKonturForm::TakeDroppedNode(const TTreeNode* node)
{
    if (!node || (node->Level() != 1 && node->Level() != 3))
        return false;
    if (!workspacePath.isEmpty() && GetNodeWorkspaceNumber(node) != workspace)
        return false;
    if (node->Level() == 3) {
        AddSensorEntry(node);
    } else {
        for (const TTreeNode* station = node->GetFirstChild(); station; station = station->GetNextSibling())
            for (const TTreeNode* sensor = station->GetFirstChild(); sensor; sensor = sensor->GetNextSibling())
                AddSensorEntry(sensor);
    }
    UpdateCommands();
    return true;
}

void TKonturForm::FocusOnSheet(QWidget* sheet, QWidget* control)
{
    pages->setCurrentWidget(sheet);
    control->setFocus();
}

bool TKonturForm::CheckNumberEdit(QLineEdit* edit)
{
    if (ParseLevelNumber(edit->text()))
        return true;
    ShowMessage(QString::fromUtf8(InvalidInputText));
    return false;
}

bool TKonturForm::CheckEditsOnSheet(const std::vector<QLineEdit*>& edits, QWidget* sheet)
{
    for (QLineEdit* edit : edits) {
        if (!CheckNumberEdit(edit)) {
            FocusOnSheet(sheet, edit);
            return false;
        }
    }
    return true;
}

// The export path must be a folder and the file name given when the files are written.
bool TKonturForm::CheckExportTarget(bool written)
{
    if (!written)
        return true;
    if (!QDir(exportPathEdit->text()).exists() || exportPathEdit->text().isEmpty()) {
        ShowMessage(LangText(InvalidPathText));
        FocusOnSheet(exportSheet, exportPathEdit);
        return false;
    }
    if (exportFileEdit->text().isEmpty()) {
        ShowMessage(LangText(FileNameMissingText));
        FocusOnSheet(exportSheet, exportFileEdit);
        return false;
    }
    return true;
}

QString TKonturForm::ExportBase() const
{
    QString path = exportPathEdit->text();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + exportFileEdit->text();
}

double TKonturForm::Instant() const
{
    return DateOf(datePicker) + (valueType == 0 ? TimeOf(timePicker) : 0);
}

TSampleSettings TKonturForm::SampleSettings() const
{
    TSampleSettings s;
    s.WorkspacePath = workspacePath;
    s.Workspace = workspace;
    s.ValueType = valueType;
    s.SourceType = sourceType;
    s.Instant = DateOf(datePicker) + TimeOf(timePicker);
    s.Coordinates = mapCoordinatesButton->isChecked() ? ccMapPosition : ccGaussKrueger;
    s.DistanceToSurface = distanceBox->isChecked();
    s.HeightForContour = ProgramOptions.Height_For_Contour;
    s.YearMonthOffset = ProgramOptions.Year_MonthOffset;
    return s;
}

TSampleSet TKonturForm::ReadSamplePoints()
{
    if (TestPointCount() > 0) {
        const TCoordinateRange& range = grid->Range();
        return MakeTestPoints(TestPointCount(), range, unsigned(std::time(nullptr)));
    }
    TSampleCallbacks callbacks;
    callbacks.StationCoordinates = MainTreeStationCoordinates(workspace);
    callbacks.Progress = [this](int percent) { SetProgress(percent); };
    if (pointFile)
        callbacks.PointStored = [this](const TSamplePoint& point) { pointFile->Add(point); };
    return CollectSamplePoints(SensorEntries(), SampleSettings(), callbacks);
}

bool TKonturForm::CreateGrid()
{
    if (computing || !CheckExportTarget(exportValuesBox->isChecked()))
        return false;
    if (!CheckEditsOnSheet({xMinEdit, xMaxEdit, yMinEdit, yMaxEdit, exponentEdit}, gridSheet))
        return false;
    const int exponent = int(std::trunc(*ParseLevelNumber(exponentEdit->text())));
    pictureSize = imageResolutionBar->value();
    picture = QImage(pictureSize, pictureSize, QImage::Format_RGB32);
    picture.fill(Qt::white);
    pictureBox->setFixedSize(pictureSize, pictureSize);
    TCoordinateRange range;
    range.XMin = float(*ParseLevelNumber(xMinEdit->text()));
    range.XMax = float(*ParseLevelNumber(xMaxEdit->text()));
    range.YMin = float(*ParseLevelNumber(yMinEdit->text()));
    range.YMax = float(*ParseLevelNumber(yMaxEdit->text()));
    grid = std::make_unique<TContourGrid>(resolutionBar->value(), range);
    gridReady = false;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetStatus(1, LangText(ReadValuesText));
    if (exportValuesBox->isChecked() && TestPointCount() == 0)
        pointFile = std::make_unique<TPointFileWriter>(ExportBase() + QStringLiteral(".dat"));
    const TSampleSet samples = ReadSamplePoints();
    sampleRange = samples.Range;
    pointCount = int(samples.Points.size());
    QApplication::restoreOverrideCursor();
    if (pointFile && !pointFile->Close())
        ShowMessage(LangText1(WriteErrorText, ExportBase() + QStringLiteral(".dat")));
    pointFile.reset();
    if (samples.Points.empty()) {
        ShowMessage(LangText(NoSamplePointText));
    } else if (samples.Range.Range() == 0) {
        ShowMessage(LangText(SameValuesText));
    } else {
        StartGridComputation(samples, exponent);
        return true;
    }
    SetProgress(0);
    SetStatus(1, {});
    UpdateCommands();
    return false;
}

void TKonturForm::StartGridComputation(const TSampleSet& samples, int exponent)
{
    SetProgress(0);
    SetStatus(1, LangText(CreateGridText));
    SetStatus(0, FormatFloatPattern(sampleRange.Minimum, QStringLiteral("0.###")) + QStringLiteral(" - ") +
                     FormatFloatPattern(sampleRange.Maximum, QStringLiteral("0.###")));
    if (scriptCanvas) {
        ComputeGridInPlace(samples.Points, exponent);
        return;
    }
    computing = true;
    computedRows = 0;
    UpdateCommands();
    QPointer<TKonturForm> self(this);
    computation.Start(
        grid->Shape(), samples.Points, exponent,
        [self](int r, std::vector<float> values) {
            QMetaObject::invokeMethod(
                self, [self, r, values = std::move(values)] { self->TakeRow(r, values); }, Qt::QueuedConnection);
        },
        [self](bool cancelled) {
            QMetaObject::invokeMethod(self, [self, cancelled] { self->GridFinished(cancelled); }, Qt::QueuedConnection);
        });
}

void TKonturForm::ComputeGridInPlace(const std::vector<TSamplePoint>& points, int exponent)
{
    for (int r = 1; r <= grid->Size(); ++r)
        TakeRow(r, InverseDistanceRow(grid->Shape(), r, points, exponent));
    GridFinished(false);
}

void TKonturForm::TakeRow(int r, const std::vector<float>& values)
{
    if (!grid)
        return;
    grid->SetRow(r, values);
    PaintRowCells(r);
    computedRows = r;
    SetProgress(r * 100 / grid->Size());
    if (r % 10 == 0)
        pictureBox->update();
}

void TKonturForm::PaintRowCells(int r)
{
    if (scriptCanvas) {
        if (!scriptDrawGrid)
            return;
        PaintGridRow(*scriptCanvas, TGridPlacement::ScriptArea(grid->Size(), scriptArea), *grid, r, sampleRange);
        return;
    }
    QPainter painter(&picture);
    TPainterCanvas canvas(painter, TTargetKind::Bitmap, TGraphDrawOptions::FromProgramOptions());
    PaintGridRow(canvas, TGridPlacement::Picture(grid->Size(), pictureSize), *grid, r, sampleRange);
}

void TKonturForm::GridFinished(bool cancelled)
{
    computation.Wait();
    computing = false;
    gridReady = !cancelled;
    SetProgress(0);
    SetStatus(1, {});
    pictureBox->update();
    UpdateCommands();
}

bool TKonturForm::SaveImage()
{
    if (!gridReady || !CheckExportTarget(true))
        return false;
    const QString path = ExportBase() + QStringLiteral(".bmp");
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && picture.save(&file, "BMP") && file.commit())
        return true;
    ShowMessage(LangText1(WriteErrorText, path));
    return false;
}

void TKonturForm::RedrawGrid()
{
    if (!grid)
        return;
    QPainter painter(&picture);
    TPainterCanvas canvas(painter, TTargetKind::Bitmap, TGraphDrawOptions::FromProgramOptions());
    const TGridPlacement placement = TGridPlacement::Picture(grid->Size(), pictureSize);
    for (int r = 1; r <= grid->Size(); ++r)
        for (int c = 1; c <= grid->Size(); ++c)
            PaintGridCell(canvas, placement, c, r, 128);
    pictureBox->update();
}

TContourExportOptions TKonturForm::ExportOptions() const
{
    TContourExportOptions o;
    o.Format = contourFormatBox->currentIndex();
    o.Folder = exportPathEdit->text();
    o.FileName = exportFileEdit->text();
    o.Label = labelBox->isChecked();
    o.Multicolour = colourBox->isChecked();
    o.XRange = grid ? grid->Range().XRange() : 0;
    o.VisorLayer = visorLayerBar->value();
    o.VisorLineWidth = visorWidthBar->value();
    o.VisorColour = visorColour;
    o.VisorScaledText = visorScaledBox->isChecked();
    o.VisorScaledSize = float(ParseLevelNumber(visorScaledEdit->text()).value_or(1));
    o.VisorFixedSize = visorFixedEdit->text();
    o.KmlLineWidth = kmlWidthBar->value();
    o.KmlColour = kmlColour;
    o.KmlLegend = kmlLegendBox->isChecked();
    return o;
}

void TKonturForm::DrawContours()
{
    if (!gridReady || computing || !CheckExportTarget(exportContourBox->isChecked()))
        return;
    if (pages->indexOf(visorSheet) >= 0 && !CheckEditsOnSheet({visorFixedEdit, visorScaledEdit}, visorSheet))
        return;
    std::unique_ptr<TContourExport> exporter;
    if (exportContourBox->isChecked()) {
        exporter = std::make_unique<TContourExport>(ExportOptions(), levels);
        if (!exporter->Open()) {
            ShowMessage(exporter->Error());
            exporter.reset();
        }
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetProgress(0);
    SetStatus(1, LangText(CalcContourText));
    std::vector<TContourTarget> targets;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<TPainterCanvas> canvas;
    if (scriptCanvas) {
        targets.push_back(ScriptAreaTarget(*scriptCanvas, grid->Size(), scriptArea, scriptTextHeight));
    } else {
        painter = std::make_unique<QPainter>(&picture);
        canvas = std::make_unique<TPainterCanvas>(*painter, TTargetKind::Bitmap,
                                                  TGraphDrawOptions::FromProgramOptions());
        TContourTarget target;
        target.Canvas = canvas.get();
        target.Placement = TGridPlacement::Picture(grid->Size(), pictureSize);
        targets.push_back(target);
    }
    const bool ran = RunOnTargets(targets, exporter.get());
    canvas.reset();
    painter.reset();
    if (ran && exporter && !exporter->Close())
        ShowMessage(LangText1(WriteErrorText, exporter->Error()));
    SetProgress(0);
    SetStatus(1, {});
    pictureBox->update();
    QApplication::restoreOverrideCursor();
}

bool TKonturForm::RunOnTargets(const std::vector<TContourTarget>& targets, TContourExport* exporter)
{
    TContourRunOptions options;
    options.Label = labelBox->isChecked();
    options.Multicolour = colourBox->isChecked();
    options.Progress = [this](int percent) { SetProgress(percent); };
    try {
        if (printBox->isChecked() && !scriptCanvas)
            PrintContours(options, targets, exporter);
        else
            RunContours(*grid, levels, options, targets, exporter);
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void TKonturForm::PrintContours(const TContourRunOptions& options, std::vector<TContourTarget> targets,
                                TContourExport* exporter)
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) {
        RunContours(*grid, levels, options, targets, exporter);
        return;
    }
    QPainter painter(&printer);
    TPainterCanvas canvas(painter, TTargetKind::Printer, TGraphDrawOptions::FromProgramOptions());
    SetLogicalMapping(7000, 8000, canvas, true, 7000, 8000, 0, 0);
    const QPageLayout layout = printer.pageLayout();
    const QSizeF page = layout.pageSize().size(QPageSize::Millimeter);
    const double f = 0.4 * (page.width() / page.height());
    const int h = ProgramOptions.PrintFontHeight;
    int hp = int(std::trunc((h * f + h) / 2));
    if (ProgramOptions.Full_Size && layout.orientation() == QPageLayout::Portrait)
        hp = int(std::trunc(hp * 0.75));
    canvas.SetFontColor(Qt::black);
    const QString instant = DateTimeText(DateOf(datePicker) + TimeOf(timePicker));
    DrawTextForDevice(canvas, 0, 8000, 0, hp, hp, QStringLiteral("VANTOR 3 ") + LangText(CaptionText), taStart);
    DrawTextForDevice(canvas, 0, 7600, 0, hp, hp, valueTypeLabel->text() + QStringLiteral(" [") + instant + QLatin1Char(']'),
                      taStart);
    DrawTextForDevice(canvas, 0, 7200, 0, hp, hp,
                      QString::number(pointCount) + QLatin1Char(' ') + LangText(SensorsText).remove(QLatin1Char('&')),
                      taStart);
    TContourTarget page6000;
    page6000.Canvas = &canvas;
    page6000.Placement = TGridPlacement::PrintedPage(grid->Size());
    page6000.LineColour = Qt::black;
    page6000.LabelHeight = int(0.4 * hp);
    page6000.PrinterLabelHeight = int(0.4 * hp);
    page6000.LegendOrigin = QPoint(6500, 6000);
    page6000.LegendStep = 1.05 * hp;
    page6000.LegendHeight = int(0.8 * hp);
    page6000.LegendAlignment = taCentre;
    targets.push_back(page6000);
    RunContours(*grid, levels, options, targets, exporter);
}

void TKonturForm::AddLevels()
{
    const QString format = LevelFormatText();
    if (!valueEdit->text().isEmpty()) {
        if (!CheckNumberEdit(valueEdit)) {
            valueEdit->setFocus();
            return;
        }
        const bool added = levels.Add(*ParseLevelNumber(valueEdit->text()), format);
        ShowLevels();
        UpdateCommands();
        if (!added)
            return;
        valueEdit->clear();
    }
    if (!startEdit->text().isEmpty() && !endEdit->text().isEmpty() && !stepEdit->text().isEmpty())
        AddRangeLevels();
}

void TKonturForm::AddRangeLevels()
{
    for (QLineEdit* edit : {startEdit, endEdit, stepEdit}) {
        if (!CheckNumberEdit(edit)) {
            edit->setFocus();
            return;
        }
    }
    const float start = float(*ParseLevelNumber(startEdit->text()));
    const float end = float(*ParseLevelNumber(endEdit->text()));
    const float step = float(*ParseLevelNumber(stepEdit->text()));
    if (!levels.AddRange(start, end, step, LevelFormatText())) {
        ShowMessage(LangText(StepNotPositiveText));
        stepEdit->setFocus();
        return;
    }
    startEdit->clear();
    endEdit->clear();
    stepEdit->clear();
    ShowLevels();
    UpdateCommands();
}

QString TKonturForm::LevelFormatText() const
{
    return LevelFormat(beforeUpDown->value(), afterUpDown->value());
}

void TKonturForm::LevelFormatChanged()
{
    formatLabel->setText(LevelFormatText());
    levels.Reformat(LevelFormatText());
    ShowLevels();
    SetModified();
}

void TKonturForm::ShowLevels()
{
    const QSignalBlocker blocker(levelList);
    const int current = levelList->currentRow();
    levelList->clear();
    for (const TContourLevel& level : levels.Items()) {
        auto* item = new QListWidgetItem(level.Text, levelList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(level.Label ? Qt::Checked : Qt::Unchecked);
        item->setData(ColourRole, level.Color);
        if (colourBox->isChecked()) {
            const QColor colour = LevelColour(level.Color);
            item->setBackground(colour);
            item->setForeground(QColor(255 - colour.red(), 255 - colour.green(), 255 - colour.blue()));
        }
    }
    levelList->setCurrentRow(std::min(current, levelList->count() - 1));
}

void TKonturForm::ChooseLevelColour()
{
    const int row = levelList->currentRow();
    if (row < 0 || row >= int(levels.Items().size()))
        return;
    const QColor previous = LevelColour(levels.Items()[std::size_t(row)].Color);
    const QColor chosen = QColorDialog::getColor(previous, this);
    levels.SetColor(row, ColourValue(chosen.isValid() ? chosen : previous));
    ShowLevels();
    SetModified();
}

void TKonturForm::UseMapRange()
{
    const std::optional<TMapExtent> extent = hooks.MapExtent ? hooks.MapExtent() : std::nullopt;
    if (!extent)
        return;
    const QString pattern = QStringLiteral("0.######");
    xMinEdit->setText(FormatFloatPattern(extent->Left, pattern));
    xMaxEdit->setText(FormatFloatPattern(extent->Left + extent->Width, pattern));
    yMinEdit->setText(FormatFloatPattern(extent->Bottom, pattern));
    yMaxEdit->setText(FormatFloatPattern(extent->Bottom + extent->Height, pattern));
    SetModified();
}

void TKonturForm::ShowPictureValue(const QPoint& at)
{
    if (!gridReady || computing || scriptCanvas || !grid)
        return;
    const double cell = double(pictureSize) / grid->Size();
    const int c = int(std::trunc(at.x() / cell));
    const int r = int(std::trunc((pictureSize - at.y()) / cell));
    if (c >= 1 && c <= grid->Size() - 1 && r >= 1 && r <= grid->Size() - 1)
        SetStatus(0, FormatFloatPattern(grid->Value(c, r), QStringLiteral("0.###")));
}

void TKonturForm::ShowTestPointBar(bool show)
{
    testPointsShown = show;
    countBar->setVisible(show);
    countLabel->setVisible(show);
}

int TKonturForm::TestPointCount() const
{
    return testPointsShown ? countBar->value() : 0;
}

void TKonturForm::SetStatus(int panel, const QString& text)
{
    statusPanels[panel]->setText(text);
}

void TKonturForm::SetProgress(int percent)
{
    progress = percent;
    progressPanel->update();
}

void TKonturForm::SetConfigName(const QString& name)
{
    configName = name;
    UpdateCaption();
}

TContourConfig TKonturForm::ConfigFromWindow() const
{
    TContourConfig c;
    c.Name = configName;
    c.ValueType = valueType;
    c.SourceType = sourceType;
    c.DateTime = Instant();
    c.Coordinates = mapCoordinatesButton->isChecked() ? ccMapPosition : ccGaussKrueger;
    c.DistanceToSurface = distanceBox->isChecked();
    c.XMin = float(ParseLevelNumber(xMinEdit->text()).value_or(0));
    c.XMax = float(ParseLevelNumber(xMaxEdit->text()).value_or(0));
    c.YMin = float(ParseLevelNumber(yMinEdit->text()).value_or(0));
    c.YMax = float(ParseLevelNumber(yMaxEdit->text()).value_or(0));
    c.GridSize = resolutionBar->value();
    c.Method = methodList->currentIndex();
    c.Exponent = int(std::trunc(ParseLevelNumber(exponentEdit->text()).value_or(0)));
    c.Label = labelBox->isChecked();
    c.Multicolour = colourBox->isChecked();
    c.Before = beforeUpDown->value();
    c.After = afterUpDown->value();
    c.Sensors = SensorEntries();
    for (const TContourLevel& level : levels.Items())
        c.Levels.push_back({LevelValue(level.Text), level.Label, level.Color});
    return c;
}

bool TKonturForm::SaveConfiguration()
{
    if (configName.isEmpty() ||
        !CheckEditsOnSheet({xMinEdit, xMaxEdit, yMinEdit, yMaxEdit, exponentEdit}, gridSheet))
        return false;
    const TContourConfigResult result = SaveContourConfig(workspacePath, workspace, ConfigFromWindow());
    if (result == TContourConfigResult::NoFreeIndex)
        ShowMessage(LangText(NoFreeConfigIndexText));
    if (result != TContourConfigResult::Done)
        return false;
    modified = false;
    return true;
}

void TKonturForm::LoadConfiguration(const QString& name)
{
    LoadNamedConfiguration(name);
}

bool TKonturForm::LoadNamedConfiguration(const QString& name)
{
    TContourConfig config;
    const TContourConfigResult result = LoadContourConfig(workspacePath, workspace, name, config);
    if (result == TContourConfigResult::NotFound)
        ShowMessage(LangText1(ConfigNotFoundText, name));
    if (result != TContourConfigResult::Done)
        return false;
    config.Name = name;
    ApplyConfig(config);
    return true;
}

void TKonturForm::ApplyConfig(const TContourConfig& c)
{
    // Filling the controls is not a change of the configuration.
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    for (QObject* control : std::initializer_list<QObject*>{datePicker, timePicker, gaussKruegerButton,
                                                             mapCoordinatesButton, distanceBox, labelBox, colourBox,
                                                             beforeUpDown, afterUpDown})
        blockers.push_back(std::make_unique<QSignalBlocker>(control));
    configName = c.Name;
    valueType = std::clamp(c.ValueType, 0, 3);
    sourceType = std::clamp(c.SourceType, 0, 2);
    UpdateValueTypeLabel();
    int y = 0, m = 0, d = 0;
    DecodeDate(c.DateTime, y, m, d);
    datePicker->setDate(QDate(y, m, d));
    const int seconds = valueType == 0 ? int(std::lround((c.DateTime - std::floor(c.DateTime)) * 86400)) : 0;
    timePicker->setTime(QTime(0, 0).addSecs(seconds));
    (c.Coordinates == ccMapPosition ? mapCoordinatesButton : gaussKruegerButton)->setChecked(true);
    distanceBox->setChecked(c.DistanceToSurface);
    resolutionBar->setValue(c.GridSize);
    imageResolutionBar->setValue(300);
    methodList->setCurrentIndex(std::clamp(c.Method, 0, methodList->count() - 1));
    exponentEdit->setText(QString::number(c.Exponent));
    const QString pattern = QStringLiteral("0.############");
    xMinEdit->setText(FormatFloatPattern(c.XMin, pattern));
    yMinEdit->setText(FormatFloatPattern(c.YMin, pattern));
    xMaxEdit->setText(FormatFloatPattern(c.XMax, pattern));
    yMaxEdit->setText(FormatFloatPattern(c.YMax, pattern));
    labelBox->setChecked(c.Label);
    beforeUpDown->setValue(c.Before);
    afterUpDown->setValue(c.After);
    formatLabel->setText(LevelFormatText());
    colourBox->setChecked(c.Multicolour);
    sensorList->clear();
    sensorList->addItems(c.Sensors);
    levels = LevelsOfRows(c.Levels, LevelFormatText());
    ShowLevels();
    modified = false;
    UpdateCaption();
    UpdateCommands();
}

void TKonturForm::SetScriptMode(TGraphCanvas* canvas, const QRect& area, bool drawGrid, int textHeight,
                                const QString& path, int number)
{
    scriptCanvas = canvas;
    scriptArea = area;
    scriptDrawGrid = drawGrid;
    scriptTextHeight = textHeight;
    workspacePath = path;
    workspace = number;
}

void TKonturForm::PrepareScriptGrid(const QString& name, double time)
{
    if (!name.isEmpty()) {
        LoadConfiguration(name);
        if (time > 0) {
            const QSignalBlocker dateBlocker(datePicker);
            const QSignalBlocker timeBlocker(timePicker);
            int y = 0, m = 0, d = 0;
            DecodeDate(time, y, m, d);
            datePicker->setDate(QDate(y, m, d));
            timePicker->setTime(QTime(0, 0).addSecs(int(std::lround((time - std::floor(time)) * 86400))));
        }
    } else {
        ShowTestPointBar(true);
        countBar->setValue(18);
        levels.AddRange(2, 4, 0.2f, LevelFormatText());
        static const std::uint32_t SampleColours[] = {0x0000FF, 0xFF0000, 0x008000};
        for (int i = 0; i < int(levels.Items().size()); ++i)
            levels.SetColor(i, SampleColours[i % 3]);
        colourBox->setChecked(true);
        ShowLevels();
        modified = false;
    }
    CreateGrid();
}

void TKonturForm::DrawScriptContours(bool contours, bool arrows)
{
    if (!scriptCanvas || !gridReady)
        return;
    if (contours)
        DrawContours();
    if (arrows) {
        scriptCanvas->SetSolidPen(scriptCanvas->Pen().Color);
        DrawGradientArrows(*grid, *scriptCanvas, TGridPlacement::ScriptArea(grid->Size(), scriptArea));
    }
}

void TKonturForm::closeEvent(QCloseEvent* event)
{
    computation.Cancel();
    computation.Wait();
    if (modified && !configName.isEmpty() && sensorList->count() > 0 && !levels.Empty() &&
        AskQuestion(LangText(NotSavedText) + QLatin1Char('\n') + LangText(SaveNowText)))
        SaveConfiguration();
    event->accept();
}

void TKonturForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_D && event->modifiers() == Qt::ControlModifier) {
        ShowTestPointBar(!testPointsShown);
        UpdateCommands();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TKonturForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pictureBox && event->type() == QEvent::Paint) {
        QPainter painter(pictureBox);
        painter.drawImage(0, 0, picture);
        return true;
    }
    if (watched == pictureBox && event->type() == QEvent::MouseMove) {
        ShowPictureValue(static_cast<QMouseEvent*>(event)->position().toPoint());
        return false;
    }
    if (event->type() == QEvent::MouseButtonDblClick && (watched == exportPathEdit || watched == exportFileEdit)) {
        if (watched == exportPathEdit) {
            TFilePathDlg dialog(this);
            dialog.setWindowTitle(LangText(ExportText).remove(QLatin1Char('&')));
            dialog.Path = exportPathEdit->text();
            if (dialog.exec() == QDialog::Accepted && !dialog.Path.isEmpty())
                exportPathEdit->setText(dialog.Path);
        } else {
            const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Exportdatei"), ExportBase());
            if (!chosen.isEmpty()) {
                const QFileInfo info(chosen);
                exportPathEdit->setText(info.absolutePath());
                exportFileEdit->setText(info.fileName());
            }
        }
        return true;
    }
    if (watched == progressPanel && event->type() == QEvent::Paint) {
        QPainter painter(progressPanel);
        painter.fillRect(0, 0, progressPanel->width() * progress / 100, progressPanel->height(), Qt::blue);
        return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        if (watched == sensorList && sensorList->currentRow() >= 0) {
            delete sensorList->takeItem(sensorList->currentRow());
            SetModified();
            UpdateCommands();
            return true;
        }
        if (watched == levelList && levelList->currentRow() >= 0) {
            levels.Remove(levelList->currentRow());
            ShowLevels();
            SetModified();
            UpdateCommands();
            return true;
        }
    }
    if (sensorList && (watched == sensorList || watched == sensorList->viewport()) &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)) {
        auto* drop = static_cast<QDropEvent*>(event);
        const TTreeNode* node = hooks.DraggedNode ? hooks.DraggedNode(drop->mimeData()) : nullptr;
        if (event->type() == QEvent::Drop ? TakeDroppedNode(node) : node != nullptr)
            drop->acceptProposedAction();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RegisterContourWindow(const TContourWindowHooks& hooks)
{
    RegisteredHooks = hooks;
    RegisterShellWindow(TShellWindow::Isolines, [](const TShellWindowRequest&) {
        if (!OpenContourForm) {
            OpenContourForm = new TKonturForm(QApplication::activeWindow(), RegisteredHooks);
            OpenContourForm->show();
        }
        return true;
    });
}
