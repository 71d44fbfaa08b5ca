#include "sonde/ui/OnlineTableForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "sonde/window/MonitoringViewRules.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int ColumnWidth = 80;
constexpr int ExtraWidth = 24;
} // namespace

TOnlineTableForm::TOnlineTableForm(QWidget* owner, TOnlineMonitoringManager* manager) : TMonitoringViewWindow(owner, manager)
{
    setObjectName(QStringLiteral("OnlineTableForm"));
    setWindowTitle(LangText(312));
    resize(403, 273);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("ListView"));
    list->setRootIsDecorated(false);
    // Every row is one line: without this the view measures each of the run's rows on every paint.
    list->setUniformRowHeights(true);
    list->setHeaderLabels({LangText(144)});
    list->setColumnWidth(0, ColumnWidth);
    layout->addWidget(list);
    auto* userPanel = new QWidget(this);
    userPanel->setObjectName(QStringLiteral("UserPanel"));
    userPanel->setFixedHeight(1);
    layout->addWidget(userPanel);
}

void TOnlineTableForm::AddColumn(const QString& sensor, TVirtualTmpSensorData*, const TSsParameter& record)
{
    if (ColumnCount() < MaxTableColumns) {
        columns.push_back({sensor.toUpper(), OnlineNumberFormat(record.Decimals)});
        const int column = list->columnCount();
        list->setColumnCount(column + 1);
        list->headerItem()->setText(column, record.Name);
        list->headerItem()->setTextAlignment(column, Qt::AlignRight);
        list->setColumnWidth(column, ColumnWidth);
    }
    int needed = ExtraWidth;
    for (int c = 0; c < list->columnCount(); ++c)
        needed += list->columnWidth(c);
    if (width() < needed)
        resize(needed, height());
}

void TOnlineTableForm::NewValue(const QString& sensor, bool, float value, TDateTime time, std::uint16_t flags)
{
    const QString number = sensor.toUpper();
    int column = -1;
    for (int c = 0; c < ColumnCount(); ++c)
        if (columns[size_t(c)].Sensor == number)
            column = c;
    if (column < 0)
        return;
    if (time != newestTime || list->topLevelItemCount() == 0) {
        auto* row = new QTreeWidgetItem;
        row->setText(0, FormatTimeUser(time));
        for (int c = 1; c < list->columnCount(); ++c)
            row->setTextAlignment(c, Qt::AlignRight);
        list->insertTopLevelItem(0, row);
        newestTime = time;
    }
    list->topLevelItem(0)->setText(column + 1, OnlineCellText(value, columns[size_t(column)].Format, flags));
}
