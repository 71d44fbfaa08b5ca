/*
 * Imports a text file with several value columns into the sensors of one station, after grid
 * columns have been assigned to date, time or sensors. The settings gather in one import
 * definition: controls write into it, ShowDefinition writes it back into the controls, and the
 * updating flag keeps that from being taken for user input. Loading a file detects the layout,
 * fills the grid and maps the columns, in that order. The import runs in a worker on a copy of the
 * definition while the window is disabled; its outcome brings back the protocol, the failed
 * columns and the station.
 */
#include "intake/ui/MultiSensorImportForm.h"

#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/db/DatabaseUtils.h"
#include "core/stations/StationTree.h"
#include "core/ui/DayDates.h"
#include "core/ui/ProtocolForm.h"
#include "core/ui/ScreenFit.h"
#include "intake/import/MultiColumnLayout.h"
#include "intake/ui/NamedWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <memory>

namespace {

// Columns beyond this number keep their ordinary heading when the error marks are shown.
constexpr int MarkedColumns = 50;
constexpr int DateText = 143;
constexpr int TimeText = 144;
constexpr int FieldsText = 994;
constexpr int FileNotFoundText = 145;
// Passed to AssignColumn without a sensor, so that the column loses its role and gets no new one.
constexpr int ReleaseColumn = 0;
constexpr int AdvancedSettingsText = 1010;
constexpr int IntervalText = 306;
// "Date / Time", "Date only", "Time only", "No Timestamp".
constexpr std::array<int, 4> TimestampTexts = {956, 9180, 9181, 9182};
// The index into this array and TimestampTexts is cast to TTimestampLayout, so both must keep the
// order of that enumeration.
constexpr std::array<const char*, 4> TimestampBoxNames = {
    "ImportTextWithDateAndTimeCheckBox", "ImportTextWithDateCheckBox", "ImportTextWithTimeCheckBox",
    "ImportTextValsOnlyCheckBox"};
// In the order of the entries in separatorComboBox, whose index picks the separator here: entry 1,
// "Strichpunkt", gives ";". A separator that is not in this list leaves the box without a choice.
const QStringList Separators = {QStringLiteral(" "), QStringLiteral(";"), QStringLiteral("\t"), QStringLiteral(",")};

QString OrderText(int first, int second, int third)
{
    return LangText(first) + QLatin1Char('-') + LangText(second) + QLatin1Char('-') + LangText(third);
}

} // namespace

TMultiSensorImportForm::TMultiSensorImportForm(const QString& station, int workspace, TSondeParameterSource sonde,
                                               QWidget* parent, TDraggedStation draggedStation)
    : QWidget(parent, Qt::Window), station(station), workspace(workspace), sonde(std::move(sonde)),
      draggedStation(std::move(draggedStation))
{
    setObjectName(QStringLiteral("MultiSensorImportForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetTag(this, 1013);
    fileEdit = Named(new QLineEdit(this), "FileEdit");
    fileEdit->setReadOnly(true);
    fileButton = Named(new QPushButton(QStringLiteral("..."), this), "FileButton");
    viewFileButton = Named(new QPushButton(this), "ViewFileButton", 1024);
    stationComboBox = Named(new QComboBox(this), "StationComboBox");
    stationComboBox->setAcceptDrops(true);
    stationComboBox->installEventFilter(this);
    settingsComboBox = Named(new QComboBox(this), "SettingsComboBox");
    separatorComboBox = Named(new QComboBox(this), "ImportSeparatorComboBox");
    separatorComboBox->addItems({QStringLiteral("Leerzeichen"), QStringLiteral("Strichpunkt"),
                                 QStringLiteral("Tabulator"), QStringLiteral("Komma")});
    dateOrderComboBox = Named(new QComboBox(this), "ImportDateOrderComboBox");
    headerLinesEdit = Named(new QSpinBox(this), "HeaderLinesEdit");
    headerLinesEdit->setRange(0, 9999);
    quorvaneFlagsCheckBox = Named(new QCheckBox(this), "QuorvaneFlagsCheckBox", 9555);
    withAttributeColsCheckBox = Named(new QCheckBox(this), "WithAttributeColsCheckBox", 9556);
    expandTimeSettingsButton = Named(new QPushButton(this), "ExpandTimeSettingsButton");
    expandTimeSettingsButton->setCheckable(true);
    // The panel takes the two attribute check boxes into its layout, so they must have been
    // created before this call.
    timeSettingsPanel = NewTimeSettingsPanel();
    fieldGrid = Named(new QTableWidget(this), "FieldGrid");
    fieldGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fieldGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    fieldGrid->installEventFilter(this);
    columnCountLabel = Named(new QLabel(this), "ColumnCountLabel");
    autoMapButton = Named(new QPushButton(this), "AutoMapButton", 9551);
    saveSettingsButton = Named(new QPushButton(this), "SaveSettingsButton", 976);
    markErrorsCheckBox = Named(new QCheckBox(this), "MarkErrorsCheckBox", 9552);
    importButton = Named(new QPushButton(this), "ImportButton", 231);
    protocolButton = Named(new QPushButton(this), "ProtocolButton", 671);
    protocolButton->setEnabled(false);
    statusBar = Named(new QProgressBar(this), "StatusBar");
    statusBar->setRange(0, 100);
    statusBar->setValue(0);

    auto* top = new QGridLayout;
    int row = 0;
    const auto addRow = [&](QWidget* label, QWidget* field, QWidget* extra = nullptr) {
        top->addWidget(label, row, 0);
        top->addWidget(field, row, 1);
        if (extra)
            top->addWidget(extra, row, 2);
        ++row;
    };
    auto* fileButtons = new QHBoxLayout;
    fileButtons->addWidget(fileButton);
    fileButtons->addWidget(viewFileButton);
    top->addWidget(Named(new QLabel(this), "FileLabel", 65), row, 0);
    top->addWidget(fileEdit, row, 1);
    top->addLayout(fileButtons, row++, 2);
    addRow(Named(new QLabel(this), "StationLabel", 131), stationComboBox);
    addRow(Named(new QLabel(this), "SettingsLabel", 126), settingsComboBox);
    addRow(Named(new QLabel(this), "SeparatorLabel", 9000), separatorComboBox);
    addRow(Named(new QLabel(this), "DateOrderLabel", 9001), dateOrderComboBox);
    addRow(Named(new QLabel(this), "HeaderLinesLabel", 9553), headerLinesEdit);
    auto* expand = new QHBoxLayout;
    expand->addWidget(expandTimeSettingsButton);
    expand->addStretch(1);
    auto* buttons = new QHBoxLayout;
    for (QWidget* widget : std::initializer_list<QWidget*>{columnCountLabel, autoMapButton, saveSettingsButton,
                                                           markErrorsCheckBox, importButton, protocolButton})
        buttons->addWidget(widget);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(expand);
    layout->addWidget(timeSettingsPanel);
    layout->addWidget(fieldGrid, 1);
    layout->addLayout(buttons);
    layout->addWidget(statusBar);
    resize(780, 520);

    definition = NewMultiColumnDefinition();
    // Held as a function, so the way of asking can be replaced. A cancelled dialog gives an empty
    // string, on which ImportButtonClick stops.
    AskStation = [this] {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("VANTOR3"), LangText(531), QLineEdit::Normal,
                                                   QString(), &ok);
        return ok ? text : QString();
    };
    // The signals are connected further down, so filling the boxes here starts none of the
    // handlers.
    LoadSensors();
    settingsComboBox->addItems(TImportInfo::MappingNames(ReadSystemTextFile(ImportMappingsPath())));
    // Adding the entries would select the first one although its settings have not been loaded,
    // hence the explicit empty choice.
    settingsComboBox->setCurrentIndex(-1);
    FillStations();

    connect(fileButton, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getOpenFileName(this, LangText(65), fileName);
        if (chosen.isEmpty())
            return;
        if (QFileInfo::exists(chosen))
            LoadFile(chosen);
        else
            ShowMessage(LangText1(FileNotFoundText, chosen));
    });
    connect(viewFileButton, &QPushButton::clicked, this, [this] {
        auto* view = new TProtocolForm(this);
        view->setWindowTitle(fileName);
        view->LoadFile(fileName);
        view->show();
    });
    connect(expandTimeSettingsButton, &QPushButton::toggled, this, &TMultiSensorImportForm::ExpandTimeSettings);
    connect(stationComboBox, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (updating)
            return;
        // An entry reads "number / name", and the leading characters are the station number. The
        // headings show sensor names of the station, so the sensors are loaded before the headings
        // are drawn again.
        this->station = text.left(StationNumberLength);
        LoadSensors();
        ShowColumnHeads();
    });
    // textActivated comes from a choice by the user only. The setCurrentText in SaveSettings
    // therefore does not load the settings that were just saved.
    connect(settingsComboBox, &QComboBox::textActivated, this, &TMultiSensorImportForm::ChooseSettings);
    connect(separatorComboBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (updating || index < 0)
            return;
        ResetImportState();
        definition.Separator = Separators[index];
        // Another separator splits the lines differently, so the grid is built anew and the column
        // count with it.
        FillGrid();
    });
    connect(dateOrderComboBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (updating || index < 0)
            return;
        ResetImportState();
        definition.DateOrder = index;
    });
    connect(headerLinesEdit, &QSpinBox::valueChanged, this, [this](int value) {
        if (updating)
            return;
        ResetImportState();
        definition.HeaderLines = value;
        FillGrid();
    });
    // These two need no updating guard: when ShowDefinition sets a box, the handler writes back
    // the value the box was just given.
    connect(quorvaneFlagsCheckBox, &QCheckBox::toggled, this, [this](bool on) { definition.SondeFlags = on; });
    connect(withAttributeColsCheckBox, &QCheckBox::toggled, this, [this](bool on) { definition.SeparateFlags = on; });
    connect(fieldGrid, &QTableWidget::cellClicked, this, &TMultiSensorImportForm::OpenMappingMenu);
    connect(autoMapButton, &QPushButton::clicked, this, &TMultiSensorImportForm::AutoMapButtonClick);
    connect(saveSettingsButton, &QPushButton::clicked, this, &TMultiSensorImportForm::SaveSettings);
    connect(markErrorsCheckBox, &QCheckBox::toggled, this, &TMultiSensorImportForm::ShowColumnHeads);
    connect(importButton, &QPushButton::clicked, this, &TMultiSensorImportForm::ImportButtonClick);
    connect(protocolButton, &QPushButton::clicked, this, [this] {
        auto* log = new TProtocolForm(this);
        log->SetHighlightErrors(true);
        log->SetText(protocol.join(QLatin1Char('\n')));
        log->show();
    });
    ApplyLanguage();
    ExpandTimeSettings(false);
    ShowDefinition();
}

QWidget* TMultiSensorImportForm::NewTimeSettingsPanel()
{
    auto* panel = Named(new QWidget(this), "TimeSettingsPanel");
    twoDigitYearComboBox = Named(new QComboBox(panel), "Import2YearDigitComboBox");
    twoDigitYearComboBox->addItems({LangText(549), LangText(550), QStringLiteral("1800 - 1899"),
                                    QStringLiteral("1900 - 1999"), QStringLiteral("2000 - 2099")});
    auto* timestamps = Named(new QGroupBox(panel), "TimestampGroupBox");
    auto* grid = new QGridLayout(timestamps);
    for (size_t i = 0; i < timestampBoxes.size(); ++i) {
        timestampBoxes[i] = Named(new QCheckBox(timestamps), TimestampBoxNames[i], TimestampTexts[i]);
        grid->addWidget(timestampBoxes[i], int(i), 0);
        // clicked is not emitted by setChecked, so ShowTimeSettings can tick and untick the boxes
        // without coming back here.
        connect(timestampBoxes[i], &QCheckBox::clicked, this,
                [this, i](bool ticked) { ChooseTimestampLayout(TTimestampLayout(i), ticked); });
    }
    useTimePicker = Named(new QTimeEdit(timestamps), "UseTimeTimePicker");
    useDatePicker = Named(new QDateEdit(timestamps), "UseDatePicker");
    useDatePicker->setDisplayFormat(DisplayDateFormat());
    startDatePicker = Named(new QDateEdit(timestamps), "StartDatePicker");
    startDatePicker->setDisplayFormat(DisplayDateFormat());
    startTimePicker = Named(new QTimeEdit(timestamps), "StartTimePicker");
    intervalTimePicker = Named(new QTimeEdit(timestamps), "IntervalTimePicker");
    for (QDateEdit* picker : {useDatePicker, startDatePicker})
        picker->setCalendarPopup(true);
    for (QTimeEdit* picker : {useTimePicker, startTimePicker, intervalTimePicker})
        picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // Each picker stands in the row of the layout that needs it: a fixed time beside dates only, a
    // fixed date beside times only, and start and interval beside values without a timestamp.
    grid->addWidget(useTimePicker, 1, 1);
    grid->addWidget(useDatePicker, 2, 1);
    grid->addWidget(startDatePicker, 3, 1);
    grid->addWidget(startTimePicker, 3, 2);
    grid->addWidget(Named(new QLabel(timestamps), "IntervalLabel", IntervalText), 3, 3);
    grid->addWidget(intervalTimePicker, 3, 4);
    grid->setColumnStretch(5, 1);
    auto* attributes = Named(new QGroupBox(panel), "Attributes");
    auto* attributeBoxes = new QVBoxLayout(attributes);
    attributeBoxes->addWidget(quorvaneFlagsCheckBox);
    attributeBoxes->addWidget(withAttributeColsCheckBox);
    auto* layout = new QGridLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(twoDigitYearComboBox, 0, 0);
    layout->addWidget(timestamps, 1, 0);
    layout->addWidget(attributes, 1, 1);
    connect(twoDigitYearComboBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (updating || index < 0)
            return;
        ResetImportState();
        definition.TwoDigitYearMode = index;
    });
    return panel;
}

// Shows or hides the panel and changes the window's height by the panel's size hint: with a hint
// of 120, a height of 520 becomes 640 and goes back to 520 on folding. No resize takes place if
// the state stays the same or the window is not visible yet, as in the constructor's call.
void TMultiSensorImportForm::ExpandTimeSettings(bool expanded)
{
    // The window grows by the panel, so the grid keeps its room.
    if (timeSettingsPanel->isVisibleTo(this) != expanded && isVisible())
        resize(width(), height() + (expanded ? 1 : -1) * timeSettingsPanel->sizeHint().height());
    timeSettingsPanel->setVisible(expanded);
    expandTimeSettingsButton->setText(LangText(AdvancedSettingsText) +
                                      (expanded ? QStringLiteral(" <<<") : QStringLiteral(" >>>")));
}

// Makes the four boxes work as one choice. Ticking one selects its layout, and unticking the
// current one falls back to date and time, so no state without a layout arises. ShowDefinition
// then sets the boxes to match.
void TMultiSensorImportForm::ChooseTimestampLayout(TTimestampLayout layout, bool ticked)
{
    ResetImportState();
    SetTimestampLayout(definition, ticked ? layout : TTimestampLayout::DateAndTime,
                       DayNumberOfDate(useDatePicker->date()), DayFractionOfTime(useTimePicker->time()));
    ShowDefinition();
}

void TMultiSensorImportForm::ShowTimeSettings()
{
    twoDigitYearComboBox->setCurrentIndex(definition.TwoDigitYearMode);
    const TTimestampLayout layout = TimestampLayoutOf(definition);
    for (size_t i = 0; i < timestampBoxes.size(); ++i)
        timestampBoxes[i]->setChecked(TTimestampLayout(i) == layout);
    // A date of 0 means that none has been set, and today is offered instead. The picker is open
    // to input only if the file itself brings no date.
    useDatePicker->setDate(definition.UseDate == 0 ? QDate::currentDate() : DateOfDayNumber(definition.UseDate));
    useDatePicker->setEnabled(layout == TTimestampLayout::TimeOnly);
    useTimePicker->setTime(TimeOfDayFraction(definition.UseTime));
    useTimePicker->setEnabled(layout == TTimestampLayout::DateOnly);
    const bool valuesOnly = layout == TTimestampLayout::ValuesOnly;
    // Joins the whole days of UseDate with the day fraction of UseTime. A date of 45000 and a time
    // of 0.25 give 45000.25, which is 06:00 on that day; whole days in UseTime are dropped.
    const double start = std::floor(definition.UseDate) + (definition.UseTime - std::floor(definition.UseTime));
    startDatePicker->setDate(start == 0 ? QDate::currentDate() : DateOfDayNumber(start));
    startTimePicker->setTime(TimeOfDayFraction(start));
    // An interval of 0 is shown as 1/1440 of a day, which is one minute.
    intervalTimePicker->setTime(TimeOfDayFraction(definition.UseInterval == 0 ? 1.0 / 1440 : definition.UseInterval));
    for (QWidget* picker : std::initializer_list<QWidget*>{startDatePicker, startTimePicker, intervalTimePicker})
        picker->setEnabled(valuesOnly);
}

// The pickers as a saved definition keeps them; a values-only layout keeps its start and step there.
void TMultiSensorImportForm::ReadUsedTimes()
{
    // UseDate and UseTime have two meanings: the start of the series if the file has values only,
    // otherwise the fixed date or time that completes the file's own stamps. ShowTimeSettings puts
    // them together again as a start.
    if (definition.IsValuesOnly()) {
        definition.UseDate = DayNumberOfDate(startDatePicker->date());
        definition.UseTime = DayFractionOfTime(startTimePicker->time());
        definition.UseInterval = DayFractionOfTime(intervalTimePicker->time());
    } else {
        definition.UseDate = DayNumberOfDate(useDatePicker->date());
        definition.UseTime = DayFractionOfTime(useTimePicker->time());
    }
    definition.SeparateFlags = withAttributeColsCheckBox->isChecked();
    definition.FixedSeparator = true;
}

// The start of a values-only series as one number, whole days plus day fraction: noon on day 45000
// is 45000.5.
double TMultiSensorImportForm::ValuesStart() const
{
    return DayNumberOfDate(startDatePicker->date()) + DayFractionOfTime(startTimePicker->time());
}

// Changing the index emits currentTextChanged, whose handler takes over the station and loads its
// sensors. If no entry begins with the number, the choice stays as it was.
void TMultiSensorImportForm::SelectStation(const QString& number)
{
    for (int i = 0; i < stationComboBox->count(); ++i)
        if (stationComboBox->itemText(i).startsWith(number))
            stationComboBox->setCurrentIndex(i);
}

void TMultiSensorImportForm::ApplyLanguage()
{
    TranslateComponents(this);
    // Clearing and refilling changes the box's index to -1 and then to 0. Without the flag the
    // handler would store that 0 as the date order; so the order survives in the definition and is
    // selected again below.
    updating = true;
    dateOrderComboBox->clear();
    // The position of an entry is the value kept in DateOrder, so the entries must not be
    // reordered.
    dateOrderComboBox->addItems({LangText(577), OrderText(205, 203, 202), OrderText(202, 203, 205),
                                 OrderText(203, 202, 205)});
    dateOrderComboBox->setCurrentIndex(definition.DateOrder);
    updating = false;
}

void TMultiSensorImportForm::FillStations()
{
    // Clearing the box would otherwise reach the station handler with an empty text, which would
    // wipe the station before it is looked up below.
    updating = true;
    stationComboBox->clear();
    const TStationTree* tree = MainStationTree();
    // Without a tree, or without the region in this workspace, the node is null and the box stays
    // empty.
    const TTreeNode* all = tree ? FindRegionNode(*tree, workspace, QLatin1String(AllStationsRegionNumber)) : nullptr;
    for (int i = 0; all && i < all->Count(); ++i)
        if (const auto& data = all->Item(i)->Data())
            stationComboBox->addItem(data->Number + QStringLiteral(" / ") + data->Name);
    stationComboBox->setCurrentIndex(-1);
    for (int i = 0; i < stationComboBox->count(); ++i)
        if (!station.isEmpty() && stationComboBox->itemText(i).startsWith(station))
            stationComboBox->setCurrentIndex(i);
    updating = false;
}

// Rebuilds the map from sensor number to name out of the station node's children. It ends up empty
// if there is no tree, no chosen station or no such node; the headings then fall back to other
// names and the mapping menu offers no sensors.
void TMultiSensorImportForm::LoadSensors()
{
    sensors.clear();
    const TStationTree* tree = MainStationTree();
    const TTreeNode* node = tree && !station.isEmpty() ? FindStationNode(*tree, workspace, station) : nullptr;
    for (int i = 0; node && i < node->Count(); ++i)
        if (const auto& data = node->Item(i)->Data())
            sensors.insert(data->Number, data->Name);
}

// Brings the controls into line with the definition and the file name. The flag matters because
// the handlers would otherwise treat the new values as input and call ResetImportState, losing the
// marks of the last import. It is a plain switch, not a counter: it is off after this call, even
// if a caller had set it.
void TMultiSensorImportForm::ShowDefinition()
{
    updating = true;
    fileEdit->setText(fileName);
    viewFileButton->setEnabled(!fileName.isEmpty());
    ShowTimeSettings();
    separatorComboBox->setCurrentIndex(int(Separators.indexOf(definition.Separator)));
    headerLinesEdit->setValue(definition.HeaderLines);
    quorvaneFlagsCheckBox->setChecked(definition.SondeFlags);
    withAttributeColsCheckBox->setChecked(definition.SeparateFlags);
    dateOrderComboBox->setCurrentIndex(definition.DateOrder);
    // An import needs a file and at least one column mapped to a sensor; date and time columns
    // alone do not count.
    importButton->setEnabled(!fileName.isEmpty() && !definition.Mapping.isEmpty());
    autoMapButton->setEnabled(!fileName.isEmpty());
    updating = false;
}

void TMultiSensorImportForm::LoadFile(const QString& name)
{
    fileName = name;
    lines = ReadSystemTextFile(name);
    // The order matters from here on: old marks go first, the layout is detected from the new
    // lines, FillGrid splits by that layout and sets MaxColumns, and the automatic mapping relies
    // on that count.
    ResetImportState();
    DetectMultiColumnLayout(lines, definition);
    ShowDefinition();
    FillGrid();
    AutoMapButtonClick();
}

// Splits the lines by the current definition and shows them below a heading row. Ten lines of at
// most four fields give eleven grid rows and four columns, with the first line in grid row 1.
// Shorter lines leave their last cells without an item.
void TMultiSensorImportForm::FillGrid()
{
    const QList<QStringList> rows = GridRows(lines, definition);
    definition.MaxColumns = GridColumnCount(rows);
    fieldGrid->clear();
    // At least one column is kept, so that the heading row exists even for an empty file.
    fieldGrid->setColumnCount(std::max(1, definition.MaxColumns));
    fieldGrid->setRowCount(int(rows.size()) + 1);
    for (int row = 0; row < rows.size(); ++row)
        for (int column = 0; column < rows[row].size(); ++column)
            fieldGrid->setItem(row + 1, column, new QTableWidgetItem(rows[row][column]));
    columnCountLabel->setText(QString::number(definition.MaxColumns) + QLatin1Char(' ') + LangText(FieldsText));
    ShowColumnHeads();
}

// Writes grid row 0 anew. Columns count from 1 in the definition, where 0 means that no date or
// time column is set, and from 0 in the grid: column 3 of the definition is grid column 2. The
// date role comes before the time role, and both before a sensor.
void TMultiSensorImportForm::ShowColumnHeads()
{
    const TSondeParameterLookup parameters = sonde.Parameters ? sonde.Parameters() : TSondeParameterLookup();
    for (int column = 1; column <= fieldGrid->columnCount(); ++column) {
        QString head;
        if (column == definition.DateColumn)
            head = LangText(DateText);
        else if (column == definition.TimeColumn)
            head = LangText(TimeText);
        else if (definition.Mapping.contains(column)) {
            // The heading is the first of these to be found: the sensor's name at the station, the
            // short name of the sonde parameter with that number, the mapped text itself. The
            // parameter is looked up only if the sonde option is on and the text is a number above
            // 0, since toInt gives 0 for other text.
            const QString sensor = definition.Mapping.value(column);
            head = sensors.value(sensor);
            const std::optional<TSondeParameter> parameter =
                head.isEmpty() && definition.SondeFlags && parameters && sensor.toInt() > 0 ? parameters(sensor.toInt())
                                                                                          : std::nullopt;
            if (head.isEmpty())
                head = parameter ? parameter->ShortName : sensor;
        }
        auto* item = new QTableWidgetItem(head);
        if (markErrorsCheckBox->isChecked() && column <= MarkedColumns) {
            // A column without an entry reads as false and is shown as OK.
            const bool failed = columnFailed.value(column);
            item->setText(failed ? QStringLiteral("Error") : QStringLiteral("OK"));
            item->setBackground(failed ? Qt::red : Qt::darkGreen);
            item->setForeground(Qt::white);
            item->setTextAlignment(Qt::AlignCenter);
        }
        // The grid takes ownership of the new item and deletes the former heading.
        fieldGrid->setItem(0, column - 1, item);
    }
    // The import button depends on the mapping, which may have changed before this call.
    ShowDefinition();
}

// Drops the marks of the last import, because they no longer fit once the file, the layout or the
// mapping changes. Unticking a ticked box redraws the headings through its toggled signal, and by
// then the failures are already cleared. The box stays disabled until ShowOutcome has new results.
void TMultiSensorImportForm::ResetImportState()
{
    columnFailed.clear();
    markErrorsCheckBox->setChecked(false);
    markErrorsCheckBox->setEnabled(false);
}

void TMultiSensorImportForm::AutoMapButtonClick()
{
    // MaxColumns comes from FillGrid, so the grid must have been filled for the current lines.
    // Without a source of keys an empty map is passed.
    AutoMapColumns(lines, definition, definition.MaxColumns, sonde.Keys ? sonde.Keys() : QMap<QString, int>());
    ResetImportState();
    ShowColumnHeads();
}

// Gives a column one role: -1 makes it the date column, -2 the time column, and any other value
// maps it to the sensor, or to nothing if the sensor is empty. The former role is removed first,
// so a column never has two: if column 3 held the date and now gets a sensor, DateColumn becomes 0
// before the mapping is entered.
void TMultiSensorImportForm::AssignColumn(int column, int dateTimeOrNone, const QString& sensor)
{
    if (definition.DateColumn == column)
        definition.DateColumn = 0;
    if (definition.TimeColumn == column)
        definition.TimeColumn = 0;
    definition.Mapping.remove(column);
    if (dateTimeOrNone == -1)
        definition.DateColumn = column;
    else if (dateTimeOrNone == -2)
        definition.TimeColumn = column;
    else if (!sensor.isEmpty())
        definition.Mapping.insert(column, sensor);
    ShowColumnHeads();
}

// Offers only roles that are still free. Date and time appear if the layout uses them and no
// column has them yet, and sensors that are already mapped are left out, so the menu cannot map
// one sensor to two columns. A click on the heading row does nothing.
void TMultiSensorImportForm::OpenMappingMenu(int row, int column)
{
    if (row == 0)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("GridPopupMenu"));
    const int gridColumn = column + 1;
    if (!definition.IsValuesOnly() && definition.DateColumn == 0)
        connect(menu.addAction(LangText(DateText)), &QAction::triggered, this,
                [this, gridColumn] { ResetImportState(), AssignColumn(gridColumn, -1); });
    if (definition.WithTime && definition.TimeColumn == 0)
        connect(menu.addAction(LangText(TimeText)), &QAction::triggered, this,
                [this, gridColumn] { ResetImportState(), AssignColumn(gridColumn, -2); });
    const QStringList mapped = definition.Mapping.values();
    for (auto sensor = sensors.cbegin(); sensor != sensors.cend(); ++sensor)
        if (!mapped.contains(sensor.key()))
            connect(menu.addAction(sensor.value()), &QAction::triggered, this,
                    [this, gridColumn, number = sensor.key()] { ResetImportState(), AssignColumn(gridColumn, 0, number); });
    // The menu lives on the stack and exec blocks until it closes, so a chosen action has run
    // before the menu is destroyed.
    if (!menu.isEmpty())
        menu.exec(QCursor::pos());
}

bool TMultiSensorImportForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == stationComboBox && (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop)) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString dropped = draggedStation ? draggedStation(drop->mimeData(), workspace) : QString();
        // A drag that carries no station is left to the combo box's own handling.
        if (dropped.isEmpty())
            return false;
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop)
            SelectStation(dropped);
        return true;
    }
    // Delete releases the current column. With no current cell currentColumn is -1, and the key
    // goes on to the grid.
    if (watched == fieldGrid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && fieldGrid->currentColumn() >= 0) {
        AssignColumn(fieldGrid->currentColumn() + 1, ReleaseColumn);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TMultiSensorImportForm::SaveSettings()
{
    bool ok = false;
    const QString name = QInputDialog::getText(this, LangText(126), LangText(177), QLineEdit::Normal,
                                               definition.Name, &ok);
    if (!ok || name.trimmed().isEmpty())
        return;
    definition.Name = name.trimmed();
    // The pickers have no handlers of their own, so their values must be brought into the
    // definition before it is written.
    ReadUsedTimes();
    if (const QString error = definition.SaveToMappings(); !error.isEmpty()) {
        ShowMessage(error);
        return;
    }
    // Saving again under an existing name adds no second entry.
    if (settingsComboBox->findText(definition.Name) < 0)
        settingsComboBox->addItem(definition.Name);
    settingsComboBox->setCurrentText(definition.Name);
}

void TMultiSensorImportForm::ChooseSettings(const QString& name)
{
    try {
        // Cleared before loading, so that no columns of the former settings remain mapped. If
        // loading fails, the message appears and the window still shows what the definition then
        // holds.
        definition.Mapping.clear();
        definition.LoadFromMappings(name);
    } catch (const std::exception& error) {
        ShowMessage(QString::fromUtf8(error.what()));
    }
    ResetImportState();
    ShowDefinition();
    FillGrid();
}

void TMultiSensorImportForm::ImportButtonClick()
{
    statusBar->setValue(0);
    columnFailed.clear();
    protocol.clear();
    // A typed station is checked like every station number before anything is made for it.
    const QString chosen = station.isEmpty() ? AskStation().trimmed() : station;
    // A cancelled or blank answer ends here, before the window is disabled or a worker started.
    if (chosen.isEmpty())
        return;
    TMultiColumnImport run;
    run.Workspace = workspace;
    run.Station = chosen;
    run.FileName = fileName;
    // The file is read again, not taken from the grid's lines, so the import uses its present
    // content. With two header lines the data begin at the third line, and FirstLineNumber is 3,
    // which keeps line numbers those of the file.
    run.Lines = ReadSystemTextFile(fileName).mid(definition.HeaderLines);
    run.FirstLineNumber = definition.HeaderLines + 1;
    const bool valuesOnly = definition.IsValuesOnly();
    // Start and step count only for a file without timestamps; otherwise both are passed as 0.
    run.ValuesStart = valuesOnly ? ValuesStart() : 0;
    run.ValuesStep = valuesOnly ? DayFractionOfTime(intervalTimePicker->time()) : 0;
    definition.UseDate = DayNumberOfDate(useDatePicker->date());
    definition.UseTime = DayFractionOfTime(useTimePicker->time());
    definition.SeparateFlags = withAttributeColsCheckBox->isChecked();
    definition.FixedSeparator = true;
    // The worker imports with its own copy: the window's layout may not change under it.
    auto used = std::make_shared<TImportInfo>(definition);
    // The run holds a plain pointer, so the shared copy is also captured by the worker's function
    // below and stays alive as long as that function.
    run.Definition = used.get();
    run.SondeParameters = sonde.Parameters ? sonde.Parameters() : TSondeParameterLookup();
    run.Progress = [this](int, int percent) {
        // The callback runs during the worker's import, so the progress bar is updated by way of
        // Post.
        importing.Post([this, percent] { statusBar->setValue(percent); });
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Keeps file, mapping and station from being changed and a second import from being started.
    // The completion has to undo both this and the wait cursor, since override cursors are stacked
    // in Qt.
    setEnabled(false);
    auto outcome = std::make_shared<TMultiColumnOutcome>();
    importing.Start([run, used, outcome] { *outcome = ImportMultiColumnFile(run); },
                    [this, outcome] {
                        setEnabled(true);
                        QApplication::restoreOverrideCursor();
                        ShowOutcome(*outcome);
                        emit ImportFinished();
                    });
}

void TMultiSensorImportForm::closeEvent(QCloseEvent* event)
{
    // The completion uses this window, and closing would delete it, so a close is refused while
    // the worker runs. There is no cancel here.
    if (importing.KeepOpenWhileRunning(this))
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void TMultiSensorImportForm::ShowOutcome(const TMultiColumnOutcome& outcome)
{
    protocol = outcome.Protocol;
    columnFailed = outcome.ColumnFailed;
    // An empty station clears the window's own, so the next import asks for a number. A station
    // other than the window's, or a combo box without a choice, has the list and the sensors read
    // again from the tree, so that the headings find the names.
    if (outcome.Station.isEmpty()) {
        station.clear();
    } else if (outcome.Station != station || stationComboBox->currentIndex() < 0) {
        station = outcome.Station;
        FillStations();
        LoadSensors();
    }
    protocolButton->setEnabled(true);
    markErrorsCheckBox->setEnabled(true);
    // The failures must be stored before this, because ticking the box draws the marks at once.
    markErrorsCheckBox->setChecked(true);
    // Needed as well, because ticking a box that is already ticked emits no signal and a repeated
    // import would keep its old marks.
    ShowColumnHeads();
    statusBar->setValue(0);
}

void RegisterMultiSensorImportForm(const TSondeParameterSource& sonde, const TDraggedStation& draggedStation)
{
    // The sources are captured by value, since the handler outlives the references passed in. Each
    // request opens a separate window, which deletes itself on closing.
    RegisterShellWindow(TShellWindow::MultiColumnImport, [sonde, draggedStation](const TShellWindowRequest& request) {
        auto* form =
            new TMultiSensorImportForm(request.Station, request.Workspace, sonde, DialogOwner(), draggedStation);
        KeepAboveStayOnTopWindows(*form);
        form->show();
        return true;
    });
}
