/*
 * Lets the user choose a trend's degree and draws the fitted curve. The dialog writes the degree
 * straight into the polynomial that the trend object owns, then reports through Changed, which the
 * trend passes on to the callback it was built with. Points reach the same polynomial through
 * AddPoint and must be in before Draw, which solves and paints it. Closing the dialog ends the
 * trend, while merely hiding it leaves the active state alone.
 */
#include "evaluation/ui/TrendDialog.h"

#include "core/ui/ScreenFit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

std::optional<int> TypedTrendDegree(const QString& text)
{
    bool ok = false;
    const int degree = text.trimmed().toInt(&ok);
    if (!ok || degree < 0 || degree > 9)
        return std::nullopt;
    return degree;
}

TTrendDlg::TTrendDlg(TTrendPoly& trend, QWidget* owner) : QDialog(owner), trend(trend)
{
    setObjectName(QStringLiteral("TrendDlg"));
    SetTag(this, 222);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QGridLayout(this);
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("Label1"));
    SetTag(label, 237);
    orderEdit = new QLineEdit(QString::number(trend.Degree), this);
    orderEdit->setObjectName(QStringLiteral("orderEdit"));
    // The arrows step through every degree the fit allows in the window; typing takes 0..9.
    orderUpDown = new QSpinBox(this);
    orderUpDown->setObjectName(QStringLiteral("orderUpDown"));
    orderUpDown->setRange(0, 10);
    orderUpDown->setValue(trend.Degree);
    orderUpDown->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    orderUpDown->setMinimumWidth(orderUpDown->sizeHint().width());
    useSmoothedBox = new QCheckBox(this);
    useSmoothedBox->setObjectName(QStringLiteral("use_avg_for_stat_box"));
    SetTag(useSmoothedBox, 238);
    layout->addWidget(label, 0, 0, 1, 2);
    layout->addWidget(orderEdit, 1, 0);
    layout->addWidget(orderUpDown, 1, 1);
    layout->addWidget(useSmoothedBox, 2, 0, 1, 2);
    // Connected only after setValue above, so filling in the starting degree reports no change.
    connect(orderUpDown, &QSpinBox::valueChanged, this, [this](int degree) {
        SetDegree(degree);
        Notify(Changed);
    });
    connect(orderEdit, &QLineEdit::returnPressed, this, [this] { ApplyTypedDegree(); });
    connect(useSmoothedBox, &QCheckBox::toggled, this, [this] { Notify(Changed); });
    ApplyLanguage();
}

void TTrendDlg::ApplyLanguage()
{
    TranslateComponents(this);
    // Longer texts widen the dialog; a top-level window does not follow its contents by itself.
    layout()->activate();
    resize(size().expandedTo(sizeHint()));
}

bool TTrendDlg::UseSmoothedValues() const
{
    return useSmoothedBox->isChecked();
}

void TTrendDlg::SetDegree(int degree)
{
    trend.Degree = degree;
    orderEdit->setText(QString::number(degree));
    // Without the blocker a typed degree would be reported twice: once from valueChanged and once
    // from ApplyTypedDegree.
    const QSignalBlocker quiet(orderUpDown);
    orderUpDown->setValue(degree);
}

// Text that is no whole number stays in the field and reports nothing. A number outside the typed
// range gives way to the degree in force: with degree 3, typing 12 puts 3 back, and Changed still
// runs.
void TTrendDlg::ApplyTypedDegree()
{
    bool number = false;
    orderEdit->text().trimmed().toInt(&number);
    if (!number)
        return;
    if (const std::optional<int> degree = TypedTrendDegree(orderEdit->text()))
        SetDegree(*degree);
    else
        orderEdit->setText(QString::number(trend.Degree));
    Notify(Changed);
}

void TTrendDlg::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    Notify(Closed);
}

void TTrendDlg::keyPressEvent(QKeyEvent* event)
{
    // Without a cancel button Escape closes nothing: only the close box switches the trend off.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TTrendDlg::Notify(const std::function<void()>& handler) const
{
    if (handler)
        handler();
}

TGraphTrend::TGraphTrend(std::function<void()> changed, QWidget* owner)
    : dialog(new TTrendDlg(poly, owner)), changed(std::move(changed))
{
    // The member is reached through this because the constructor's parameter of the same name has
    // already been moved from.
    dialog->Changed = [this] { this->changed(); };
    dialog->Closed = [this] {
        // Closing the dialog switches the trend off.
        if (active) {
            active = false;
            this->changed();
        }
    };
}

TGraphTrend::~TGraphTrend()
{
    if (!dialog)
        return;
    // The handlers capture this object, so they are cleared before the dialog goes. Deleting it
    // here also takes it off its owner's child list, so the owner does not delete it again.
    dialog->Changed = nullptr;
    dialog->Closed = nullptr;
    delete dialog.data();
}

void TGraphTrend::SetActive(bool on)
{
    // Set even when the dialog is already gone, and without calling changed, which runs only for
    // actions in the dialog.
    active = on;
    if (!dialog)
        return;
    if (!on) {
        dialog->hide();
        return;
    }
    // Centred on the screen the first time, not over the graph window; later where it was left.
    if (!placed) {
        dialog->adjustSize();
        CentreOnScreen(*dialog);
        placed = true;
    }
    dialog->show();
}

bool TGraphTrend::FromSmoothedValues() const
{
    return dialog && dialog->UseSmoothedValues();
}

void TGraphTrend::Draw(const TGraphView& view, TGraphCanvas& canvas, double from, double to)
{
    if (poly.Count < 1)
        return;
    poly.Solve();
    poly.DrawCurve(view, canvas, from, to);
}
