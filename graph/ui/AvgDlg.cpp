/*
 * Lets the user tune the moving-average line while the graph shows it. The constructor loads each
 * control from the shared line settings and only then connects it, so filling the controls redraws
 * nothing. From then on each control change is written straight into those settings and followed
 * by the changed callback; there is no OK or Cancel step. Closing the window runs the closed
 * callback, until Detach cuts both callbacks.
 */
#include "graph/ui/AvgDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <algorithm>

namespace {

// A width typed beyond the limits becomes the nearest limit when it is taken, instead of the box
// refusing the digit that passes one ("500" and Enter gives 300).
class TClampingSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // Intermediate lets the digit stay in the box and leaves the correction to fixup: "500" passes
    // here and becomes 300 there. Text that is no whole number, such as "5a", stays refused.
    QValidator::State validate(QString& text, int& pos) const override
    {
        const QValidator::State state = QSpinBox::validate(text, pos);
        bool whole = false;
        text.trimmed().toLongLong(&whole);
        return state == QValidator::Invalid && whole ? QValidator::Intermediate : state;
    }
    void fixup(QString& text) const override
    {
        bool whole = false;
        const qlonglong n = text.trimmed().toLongLong(&whole);
        if (whole)
            text = QString::number(std::clamp<qlonglong>(n, minimum(), maximum()));
    }
};

} // namespace

TAvgDlg::TAvgDlg(QWidget* owner, TAggregateLines& lines, std::function<void()> changed, std::function<void()> closed)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), lines(lines), changed(std::move(changed)),
      closed(std::move(closed))
{
    setObjectName(QStringLiteral("AvgDlg"));
    SetTag(this, 556);
    auto* layout = new QFormLayout(this);
    auto* width = new TClampingSpinBox(this);
    width->setObjectName(QStringLiteral("avgEdit"));
    width->setRange(1, 300);
    width->setValue(lines.FilterWidth);
    connect(width, &QSpinBox::valueChanged, this, [this](int n) {
        this->lines.FilterWidth = n;
        this->changed();
    });
    layout->addRow(TaggedLabel("avgLabel", 554), width);
    auto* type = new QComboBox(this);
    type->setObjectName(QStringLiteral("FilterTypeCombo"));
    type->addItems({QString(), QString()});
    type->setSizeAdjustPolicy(QComboBox::AdjustToContents); // the names come with each language
    SetTag(type, 558); // the mean and the median, texts 558 and 559
    // FilterType counts from 1, the combo from 0: type 2, the median, is index 1.
    type->setCurrentIndex(lines.FilterType - 1);
    connect(type, &QComboBox::currentIndexChanged, this, [this](int i) {
        this->lines.FilterType = i + 1;
        this->changed();
    });
    layout->addRow(TaggedLabel("FilterTypeLabel", 40), type);
    auto* only = new QCheckBox(this);
    only->setObjectName(QStringLiteral("avg_only_CheckBox"));
    SetTag(only, 555);
    only->setChecked(lines.SmoothedOnly);
    connect(only, &QCheckBox::toggled, this, [this](bool on) {
        this->lines.SmoothedOnly = on;
        this->changed();
    });
    layout->addRow(only);
    ApplyLanguage();
}

QLabel* TAvgDlg::TaggedLabel(const char* name, int textId)
{
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    SetTag(label, textId);
    return label;
}

void TAvgDlg::ApplyLanguage()
{
    TranslateComponents(this);
    // Longer texts widen the dialog; a top-level window does not follow its contents by itself.
    layout()->activate();
    resize(size().expandedTo(sizeHint()));
}

void TAvgDlg::Detach()
{
    // Empty functions rather than null ones, because calling a null std::function throws.
    changed = [] {};
    closed = [] {};
}

void TAvgDlg::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    closed();
}
