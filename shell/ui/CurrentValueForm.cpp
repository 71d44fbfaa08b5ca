/*
 * Builds one row per sensor child of a station node, a name panel beside a value panel, both kept
 * under the upper-cased sensor number. The registered opener creates the window, lets ShowStation
 * build the rows, notes the window in the station object and shows it last. Later refreshes go
 * through RefreshSensorValue, which looks the sensor up again below stationNode. That pointer is
 * not owned, so WatchTree clears it and closes the window before the tree drops the node.
 */
#include "shell/ui/CurrentValueForm.h"

#include "core/base/Services.h"
#include "core/stations/StationTree.h"
#include "shell/Heartbeat.h"
#include "shell/map/CurrentValueLines.h"
#include "shell/ui/NamedControl.h"
#include "shell/ui/Vantor3Form.h"

#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <functional>

namespace {

// More than a map symbol's size: a window this far right and below the click covers no part of
// the clicked symbol.
constexpr int SymbolClearance = 20;

// The value panels start at 168, which is 4 + 160 + 4, and end at 328, the client width. Rows 28
// apart with panels 24 high leave 4 pixels between them.
constexpr int PanelWidth = 160;
constexpr int PanelHeight = 24;
constexpr int LineStep = 28;
constexpr int FirstLineTop = 8;
constexpr int ClientWidth = 328;

// A line's panel; a click or double click on a name panel opens the sensor.
class TValuePanel : public QLabel {
public:
    using QLabel::QLabel;
    // Left empty on value panels, so a click there does nothing.
    std::function<void()> Clicked;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (Clicked && event->button() == Qt::LeftButton)
            Clicked();
    }
    // Qt delivers the second press of a double click as this event and not as a press, so a double
    // click runs Clicked twice.
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
};

void Paint(QLabel* panel, const TLineColors& colors)
{
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colors.Background);
    palette.setColor(QPalette::WindowText, colors.Text);
    panel->setPalette(palette);
}

// Whether node is removed with row first..last under parent, itself or with an ancestor.
bool RemovedWith(const TStationTree& tree, const TTreeNode* node, const QModelIndex& parent, int first, int last)
{
    // Climbs from the node to the root and tests each level against the removed range. With rows 2
    // to 4 going, a station in row 3 under that parent matches at once; if its workspace goes
    // instead, the match comes one step higher. The parent is compared too, since equal row
    // numbers occur under other parents. A null node gives false.
    for (const TTreeNode* n = node; n; n = n->Parent())
        if (tree.IndexOf(n->Parent()) == parent && n->Index() >= first && n->Index() <= last)
            return true;
    return false;
}

}  // namespace

TCurrentValueForm::TCurrentValueForm(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("CurrentValueForm"));
    setAttribute(Qt::WA_DeleteOnClose);
}

TCurrentValueForm::~TCurrentValueForm()
{
    // The station may be gone before the window, hence the weak pointer. The entry is cleared only
    // if it still names this window, so that of a newer window for the same station survives.
    if (const std::shared_ptr<TMS> shown = station.lock(); shown && shown->CurrentValueWindow == this)
        shown->CurrentValueWindow = nullptr;
    if (Vantor3Form)
        Vantor3Form->Heartbeat().TickSoon();  // the map's values follow at once
}

// Meant to run once per window: it adds panels and tree connections without removing earlier ones.
void TCurrentValueForm::ShowStation(TTreeNode* node)
{
    stationNode = node;
    const std::shared_ptr<TMS> shown = node->SharedDataAs<TMS>();
    station = shown;
    // Number and workspace are copied so that PanelClick can find the sensor without stationNode.
    stationNumber = shown ? shown->Number : QString();
    workspace = shown ? shown->WorkspaceNumber.toInt() : 0;
    int line = 0;
    for (int i = 0; i < node->Count(); ++i) {
        const TSensor* sensor = node->Item(i)->DataAs<TSensor>();
        if (!sensor)
            continue;
        const QString key = sensor->Number.toUpper();
        // Only sensors advance the line, so other children leave no empty row. The tops are 8, 36,
        // 64 and so on.
        const int top = FirstLineTop + LineStep * line++;
        auto* name = new TValuePanel(sensor->Name, this);
        name->setObjectName(QStringLiteral("NamePanel") + key);
        name->setGeometry(4, top, PanelWidth, PanelHeight);
        name->Clicked = [this, key] { PanelClick(key); };
        auto* value = new TValuePanel(this);
        value->setObjectName(QStringLiteral("ValuePanel") + key);
        value->setGeometry(168, top, PanelWidth, PanelHeight);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setFont(QFont(QStringLiteral("Courier New")));
        for (QLabel* panel : {static_cast<QLabel*>(name), static_cast<QLabel*>(value)}) {
            panel->setAutoFillBackground(true);
            panel->setFrameShape(QFrame::Panel);
            panel->setFrameShadow(QFrame::Sunken);
        }
        // The panels must be in the maps before the refresh, which finds them there and otherwise
        // returns without setting text or colours.
        namePanels.insert(key, name);
        valuePanels.insert(key, value);
        RefreshSensorValue(key);
    }
    // Three sensors give a height of 8 + 3 * 28 = 92.
    setFixedSize(ClientWidth, FirstLineTop + LineStep * line);
    WatchTree();
}

void TCurrentValueForm::WatchTree()
{
    TStationTree* tree = MainStationTree();
    if (!tree)
        return;
    // This signal comes while the rows still exist, so the parents can still be walked.
    connect(tree, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this, tree](const QModelIndex& parent, int first, int last) {
                if (RemovedWith(*tree, stationNode, parent, first, last)) {
                    // Cleared before closing, because close() only schedules the deletion and a
                    // refresh could still arrive in between.
                    stationNode = nullptr;
                    close();
                }
            });
    connect(tree, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        stationNode = nullptr;
        close();
    });
}

// Expects the number already upper-cased. It searches the children anew on each call, so no sensor
// pointer is kept between refreshes.
TTreeNode* TCurrentValueForm::SensorNode(const QString& upperNumber) const
{
    if (!stationNode)
        return nullptr;
    for (int i = 0; i < stationNode->Count(); ++i) {
        TTreeNode* node = stationNode->Item(i);
        if (node->DataAs<TSensor>() && node->Data()->Number.toUpper() == upperNumber)
            return node;
    }
    return nullptr;
}

// Takes the number in any case. A sensor without a row, or one no longer below the station, is
// passed over silently.
void TCurrentValueForm::RefreshSensorValue(const QString& sensorNumber)
{
    const QString key = sensorNumber.toUpper();
    QLabel* name = namePanels.value(key);
    QLabel* value = valuePanels.value(key);
    const TTreeNode* node = SensorNode(key);
    if (!name || !value || !node)
        return;
    const TSensor& sensor = *node->DataAs<TSensor>();
    const TLineColors colors = CurrentValueColors(sensor.AlarmLevel);
    Paint(name, colors);
    Paint(value, colors);
    value->setText(CurrentValueText(sensor));
}

void TCurrentValueForm::PanelClick(const QString& sensorNumber)
{
    TStationTree* tree = MainStationTree();
    TTreeNode* node = tree ? FindSensorNode(*tree, workspace, stationNumber, sensorNumber) : nullptr;
    if (!node)
        return;
    TShellWindowRequest request;
    request.Workspace = workspace;
    request.Node = node;
    request.Station = stationNumber;
    // The panel hands over the upper-cased key; the request carries the number as the tree spells
    // it.
    request.Sensor = node->Data()->Number;
    OpenShellWindow(TShellWindow::EvaluateSensor, request);
}

void RefreshCurrentValueWindow(QObject* window, const TSensor& sensor)
{
    // The cast gives null for a null pointer as well as for another class.
    if (auto* form = qobject_cast<TCurrentValueForm*>(window))
        form->RefreshSensorValue(sensor.Number);
}

void RegisterCurrentValueForm()
{
    // The handler returns false when the request has no node or the node is not a station, and
    // then no window is created.
    RegisterShellWindow(TShellWindow::CurrentValues, [](const TShellWindowRequest& request) {
        TMS* station = request.Node ? request.Node->DataAs<TMS>() : nullptr;
        if (!station)
            return false;
        auto* form = new TCurrentValueForm(Vantor3Form);
        form->setWindowTitle(request.Caption);
        form->ShowStation(request.Node);
        station->CurrentValueWindow = form;
        // Beside the clicked symbol, not over it: the symbol stays in reach of the next click.
        form->move(QCursor::pos() + QPoint(SymbolClearance, SymbolClearance));
        form->show();
        return true;
    });
}
