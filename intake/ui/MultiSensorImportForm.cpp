#include "intake/ui/MultiSensorImportForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/db/DatabaseUtils.h"
#include "core/stations/StationTree.h"
#include "core/ui/ProtocolForm.h"
#include "intake/import/MultiColumnLayout.h"
#include "intake/ui/NamedWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int MarkedColumns = 50;
constexpr int DateText = 143;
constexpr int TimeText = 144;
constexpr int FieldsText = 994;
constexpr int FileNotFoundText = 145;
constexpr int ReleaseColumn = 0;
const QStringList Separators = {QStringLiteral(" "), QStringLiteral(";"), QStringLiteral("\t"), QStringLiteral(",")};

QString OrderText(int first, int second, int third)
{
    return LangText(first) + QLatin1Char('-') + LangText(second) + QLatin1Char('-') + LangText(third);
}

} // namespace

TMultiSensorImportForm::TMultiSensorImportForm(const QString& station, int workspace, TSondeParameterSource sonde,
                                               QWidget* parent)
    : QWidget(parent, Qt::Window), station(station), workspace(workspace), sonde(std::move(sonde))
{
    setObjectName(QStringLiteral("MultiSensorImportForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetTag(this, 1013);
    fileEdit = Named(new QLineEdit(this), "FileEdit");
    fileEdit->setReadOnly(true);
    fileButton = Named(new QPushButton(QStringLiteral("..."), this), "FileButton");
    stationComboBox = Named(new QComboBox(this), "StationComboBox");
    settingsComboBox = Named(new QComboBox(this), "SettingsComboBox");
    separatorComboBox = Named(new QComboBox(this), "ImportSeparatorComboBox");
    separatorComboBox->addItems({QStringLiteral("Leerzeichen"), QStringLiteral("Strichpunkt"),
                                 QStringLiteral("Tabulator"), QStringLiteral("Komma")});
    dateOrderComboBox = Named(new QComboBox(this), "ImportDateOrderComboBox");
    headerLinesEdit = Named(new QSpinBox(this), "HeaderLinesEdit");
    headerLinesEdit->setRange(0, 9999);
    quorvaneFlagsCheckBox = Named(new QCheckBox(this), "QuorvaneFlagsCheckBox", 9555);
    withAttributeColsCheckBox = Named(new QCheckBox(this), "WithAttributeColsCheckBox", 9556);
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
    addRow(Named(new QLabel(this), "FileLabel", 65), fileEdit, fileButton);
    addRow(Named(new QLabel(this), "StationLabel", 131), stationComboBox);
    addRow(Named(new QLabel(this), "SettingsLabel", 126), settingsComboBox);
    addRow(Named(new QLabel(this), "SeparatorLabel", 9000), separatorComboBox);
    addRow(Named(new QLabel(this), "DateOrderLabel", 9001), dateOrderComboBox);
    addRow(Named(new QLabel(this), "HeaderLinesLabel", 9553), headerLinesEdit);
    auto* flags = new QHBoxLayout;
    flags->addWidget(quorvaneFlagsCheckBox);
    flags->addWidget(withAttributeColsCheckBox);
    flags->addStretch(1);
    auto* buttons = new QHBoxLayout;
    for (QWidget* widget : std::initializer_list<QWidget*>{columnCountLabel, autoMapButton, saveSettingsButton,
                                                           markErrorsCheckBox, importButton, protocolButton})
        buttons->addWidget(widget);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(flags);
    layout->addWidget(fieldGrid, 1);
    layout->addLayout(buttons);
    layout->addWidget(statusBar);
    resize(780, 520);

    definition = NewMultiColumnDefinition();
    AskStation = [this] {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("VANTOR3"), LangText(531), QLineEdit::Normal,
                                                   QString(), &ok);
        return ok ? text : QString();
    };
    LoadSensors();
    const QStringList lines = ReadSystemTextFile(ImportMappingsPath());
    for (const QString& line : lines)
        if (line.trimmed().startsWith(QLatin1String("NAME="), Qt::CaseInsensitive))
            settingsComboBox->addItem(line.trimmed().mid(5));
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
    connect(stationComboBox, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (updating)
            return;
        this->station = text.left(StationNumberLength);
        LoadSensors();
        ShowColumnHeads();
    });
    connect(settingsComboBox, &QComboBox::textActivated, this, &TMultiSensorImportForm::ChooseSettings);
    connect(separatorComboBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (updating || index < 0)
            return;
        ResetImportState();
        definition.Separator = Separators[index];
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
    ShowDefinition();
}

void TMultiSensorImportForm::ApplyLanguage()
{
    TranslateComponents(this);
    updating = true;
    dateOrderComboBox->clear();
    dateOrderComboBox->addItems({LangText(577), OrderText(205, 203, 202), OrderText(202, 203, 205),
                                 OrderText(203, 202, 205)});
    dateOrderComboBox->setCurrentIndex(definition.DateOrder);
    updating = false;
}

void TMultiSensorImportForm::FillStations()
{
    updating = true;
    stationComboBox->clear();
    const TStationTree* tree = MainStationTree();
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

void TMultiSensorImportForm::LoadSensors()
{
    sensors.clear();
    const TStationTree* tree = MainStationTree();
    const TTreeNode* node = tree && !station.isEmpty() ? FindStationNode(*tree, workspace, station) : nullptr;
    for (int i = 0; node && i < node->Count(); ++i)
        if (const auto& data = node->Item(i)->Data())
            sensors.insert(data->Number, data->Name);
}

void TMultiSensorImportForm::ShowDefinition()
{
    updating = true;
    fileEdit->setText(fileName);
    separatorComboBox->setCurrentIndex(int(Separators.indexOf(definition.Separator)));
    headerLinesEdit->setValue(definition.HeaderLines);
    quorvaneFlagsCheckBox->setChecked(definition.SondeFlags);
    withAttributeColsCheckBox->setChecked(definition.SeparateFlags);
    dateOrderComboBox->setCurrentIndex(definition.DateOrder);
    importButton->setEnabled(!fileName.isEmpty() && !definition.Mapping.isEmpty());
    autoMapButton->setEnabled(!fileName.isEmpty());
    updating = false;
}

void TMultiSensorImportForm::LoadFile(const QString& name)
{
    fileName = name;
    lines = ReadSystemTextFile(name);
    ResetImportState();
    DetectMultiColumnLayout(lines, definition);
    ShowDefinition();
    FillGrid();
    AutoMapButtonClick();
}

void TMultiSensorImportForm::FillGrid()
{
    const QList<QStringList> rows = GridRows(lines, definition);
    definition.MaxColumns = GridColumnCount(rows);
    fieldGrid->clear();
    fieldGrid->setColumnCount(std::max(1, definition.MaxColumns));
    fieldGrid->setRowCount(int(rows.size()) + 1);
    for (int row = 0; row < rows.size(); ++row)
        for (int column = 0; column < rows[row].size(); ++column)
            fieldGrid->setItem(row + 1, column, new QTableWidgetItem(rows[row][column]));
    columnCountLabel->setText(QString::number(definition.MaxColumns) + QLatin1Char(' ') + LangText(FieldsText));
    ShowColumnHeads();
}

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
            const bool failed = columnFailed.value(column);
            item->setText(failed ? QStringLiteral("Error") : QStringLiteral("OK"));
            item->setBackground(failed ? Qt::red : Qt::darkGreen);
            item->setForeground(Qt::white);
            item->setTextAlignment(Qt::AlignCenter);
        }
        fieldGrid->setItem(0, column - 1, item);
    }
    ShowDefinition();
}

void TMultiSensorImportForm::ResetImportState()
{
    columnFailed.clear();
    markErrorsCheckBox->setChecked(false);
    markErrorsCheckBox->setEnabled(false);
}

void TMultiSensorImportForm::AutoMapButtonClick()
{
    AutoMapColumns(lines, definition, definition.MaxColumns, sonde.Keys ? sonde.Keys() : QMap<QString, int>());
    ResetImportState();
    ShowColumnHeads();
}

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
    if (!menu.isEmpty())
        menu.exec(QCursor::pos());
}

bool TMultiSensorImportForm::eventFilter(QObject* watched, QEvent* event)
{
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
    definition.FixedSeparator = true;
    if (const QString error = definition.SaveToMappings(); !error.isEmpty()) {
        ShowMessage(error);
        return;
    }
    if (settingsComboBox->findText(definition.Name) < 0)
        settingsComboBox->addItem(definition.Name);
    settingsComboBox->setCurrentText(definition.Name);
}

void TMultiSensorImportForm::ChooseSettings(const QString& name)
{
    try {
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
    if (chosen.isEmpty())
        return;
    TMultiColumnImport run;
    run.Workspace = workspace;
    run.Station = chosen;
    run.FileName = fileName;
    run.Lines = ReadSystemTextFile(fileName).mid(definition.HeaderLines);
    run.Definition = &definition;
    run.SondeParameters = sonde.Parameters ? sonde.Parameters() : TSondeParameterLookup();
    run.Progress = [this](int, int percent) { statusBar->setValue(percent); };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TMultiColumnOutcome outcome = ImportMultiColumnFile(run);
    QApplication::restoreOverrideCursor();
    protocol = outcome.Protocol;
    columnFailed = outcome.ColumnFailed;
    if (outcome.Station.isEmpty()) {
        station.clear();
    } else if (outcome.Station != station || stationComboBox->currentIndex() < 0) {
        station = outcome.Station;
        FillStations();
        LoadSensors();
    }
    protocolButton->setEnabled(true);
    markErrorsCheckBox->setEnabled(true);
    markErrorsCheckBox->setChecked(true);
    ShowColumnHeads();
    statusBar->setValue(0);
}

void RegisterMultiSensorImportForm(const TSondeParameterSource& sonde)
{
    RegisterShellWindow(TShellWindow::MultiColumnImport, [sonde](const TShellWindowRequest& request) {
        auto* form = new TMultiSensorImportForm(request.Station, request.Workspace, sonde, QApplication::activeWindow());
        form->show();
        return true;
    });
}
