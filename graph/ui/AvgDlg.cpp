#include "graph/ui/AvgDlg.h"

#include "core/base/LangTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSpinBox>

TAvgDlg::TAvgDlg(QWidget* owner, TAggregateLines& lines, std::function<void()> changed, std::function<void()> hidden)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), lines(lines), changed(std::move(changed)),
      hidden(std::move(hidden))
{
    setObjectName(QStringLiteral("AvgDlg"));
    setWindowTitle(LangText(556));
    auto* layout = new QFormLayout(this);
    auto* width = new QSpinBox(this);
    width->setObjectName(QStringLiteral("avgEdit"));
    width->setRange(1, 300);
    width->setValue(lines.FilterWidth);
    connect(width, &QSpinBox::valueChanged, this, [this](int n) {
        this->lines.FilterWidth = n;
        this->changed();
    });
    layout->addRow(LangText(554), width);
    auto* type = new QComboBox(this);
    type->setObjectName(QStringLiteral("FilterTypeCombo"));
    type->addItems({LangText(558), LangText(559)});
    type->setCurrentIndex(lines.FilterType - 1);
    connect(type, &QComboBox::currentIndexChanged, this, [this](int i) {
        this->lines.FilterType = i + 1;
        this->changed();
    });
    layout->addRow(LangText(40), type);
    auto* only = new QCheckBox(LangText(555), this);
    only->setObjectName(QStringLiteral("avg_only_CheckBox"));
    only->setChecked(lines.SmoothedOnly);
    connect(only, &QCheckBox::toggled, this, [this](bool on) {
        this->lines.SmoothedOnly = on;
        this->changed();
    });
    layout->addRow(only);
}

void TAvgDlg::Detach()
{
    changed = [] {};
    hidden = [] {};
}

void TAvgDlg::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    hidden();
}
