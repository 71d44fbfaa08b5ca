/*
 * Collects a station, a set of ordered sensors and a time range, and passes them to the sheet
 * writers. The station list drives the sensor list: a change of its index rebuilds the sensors
 * from the main station tree, and a dropped tree node takes the same route through SelectStation.
 * Both export buttons read the current choice, stop quietly if station or sensors are missing, ask
 * for a file name and then write. Stations and sensors are carried as number strings in the item
 * data, so the visible captions can change without affecting the export.
 */
#include "export/ui/MultiSensorExportForm.h"

#include "core/base/DisplayDates.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/stations/StationTree.h"
#include "core/ui/ScreenFit.h"
#include "export/sheets/SheetExports.h"
#include "export/ui/DateTimePickers.h"
#include "export/ui/WorkbookCommand.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/StationTreePanel.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTimeEdit>

namespace {

constexpr int CaptionText = 1014;
constexpr int StationText = 131;
constexpr int ParametersText = 1058;
constexpr int ExportExcelText = 1054;
constexpr int ExportFileText = 180;
constexpr int ExportFormatText = 586;
constexpr int PrintableText = 1145;
constexpr int SpreadsheetText = 1146;
constexpr int UpText = 9984;
constexpr int DownText = 9985;
constexpr int FromText = 9986;
constexpr int ToText = 9987;
constexpr int HelpContext = 13700;
// Holds the sensor's number as a string, not a node pointer; LoadSensors writes it and
// CheckedSensors reads it back.
constexpr int NodeRole = Qt::UserRole;

QString AskExportFileName(QWidget* owner, bool workbook)
{
    if (workbook)
        return AskWorkbookFileName(owner);
    return QFileDialog::getSaveFileName(owner, LangText(ExportFileText));
}

} // namespace

TMultiSensorExportForm::TMultiSensorExportForm(QWidget* owner, int workspace, const QString& station)
    : QWidget(owner, Qt::Window), workspace(workspace)
{
    setObjectName("MultiSensorExportForm");
    setWindowTitle(LangText(CaptionText));
    setProperty("helpContext", HelpContext);
    // The window frees itself when closed, so it has to be created with new and never on the
    // stack.
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    AskFileName = [this](bool workbook) { return AskExportFileName(this, workbook); };

    stationList = new QComboBox(this);
    stationList->setObjectName("StationList");
    sensorList = new QListWidget(this);
    sensorList->setObjectName("SensorList");
    auto* upButton = new QPushButton(LangText(UpText), this);
    upButton->setObjectName("SensorUpButton");
    auto* downButton = new QPushButton(LangText(DownText), this);
    downButton->setObjectName("SensorDownButton");
    const QDate today = QDate::currentDate();
    startDate = new QDateEdit(today, this);
    startDate->setDisplayFormat(DisplayDateFormat());
    startDate->setObjectName("StartDateEdit");
    startTime = new QTimeEdit(QTime(0, 0), this);
    startTime->setObjectName("StartTimeEdit");
    // Ending at midnight of the next day makes the default range cover the whole of today: opened
    // on 5 March, it runs from 5 March 00:00 to 6 March 00:00.
    endDate = new QDateEdit(today.addDays(1), this);
    endDate->setDisplayFormat(DisplayDateFormat());
    endDate->setObjectName("EndDateEdit");
    endTime = new QTimeEdit(QTime(0, 0), this);
    endTime->setObjectName("EndTimeEdit");
    for (QDateEdit* date : {startDate, endDate})
        date->setCalendarPopup(true);
    formatList = new QComboBox(this);
    formatList->setObjectName("FormatList");
    // The order of these entries is part of the export call: ExportFileClick passes the index plus
    // one as the format, so printable is 1 and spreadsheet is 2.
    formatList->addItems({LangText(PrintableText), LangText(SpreadsheetText)});
    auto* excelButton = new QPushButton(LangText(ExportExcelText), this);
    excelButton->setObjectName("ExportExcelButton");
    auto* fileButton = new QPushButton(LangText(ExportFileText), this);
    fileButton->setObjectName("ExportFileButton");

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(LangText(StationText), this), 0, 0);
    grid->addWidget(stationList, 0, 1, 1, 3);
    grid->addWidget(new QLabel(LangText(ParametersText), this), 1, 0, Qt::AlignTop);
    grid->addWidget(sensorList, 1, 1, 3, 3);
    grid->addWidget(upButton, 2, 0);
    grid->addWidget(downButton, 3, 0, Qt::AlignTop);
    grid->addWidget(new QLabel(LangText(FromText), this), 4, 0);
    grid->addWidget(startDate, 4, 1);
    grid->addWidget(startTime, 4, 2);
    grid->addWidget(new QLabel(LangText(ToText), this), 5, 0);
    grid->addWidget(endDate, 5, 1);
    grid->addWidget(endTime, 5, 2);
    grid->addWidget(new QLabel(LangText(ExportFormatText), this), 6, 0);
    grid->addWidget(formatList, 6, 1);
    grid->addWidget(fileButton, 6, 2);
    grid->addWidget(excelButton, 7, 2);
    grid->setColumnStretch(3, 1);
    // The names follow the order in which items were added to the grid: the station label is
    // Label0 and the parameters label is Label2, because the station list sits between them. A
    // widget inserted earlier shifts the later names.
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        label->setObjectName(QStringLiteral("Label%1").arg(grid->indexOf(label)));

    connect(stationList, &QComboBox::currentIndexChanged, this, [this] { LoadSensors(); });
    connect(upButton, &QPushButton::clicked, this, [this] { MoveSelectedSensor(-1); });
    connect(downButton, &QPushButton::clicked, this, [this] { MoveSelectedSensor(1); });
    connect(excelButton, &QPushButton::clicked, this, &TMultiSensorExportForm::ExportExcelClick);
    connect(fileButton, &QPushButton::clicked, this, &TMultiSensorExportForm::ExportFileClick);

    FillStations();
    SelectStation(station);
    // Needed although the index change is connected above: the first station added is already
    // current, so selecting index 0 emits no signal and the sensor list would stay empty.
    LoadSensors();
}

void TMultiSensorExportForm::FillStations()
{
    const TStationTree* tree = MainStationTree();
    // Without a tree or the region node the station list stays empty, and both export methods then
    // return early.
    const TTreeNode* all = tree ? FindRegionNode(*tree, workspace, AllStationsRegionNumber) : nullptr;
    // Clearing the list and adding the first entry both change the current index; unblocked, that
    // would run LoadSensors in the middle of filling.
    const QSignalBlocker quiet(stationList);
    stationList->clear();
    for (int i = 0; all && i < all->Count(); ++i) {
        const TTreeNode* node = all->Item(i);
        stationList->addItem(node->Data()->Number + QStringLiteral(" / ") + node->Data()->Name,
                             QVariant::fromValue(node->Data()->Number));
    }
}

void TMultiSensorExportForm::SelectStation(const QString& number)
{
    const int index = stationList->findData(number);
    // An unknown or empty number falls back to the first station. Selecting the station already
    // shown emits no signal, so its checks and sensor order are kept.
    stationList->setCurrentIndex(index >= 0 ? index : 0);
}

// Rebuilds the list from the tree, with the sensors checked and in tree order; earlier checks and
// moves are lost.
void TMultiSensorExportForm::LoadSensors()
{
    sensorList->clear();
    const TStationTree* tree = MainStationTree();
    const QString station = stationList->currentData().toString();
    const TTreeNode* node = tree && !station.isEmpty() ? FindStationNode(*tree, workspace, station) : nullptr;
    for (int i = 0; node && i < node->Count(); ++i) {
        const TNamedObject& sensor = *node->Item(i)->Data();
        // Passing the list to the constructor appends the item and gives the list ownership of it.
        auto* item = new QListWidgetItem(sensor.Number + QStringLiteral(" / ") + sensor.Name, sensorList);
        item->setData(NodeRole, sensor.Number);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

QStringList TMultiSensorExportForm::CheckedSensors() const
{
    QStringList sensors;
    for (int i = 0; i < sensorList->count(); ++i)
        if (sensorList->item(i)->checkState() == Qt::Checked)
            sensors << sensorList->item(i)->data(NodeRole).toString();
    return sensors;
}

void TMultiSensorExportForm::MoveSelectedSensor(int step)
{
    const int row = sensorList->currentRow();
    const int target = row + step;
    // Without a selection the row is -1. With three sensors, moving row 0 up gives -1 and moving
    // row 2 down gives 3, and both are refused.
    if (row < 0 || target < 0 || target >= sensorList->count())
        return;
    // The item is taken out before it is put back, so the target counts in the shortened list:
    // moving B down in A, B, C leaves A, C, and inserting at 2 gives A, C, B.
    sensorList->insertItem(target, sensorList->takeItem(row));
    // The selection follows the sensor, so repeated clicks keep moving the same one.
    sensorList->setCurrentRow(target);
}

double TMultiSensorExportForm::Start() const
{
    return PickedDateTime(startDate, startTime);
}

double TMultiSensorExportForm::End() const
{
    return PickedDateTime(endDate, endTime);
}

void TMultiSensorExportForm::ExportExcelClick()
{
    const QString station = stationList->currentData().toString();
    const QStringList sensors = CheckedSensors();
    if (station.isEmpty() || sensors.isEmpty())
        return;
    const QString path = AskFileName(true);
    if (path.isEmpty())
        return;
    // The lambda captures locals by reference, so it must run before this method returns. The time
    // range is read when it runs, not when the button was clicked.
    WriteAndOpenWorkbook(path, [&](const QString& target) {
        return ExportStationSensorsToExcel(workspace, station, sensors, Start(), End(), target);
    });
}

void TMultiSensorExportForm::ExportFileClick()
{
    const QString station = stationList->currentData().toString();
    const QStringList sensors = CheckedSensors();
    if (station.isEmpty() || sensors.isEmpty())
        return;
    const QString path = AskFileName(false);
    if (path.isEmpty())
        return;
    // Set only after the file dialog has closed and restored before the message box, so the user
    // never meets a wait cursor where input is expected.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString error =
        ExportStationSensorsToText(workspace, station, sensors, path, formatList->currentIndex() + 1, Start(), End());
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty())
        ShowMessage(error);
}

// The mime format merely marks the drag as a tree drag; the node itself comes from the global
// DragTreeNode, which may be null.
const TTreeNode* TMultiSensorExportForm::DraggedNode(const QDropEvent* event)
{
    return event->mimeData()->hasFormat(QLatin1String(TreeNodeMimeType)) ? DragTreeNode : nullptr;
}

bool TMultiSensorExportForm::AcceptsDrop(const TTreeNode* node) const
{
    return node && node->DataAs<TMS>() && GetNodeWorkspaceNumber(node) == workspace;
}

bool TMultiSensorExportForm::TakeDroppedNode(const TTreeNode* node)
{
    if (!AcceptsDrop(node))
        return false;
    SelectStation(node->Data()->Number);
    return true;
}

void TMultiSensorExportForm::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers the drop only to a widget that accepted the drag when it entered, so a refused
    // node never reaches dropEvent.
    if (AcceptsDrop(DraggedNode(event)))
        event->acceptProposedAction();
}

void TMultiSensorExportForm::dropEvent(QDropEvent* event)
{
    if (TakeDroppedNode(DraggedNode(event)))
        event->acceptProposedAction();
}

void RegisterMultiSensorExportForm()
{
    RegisterShellWindow(TShellWindow::MultiColumnExport, [](const TShellWindowRequest& request) {
        const TTreeNode* node = request.Node;
        // A station node in the request takes precedence over the station number given beside it;
        // for another kind of node, or none, that number is used.
        const QString station = node && node->DataAs<TMS>() ? node->Data()->Number : request.Station;
        auto* form = new TMultiSensorExportForm(DialogOwner(), request.Workspace, station);
        KeepAboveStayOnTopWindows(*form);
        form->show();
        return true;
    });
}
