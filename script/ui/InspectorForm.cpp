#include "script/ui/InspectorForm.h"

#include "core/base/LangTexts.h"
#include "shell/ui/NamedControl.h"

#include <QHeaderView>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int PropertiesText = 896;
constexpr int EventsText = 897;

} // namespace

TInspectorForm::TInspectorForm(QWidget* designer)
    : QWidget(designer, Qt::Tool | Qt::WindowStaysOnTopHint), tabs(Named(new QTabBar(this), "InspectorTabs")),
      grid(Named(new QTableWidget(0, 2, this), "InspectorGrid"))
{
    setObjectName(QStringLiteral("InspectorForm"));
    setWindowTitle(QStringLiteral("Inspector"));
    tabs->addTab(LangText(PropertiesText));
    tabs->addTab(LangText(EventsText));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(tabs);
    layout->addWidget(grid);
    connect(tabs, &QTabBar::currentChanged, this, [this] {
        if (Refill) {
            Refill();
        }
    });
    connect(grid, &QTableWidget::itemChanged, this, [this] {
        if (!filling && Apply) {
            Apply(Rows());
        }
    });
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (EventsShown() && OpenHandler) {
            OpenHandler(grid->item(row, 0)->text(), grid->item(row, 1)->text().trimmed());
        }
    });
    resize(240, 320);
}

bool TInspectorForm::EventsShown() const
{
    return tabs->currentIndex() == 1;
}

void TInspectorForm::ShowRows(const TInspectorRows& rows)
{
    filling = true;
    grid->setRowCount(int(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row) {
        auto* name = new QTableWidgetItem(rows[size_t(row)].Name);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        grid->setItem(row, 0, name);
        grid->setItem(row, 1, new QTableWidgetItem(rows[size_t(row)].Value));
    }
    filling = false;
}

TInspectorRows TInspectorForm::Rows() const
{
    TInspectorRows rows;
    for (int row = 0; row < grid->rowCount(); ++row) {
        rows.push_back({grid->item(row, 0)->text(), grid->item(row, 1) != nullptr ? grid->item(row, 1)->text() : QString()});
    }
    return rows;
}
