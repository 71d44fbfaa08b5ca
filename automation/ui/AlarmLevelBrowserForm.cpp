/*
 * Lists the sensors that CollectAlarmLevelRows finds in the main station tree for the current
 * filter. A change in either combo box runs FilterChanged(), which rebuilds the filter from both
 * boxes and refills the list. The registered service calls RefreshList() directly and so reuses
 * the stored filter. Rows and list items are rebuilt together, and a clicked item leads through
 * its row index to the sensor to open.
 */
#include "automation/ui/AlarmLevelBrowserForm.h"

#include "core/base/LangTexts.h"
#include "core/base/Services.h"
#include "core/series/NewValueServices.h"
#include "core/stations/StationTree.h"
#include "core/ui/ScreenFit.h"
#include "shell/ui/NamedControl.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int CaptionText = 873;
constexpr int AllText = 347;
constexpr int ShowLevelText = 1032;
constexpr int RowIndexRole = Qt::UserRole;

QPointer<TAlarmLevelBrowserForm> openBrowser;

// Refills the browser while it is open; a closed browser is simply gone.
class TOpenBrowserService : public IAlarmLevelBrowserService {
public:
    void RefreshList() override
    {
        if (openBrowser)
            openBrowser->RefreshList();
    }
};

}  // namespace

TAlarmLevelBrowserForm::TAlarmLevelBrowserForm(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName("AlarmLevelBrowserForm");
    setAttribute(Qt::WA_DeleteOnClose);

    operatorComboBox = Named(new QComboBox, "OperatorComboBox");
    // The order must match TLevelOperator, because SetFilter() and FilterChanged() convert between
    // index and enum value by a plain cast. The first entry gets its text from ApplyLanguage().
    operatorComboBox->addItems({QString(), QStringLiteral("="), QStringLiteral("<="), QStringLiteral(">=")});
    levelComboBox = Named(new QComboBox, "LevelComboBox");
    // Levels 1 to 6 sit at indexes 0 to 5, hence the shift by one wherever a level meets an index.
    for (int level = 1; level <= 6; ++level)
        levelComboBox->addItem(QString::number(level));
    listView = Named(new QTreeWidget, "ListView");
    listView->setRootIsDecorated(false);
    listView->setSelectionBehavior(QAbstractItemView::SelectRows);
    listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    showLevelLabel = Named(new QLabel, "ShowLevelLabel");
    ApplyLanguage();

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(showLevelLabel);
    filterRow->addWidget(operatorComboBox);
    filterRow->addWidget(levelComboBox);
    filterRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(listView, 1);
    resize(620, 400);

    // Runs before the signals are connected, so the list is filled once and not again for each box
    // that is set.
    SetFilter({});
    connect(operatorComboBox, &QComboBox::currentIndexChanged, this, &TAlarmLevelBrowserForm::FilterChanged);
    connect(levelComboBox, &QComboBox::currentIndexChanged, this, &TAlarmLevelBrowserForm::FilterChanged);
    connect(listView, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OpenRow(item); });
}

void TAlarmLevelBrowserForm::ApplyLanguage()
{
    setWindowTitle(LangText(CaptionText));
    operatorComboBox->setItemText(0, LangText(AllText));
    showLevelLabel->setText(LangText(ShowLevelText));
    listView->setHeaderLabels({LangText(129), LangText(131), LangText(132), LangText(1034), LangText(1033)});
}

// Level 3 selects index 2, which FilterChanged() turns back into 3. The call at the end is needed
// because a box already at the right index emits no signal.
void TAlarmLevelBrowserForm::SetFilter(const TAlarmLevelFilter& value)
{
    operatorComboBox->setCurrentIndex(static_cast<int>(value.Operator));
    levelComboBox->setCurrentIndex(value.Level - 1);
    FilterChanged();
}

void TAlarmLevelBrowserForm::FilterChanged()
{
    // A box without a selection has index -1, which is raised to 0, the first operator.
    filter.Operator = static_cast<TLevelOperator>(std::max(0, operatorComboBox->currentIndex()));
    filter.Level = levelComboBox->currentIndex() + 1;
    // With the Any operator the level plays no part, so its box is disabled but keeps its value.
    levelComboBox->setEnabled(filter.Operator != TLevelOperator::Any);
    RefreshList();
}

// Clears the rows as well as the items, so that without a station tree both end up empty. The
// selection and scroll position do not survive a refill.
void TAlarmLevelBrowserForm::RefreshList()
{
    listView->clear();
    rows.clear();
    if (const TStationTree* tree = MainStationTree())
        rows = CollectAlarmLevelRows(*tree, filter);
    for (int i = 0; i < int(rows.size()); ++i) {
        const TAlarmLevelRow& row = rows[size_t(i)];
        auto* item = new QTreeWidgetItem(listView, {row.Workspace, row.Station, row.Sensor, row.LastValue,
                                                    QString::number(row.Level)});
        item->setData(0, RowIndexRole, i);
    }
}

// The row holds numbers rather than a tree node, so the sensor is looked up at the moment of the
// click. If it or the tree has gone since the list was filled, the click does nothing.
void TAlarmLevelBrowserForm::OpenRow(QTreeWidgetItem* item)
{
    const TAlarmLevelRow& row = rows[size_t(item->data(0, RowIndexRole).toInt())];
    const TStationTree* tree = MainStationTree();
    TShellWindowRequest request;
    request.Workspace = row.WorkspaceNumber;
    request.Node = tree ? FindSensorNode(*tree, row.WorkspaceNumber, row.StationNumber, row.SensorNumber) : nullptr;
    request.Station = row.StationNumber;
    request.Sensor = row.SensorNumber;
    if (request.Node)
        OpenShellWindow(TShellWindow::EvaluateSensor, request);
}

void RegisterAlarmLevelBrowserForm()
{
    // Static, because the registry is given a pointer to it that must stay valid after this
    // function returns.
    static TOpenBrowserService service;
    TService<IAlarmLevelBrowserService>::Register(&service);
    RegisterShellWindow(TShellWindow::AlarmLevelBrowser, [](const TShellWindowRequest&) {
        if (!openBrowser) {
            openBrowser = new TAlarmLevelBrowserForm(DialogOwner());
            PlaceOverOwner(*openBrowser);
            KeepAboveStayOnTopWindows(*openBrowser);
        }
        openBrowser->show();
        openBrowser->raise();
        openBrowser->activateWindow();
        return true;
    });
}
