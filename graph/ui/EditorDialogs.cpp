/*
 * Asks the graph editor's questions in modal dialogs: a date, time or value, the way a curve is
 * filled, flag changes and filter coefficients. The three date functions share one program-wide
 * dialog through RunDateTimeDialog, which sets it up afresh for each use. AskCurveFillMode runs
 * its own dialog and repeats it until the answer is usable. The flag and filter forms check their
 * input in Accept and reach QDialog::accept only when it is valid, so their results count only
 * after an accepted dialog. Points in time are day numbers whose fraction is the time of day.
 */
#include "graph/ui/EditorDialogs.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/TextHelpers.h"
#include "graph/editor/ValueOperations.h"
#include "core/ui/DateTimeDialog.h"
#include "core/ui/DayDates.h"
#include "core/ui/EnterMovesFocus.h"
#include "graph/draw/NumberFormat.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QFocusEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// Connects only Cancel. The caller must connect accepted itself, because some dialogs check their
// input before they close.
QDialogButtonBox* AddOkCancelButtons(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelButton"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

namespace {

// The program's date, time and value dialog at globalPos (its right edge there with leftOf),
// preset with t; valueText null hides the value. False on Cancel; t then stays.
bool RunDateTimeDialog(QPoint globalPos, const QString& caption, bool dateEnabled, bool timeEnabled, double& t,
                       const QString* valueText, bool leftOf = false)
{
    // One dialog object serves all callers; while it does not exist, the question counts as
    // cancelled.
    TDateTimeDialog* dialog = DateTimeDialog;
    if (!dialog)
        return false;
    dialog->setWindowTitle(caption);
    // Enabled states, contents and the value's visibility are set on every call, since the shared
    // dialog still has those of its last use.
    dialog->DatePicker->setEnabled(dateEnabled);
    dialog->TimePicker->setEnabled(timeEnabled);
    dialog->DatePicker->setDate(DateOfDayNumber(t));
    dialog->TimePicker->setTime(QTime::fromMSecsSinceStartOfDay(int(std::lround((t - std::floor(t)) * MSecsPerDay))
                                                                % int(MSecsPerDay)));
    dialog->ValueEdit->setVisible(valueText != nullptr);
    if (valueText)
        dialog->ValueEdit->setText(*valueText);
    if (leftOf) {
        // A dialog never resized yet opens at the size its shown fields ask for.
        if (!dialog->testAttribute(Qt::WA_Resized))
            dialog->adjustSize();
        // Moves the position left by the dialog's width with its frame: x = 800 and a width of 300
        // put it at 500.
        globalPos.rx() -= dialog->frameGeometry().width();
    }
    dialog->move(globalPos);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    // Whole days plus the fraction of the time, rounded to milliseconds to remove the noise of the
    // floating-point sum. This is the only place that writes t, after OK.
    t = RoundToMilliseconds(DayNumberOfDate(dialog->DatePicker->date()) +
                            DayFractionOfTime(dialog->TimePicker->time()));
    return true;
}

} // namespace

// One flag enables both date and time. False can mean Cancel, a text that is no number or a value
// InSingleRange refuses; in the last two cases t is already set, so t and value count only after
// true. The order of the && matters: DateTimeDialog is known to exist only once RunDateTimeDialog
// has returned true.
bool AskTimeAndValueDialog(QPoint globalPos, const QString& caption, bool timeEnabled, double& t,
                           const QString& valueText, double& value)
{
    return RunDateTimeDialog(globalPos, caption, timeEnabled, timeEnabled, t, &valueText)
        && TryStrToFloatLocal(DateTimeDialog->ValueEdit->text(), value) && InSingleRange(value);
}

// Works on whole days: the first floor presets the disabled time with midnight, so 45000.75 opens
// as 45000 at 00:00. The day comes back floored even after Cancel.
bool AskDateDialog(QPoint globalPos, const QString& caption, double& day)
{
    day = std::floor(day);
    if (!RunDateTimeDialog(globalPos, caption, true, false, day, nullptr))
        return false;
    day = std::floor(day);
    return true;
}

bool AskDateTimeDialog(QPoint globalPos, const QString& caption, double& t, bool leftOf)
{
    return RunDateTimeDialog(globalPos, caption, true, true, t, nullptr, leftOf);
}

TMWPosDlg::TMWPosDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MWPosDlg"));
    setWindowTitle(QString(LangText(62)).remove(QLatin1Char('&')));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(LangText(570), this);
    group->setObjectName(QStringLiteral("ModeGroupBox"));
    auto* groupLayout = new QVBoxLayout(group);
    choices = new QButtonGroup(this);
    const struct {
        const char* Name;
        int Text;
        TCurveFillMode Mode;
    } items[] = {{"ExistingRadio", 571, cfmExistingValues},
                 {"PeriodicRadio", 572, cfmPeriodic},
                 {"AperiodicRadio", 573, cfmAperiodic},
                 {"ControlPointsRadio", 574, cfmControlPoints}};
    for (const auto& item : items) {
        auto* radio = new QRadioButton(LangText(item.Text), group);
        radio->setObjectName(QString::fromLatin1(item.Name));
        // The aperiodic choice is shown but cannot be picked by the user.
        radio->setEnabled(item.Mode != cfmAperiodic);
        // The button's id is the mode itself, which lets Choice cast the checked id and SetChoice
        // find the button by mode.
        choices->addButton(radio, item.Mode);
        groupLayout->addWidget(radio);
    }
    periodPicker = new QTimeEdit(QTime(0, 15), group);
    periodPicker->setObjectName(QStringLiteral("PeriodPicker"));
    periodPicker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    groupLayout->addWidget(periodPicker);
    layout->addWidget(group);
    QDialogButtonBox* buttons = AddOkCancelButtons(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // A change of choice signals twice, for the button switched off and the one switched on. The
    // handler ignores the arguments and asks Choice for the current state.
    connect(choices, &QButtonGroup::idToggled, this,
            [this](int, bool) { periodPicker->setEnabled(Choice() == cfmPeriodic); });
    // Checks one button from the start; without it checkedId would be -1 and Choice would return
    // no real mode.
    SetChoice(cfmExistingValues);
}

TCurveFillMode TMWPosDlg::Choice() const
{
    return TCurveFillMode(choices->checkedId());
}

// Sets the picker's state directly as well, because checking a button that is already checked
// sends no signal.
void TMWPosDlg::SetChoice(TCurveFillMode mode)
{
    choices->button(mode)->setChecked(true);
    periodPicker->setEnabled(mode == cfmPeriodic);
}

// The period as a fraction of a day: the preset 00:15:00 gives 900 / 86400, about 0.0104.
double TMWPosDlg::PeriodDays() const
{
    return DayFractionOfTime(periodPicker->time());
}

// Counts from midnight, and QTime wraps after a day, so 86400 seconds show as 00:00:00.
void TMWPosDlg::SetPeriodSeconds(int seconds)
{
    periodPicker->setTime(QTime(0, 0).addSecs(seconds));
}

// With preset, mode and step are the starting choice; step is in days, and rounding its seconds
// keeps 899.9999 from becoming 899. Both are overwritten at each OK, even one that is then
// refused, so they count only after true.
bool AskCurveFillMode(QWidget* parent, TCurveFillMode& mode, double& step, bool preset)
{
    TMWPosDlg dialog(parent);
    if (preset) {
        dialog.SetChoice(mode);
        dialog.SetPeriodSeconds(int(std::lround(step * 86400)));
    }
    while (dialog.exec() == QDialog::Accepted) {
        mode = dialog.Choice();
        step = dialog.PeriodDays();
        // A zero period is refused only for the periodic mode; in the others the picker is
        // disabled and its value does not matter. The same dialog object is shown again, so the
        // user's entries survive the message.
        if (mode != cfmPeriodic || step > 0)
            return true;
        ShowMessage(LangText(emZeroInterval));
    }
    return false;
}

TFlagEditForm::TFlagEditForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FlagEditForm"));
    setWindowTitle(LangText(740));
    auto* layout = new QFormLayout(this);
    // The order of the texts must follow the values of TFlagAction, because SetKind and CodeKind
    // cast the box's index to it.
    auto choices = [this](const char* name, std::initializer_list<int> texts) {
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        for (int text : texts)
            box->addItem(LangText(text));
        box->setCurrentIndex(faClear);
        return box;
    };
    statisticsAction = choices("nfSActionComboBox", {734, 735, 736, 737});
    codeAction = choices("ErrorCodeActionComboBox", {734, 735, 736});
    codeEdit = new QLineEdit(QStringLiteral("0"), this);
    codeEdit->setObjectName(QStringLiteral("ErrorCodeEdit"));
    // Hidden by hand to match the starting choice faClear, as the handler below runs only on a
    // later change.
    codeEdit->setVisible(false);
    layout->addRow(LangText(742), statisticsAction);
    layout->addRow(LangText(739), codeAction);
    layout->addRow(QString(), codeEdit);
    connect(codeAction, &QComboBox::currentIndexChanged, this,
            [this](int index) { codeEdit->setVisible(index == faSet); });
    QDialogButtonBox* buttons = AddOkCancelButtons(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFlagEditForm::Accept);
    layout->addRow(buttons);
}

TFlagAction TFlagEditForm::SetKind() const
{
    return TFlagAction(statisticsAction->currentIndex());
}

TFlagAction TFlagEditForm::CodeKind() const
{
    return TFlagAction(codeAction->currentIndex());
}

// The code is reset first, so it is 0 unless faSet is chosen and a number from an earlier attempt
// cannot remain. With faSet only whole numbers from 0 to 255 pass; "256" or "abc" brings the
// message and leaves the dialog open.
void TFlagEditForm::Accept()
{
    code = 0;
    if (CodeKind() == faSet) {
        bool ok = false;
        code = codeEdit->text().trimmed().toInt(&ok);
        if (!ok || code < 0 || code > 255) {
            ShowMessage(LangText(741));
            codeEdit->setFocus();
            return;
        }
    }
    accept();
}

// Edits its own copy of the filter, so the caller's stays untouched. The signals are connected
// after the presets, and the final ShowCoefficients fills the edits for the first time.
TFilterCoeffsForm::TFilterCoeffsForm(QWidget* parent, const TEditFilter& filter) : QDialog(parent), filter(filter)
{
    setObjectName(QStringLiteral("FilterCoeffsForm"));
    setWindowTitle(LangText(562));
    auto* layout = new QFormLayout(this);
    auto* row = new QHBoxLayout;
    for (int i = 0; i < MaxFilterLength; ++i) {
        edits[size_t(i)] = new QLineEdit(this);
        edits[size_t(i)]->setObjectName(QStringLiteral("C%1Edit").arg(i + 1));
        // Lets eventFilter see when an edit loses the focus.
        edits[size_t(i)]->installEventFilter(this);
        row->addWidget(edits[size_t(i)]);
    }
    countUpDown = new QSpinBox(this);
    countUpDown->setObjectName(QStringLiteral("CountUpDown"));
    countUpDown->setRange(2, MaxFilterLength);
    countUpDown->setValue(filter.Length);
    countLabel = new QLabel(QString::number(filter.Length), this);
    countLabel->setObjectName(QStringLiteral("CountLabel"));
    typeBox = new QComboBox(this);
    typeBox->setObjectName(QStringLiteral("FilterTypeComboBox"));
    typeBox->addItems({LangText(9014), LangText(9015), LangText(9016)});
    // A mean is not kept as a kind of its own: it is a weighted sum with equal coefficients, so
    // such a filter opens again as user-defined.
    typeBox->setCurrentIndex(filter.Kind == efkMedian ? ftMedian : ftUserDefined);
    auto* count = new QHBoxLayout;
    count->addWidget(countUpDown);
    count->addWidget(countLabel);
    layout->addRow(LangText(563), count);
    layout->addRow(LangText(564), typeBox);
    layout->addRow(row);
    buttons = AddOkCancelButtons(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFilterCoeffsForm::Accept);
    layout->addRow(buttons);
    MoveFocusOnEnterIn(this);
    // Typed coefficients are read before the length changes, because ShowCoefficients rewrites all
    // edits from the filter.
    connect(countUpDown, &QSpinBox::valueChanged, this, [this](int n) {
        if (typeBox->currentIndex() == ftUserDefined)
            ReadCoefficients();
        // The this-> is needed, as a plain filter would name the constructor's parameter here.
        this->filter.Length = n;
        ShowCoefficients();
    });
    connect(typeBox, &QComboBox::currentIndexChanged, this, [this] { ShowCoefficients(); });
    ShowCoefficients(QStringLiteral("0.000"));
}

void TFilterCoeffsForm::ShowCoefficients(const QString& pattern)
{
    const int n = filter.Length;
    const int type = typeBox->currentIndex();
    filter.Kind = type == ftMedian ? efkMedian : efkWeightedSum;
    countLabel->setText(QString::number(n));
    for (int i = 0; i < MaxFilterLength; ++i) {
        QLineEdit* edit = edits[size_t(i)];
        edit->setVisible(type == ftUserDefined);
        edit->setEnabled(i < n && type != ftMedian);
        // Places beyond the length show "-". For the mean the edits get 1/n, "0.25" for a length
        // of 4, while filter.Coefficients stays as it is, so switching back to user-defined brings
        // the former numbers back.
        if (i >= n)
            edit->setText(QStringLiteral("-"));
        else if (type == ftMean)
            edit->setText(FormatFloatPattern(1.0 / n, QStringLiteral("0.####")));
        else
            edit->setText(FormatFloatPattern(filter.Coefficients[size_t(i)], pattern));
    }
}

// Takes "-" as 0, which is what ShowCoefficients puts in unused places. A text that does not parse
// leaves the coefficient unchanged.
bool TFilterCoeffsForm::ReadCoefficient(size_t i)
{
    const QString text = edits[i]->text().trimmed();
    float value = 0;
    if (text != QLatin1String("-") && !TryStrToSingleLocal(text, value))
        return false;
    filter.Coefficients[i] = value;
    return true;
}

// Reads all edits, those beyond the length too, and stops at the first bad one; the coefficients
// before it are already stored by then.
bool TFilterCoeffsForm::ReadCoefficients()
{
    for (size_t i = 0; i < edits.size(); ++i) {
        if (!ReadCoefficient(i)) {
            ShowMessage(LangText(565));
            edits[i]->setFocus();
            return false;
        }
    }
    return true;
}

// Runs queued from eventFilter, so the dialog may have closed meanwhile; the isVisible test then
// avoids a late message. An edit not in the array gives an index equal to its size and is ignored.
void TFilterCoeffsForm::LeaveCoefficient(QLineEdit* edit)
{
    const auto i = size_t(std::find(edits.begin(), edits.end(), edit) - edits.begin());
    if (i < edits.size() && isVisible() && !ReadCoefficient(i)) {
        ShowMessage(LangText(565));
        edit->setFocus();
    }
}

// The constructor installs this filter on the coefficient edits, which is why watched can be cast
// to QLineEdit. The event itself is passed on in every case.
bool TFilterCoeffsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // OK reads every edit itself and Cancel drops them; a switch to another window is no leaving.
        // The check runs once the focus has settled, as its message takes the focus too.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            !buttons->isAncestorOf(QApplication::focusWidget()))
            QMetaObject::invokeMethod(
                this, [this, edit = QPointer(static_cast<QLineEdit*>(watched))] {
                    // The QPointer is null if the edit was destroyed before the queued call came.
                    if (edit)
                        LeaveCoefficient(edit);
                },
                Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

// The mean fills every place with 1/Length, also those beyond the length. The other types, median
// included, take the edits' texts, and a bad one keeps the dialog open.
void TFilterCoeffsForm::Accept()
{
    if (typeBox->currentIndex() == ftMean)
        filter.Coefficients.fill(float(1.0 / filter.Length));
    else if (!ReadCoefficients())
        return;
    accept();
}
