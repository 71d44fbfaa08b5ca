#include "graph/ui/EditorDialogs.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/TextHelpers.h"
#include "graph/editor/ValueOperations.h"
#include "core/ui/DateTimeDialog.h"
#include "core/ui/DayDates.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>

QDialogButtonBox* AddOkCancelButtons(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelButton"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

namespace {

// The program's date, time and value dialog at globalPos, preset with t; valueText null hides the
// value. False on Cancel; t then stays.
bool RunDateTimeDialog(QPoint globalPos, const QString& caption, bool dateEnabled, bool timeEnabled, double& t,
                       const QString* valueText)
{
    TDateTimeDialog* dialog = DateTimeDialog;
    if (!dialog)
        return false;
    dialog->setWindowTitle(caption);
    dialog->DatePicker->setEnabled(dateEnabled);
    dialog->TimePicker->setEnabled(timeEnabled);
    dialog->DatePicker->setDate(DateOfDayNumber(t));
    dialog->TimePicker->setTime(QTime::fromMSecsSinceStartOfDay(int(std::lround((t - std::floor(t)) * MSecsPerDay))
                                                                % int(MSecsPerDay)));
    dialog->ValueEdit->setVisible(valueText != nullptr);
    if (valueText)
        dialog->ValueEdit->setText(*valueText);
    dialog->move(globalPos);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    const QTime time = dialog->TimePicker->time();
    t = RoundToMilliseconds(DayNumberOfDate(dialog->DatePicker->date())
                            + double(time.msecsSinceStartOfDay() / 1000) / 86400.0);
    return true;
}

} // namespace

bool AskTimeAndValueDialog(QPoint globalPos, const QString& caption, bool timeEnabled, double& t,
                           const QString& valueText, double& value)
{
    return RunDateTimeDialog(globalPos, caption, timeEnabled, timeEnabled, t, &valueText)
        && TryStrToFloatLocal(LocalizeDecimalSeparator(DateTimeDialog->ValueEdit->text().trimmed()), value);
}

bool AskDateDialog(QPoint globalPos, const QString& caption, double& day)
{
    day = std::floor(day);
    if (!RunDateTimeDialog(globalPos, caption, true, false, day, nullptr))
        return false;
    day = std::floor(day);
    return true;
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
        radio->setEnabled(item.Mode != cfmAperiodic);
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
    connect(choices, &QButtonGroup::idToggled, this,
            [this](int, bool) { periodPicker->setEnabled(Choice() == cfmPeriodic); });
    SetChoice(cfmExistingValues);
}

TCurveFillMode TMWPosDlg::Choice() const
{
    return TCurveFillMode(choices->checkedId());
}

void TMWPosDlg::SetChoice(TCurveFillMode mode)
{
    choices->button(mode)->setChecked(true);
    periodPicker->setEnabled(mode == cfmPeriodic);
}

double TMWPosDlg::PeriodDays() const
{
    return (periodPicker->time().msecsSinceStartOfDay() / 1000) / 86400.0;
}

void TMWPosDlg::SetPeriodSeconds(int seconds)
{
    periodPicker->setTime(QTime(0, 0).addSecs(seconds));
}

bool AskCurveFillMode(QWidget* parent, TCurveFillMode& mode, double& step)
{
    TMWPosDlg dialog(parent);
    while (dialog.exec() == QDialog::Accepted) {
        mode = dialog.Choice();
        step = dialog.PeriodDays();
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
