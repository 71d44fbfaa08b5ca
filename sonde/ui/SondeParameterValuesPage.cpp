/*
 * Shows one sub-page per sonde parameter, with its setup variables or its calibration values as
 * editable controls. A sub-page starts as an empty frame; its records are read through the session
 * when its tab is first shown, and each record then becomes one entry. Saving turns the entries
 * back into records, writes them on the worker and reports in the completion step. Tabs,
 * sub-pages, records and entries are matched by index alone, so their orders must stay in step.
 * The login level decides whether controls and buttons are enabled.
 */
#include "sonde/ui/SondeParameterValuesPage.h"

#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageIcons.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/db/DatabaseUtils.h"
#include "sonde/window/SondeMonitoring.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimeEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int NoParameterHelpText = 1120;

// The temperature parameter the readings show: by the option TempUnit (0 and 2 Celsius).
int TemperatureHandle(int tempUnit) { return tempUnit == 1 || tempUnit == 3 ? tempUnit : 2; }

// Milliseconds are dropped, so the pickers start on whole seconds.
QDateTime ToQDateTime(TDateTime t)
{
    int y, mo, d, h, mi, sec, ms;
    DecodeDateTime(t, y, mo, d, h, mi, sec, ms);
    return QDateTime(QDate(y, mo, d), QTime(h, mi, sec));
}

// Handles whose companion parameter, at the next handle, Tick shows as a voltage: 35 is paired
// with 36, for example.
bool IsIonSelective(int handle) { return QList<int>{35, 39, 41, 105, 107, 121, 123}.contains(handle); }

QString ReadingLine(const QString& prefix, const TParameterSetup& parameter)
{
    return prefix + SondeReadingText(parameter, true).trimmed() + QStringLiteral(" [") + parameter.Units().trimmed() + QLatin1Char(']');
}

}  // namespace

TSondeParameterValuesPage::TSondeParameterValuesPage(TKind pageKind, TSondeWindowState& windowState, QWidget* parent)
    : TSondePage(windowState, parent), kind(pageKind)
{
    setObjectName(kind == Setup ? "ParamSetupTabSheet" : "CalibrationTabSheet");
    auto* layout = new QVBoxLayout(this);
    subPages = new QTabWidget(this);
    subPages->setObjectName(kind == Setup ? "ParamSetupPageControl" : "CalibrationPageControl");
    layout->addWidget(subPages);
    // Connected before any tab exists, so that adding the first tab already reaches Build.
    connect(subPages, &QTabWidget::currentChanged, this, &TSondeParameterValuesPage::Build);
}

void TSondeParameterValuesPage::ShowSonde()
{
    for (int handle : kind == Setup ? state.Connection.SetupHandles : state.Connection.CalibrationHandles)
        AddSubPage(handle);
}

// Creates the frame of a sub-page: reading lines for a calibration, the picture and the hidden
// buttons. A handle without a parameter adds neither a tab nor a list entry, which keeps both
// indexes equal.
void TSondeParameterValuesPage::AddSubPage(int handle)
{
    const TParameterSetup* parameter = state.Sonde().ParameterByHandle(handle);
    if (!parameter)
        return;
    TSubPage sub;
    sub.Handle = handle;
    sub.Page = new QWidget(subPages);
    sub.Page->setObjectName(QStringLiteral("SubPage%1").arg(handle));
    auto* columns = new QHBoxLayout(sub.Page);
    auto* scroll = new QScrollArea(sub.Page);
    scroll->setObjectName(QStringLiteral("SubPageScroll%1").arg(handle));
    scroll->setWidgetResizable(true);
    sub.Controls = new QWidget(scroll);
    sub.Controls->setObjectName(QStringLiteral("SubPageControls%1").arg(handle));
    auto* controls = new QVBoxLayout(sub.Controls);
    if (kind == Calibration)
        for (int line = 0; line < 4; ++line) {
            // The temporary Latin-1 name lives until the call ends, and SondeLabel copies it into
            // the object name. The lines hold placeholders until the first Tick fills them.
            sub.Readings[line] = SondeLabel(sub.Controls, QStringLiteral("ReadingLabel%1_%2").arg(handle).arg(line + 1).toLatin1().constData(), 0,
                                            line == 0 ? LangText(977) : QStringLiteral("..."));
            controls->addWidget(sub.Readings[line]);
        }
    scroll->setWidget(sub.Controls);
    columns->addWidget(scroll, 1);
    const QString picture = StoredFilePath(ProgramDir() + QStringLiteral("/Images"), QStringLiteral("QV%1_c.bmp").arg(SondePictureNumber(handle)));
    if (QFileInfo::exists(picture)) {
        auto* image = new QLabel(sub.Page);
        image->setObjectName(QStringLiteral("ParameterPicture%1").arg(handle));
        // Fits the picture inside 155 by 400 without distortion: one of 310 by 400 is halved to
        // 155 by 200.
        image->setPixmap(QPixmap(picture).scaled(155, 400, Qt::KeepAspectRatio));
        columns->addWidget(image, 0, Qt::AlignTop);
    }
    auto* buttons = new QHBoxLayout;
    sub.SaveButton = SondeButton(sub.Page, kind == Setup ? "SaveSettingsButton" : "CalibrateButton", kind == Setup ? 976 : 971,
                                 LangText(kind == Setup ? 976 : 971));
    // Each sub-page has its own button, so the handle is added to keep object names distinct, as
    // in SaveSettingsButton35.
    sub.SaveButton->setObjectName(QStringLiteral("%1%2").arg(sub.SaveButton->objectName()).arg(handle));
    // Stays hidden until Build has the records, since there is nothing to save before that.
    sub.SaveButton->hide();
    connect(sub.SaveButton, &QPushButton::clicked, this, &TSondeParameterValuesPage::Save);
    buttons->addWidget(sub.SaveButton);
    // Only a calibration page whose gates allow it gets this button, so the other methods test for
    // it before use.
    if (kind == Calibration && state.Gates().CalibrationReset) {
        sub.ResetButton = SondeButton(sub.Page, "ResetButton", 1190, LangText(1190));
        sub.ResetButton->setObjectName(QStringLiteral("ResetButton%1").arg(handle));
        sub.ResetButton->hide();
        connect(sub.ResetButton, &QPushButton::clicked, this, &TSondeParameterValuesPage::ResetParameter);
        buttons->addWidget(sub.ResetButton);
    }
    buttons->addStretch();
    controls->addLayout(buttons);
    controls->addStretch();
    // Must come before addTab: the first tab triggers Build(0) at once, and Build ignores an index
    // that is not yet in the list.
    subs << sub;
    // The first sub-page builds at once (currentChanged fires for it).
    subPages->addTab(sub.Page, ParameterNameAndUnit(*parameter));
}

// The sonde's read and write calls take a place in the parameter list, not a handle; this
// translates one into the other, with -1 for an unknown handle.
int TSondeParameterValuesPage::Position(int handle) const
{
    const QList<TParameterSetup>& parameters = state.Sonde().Parameters;
    for (int p = 0; p < parameters.size(); ++p)
        if (parameters[p].Handle() == handle)
            return p;
    return -1;
}

// The pointer goes into the list itself, so it holds only until another sub-page is added. Work
// that finishes later keeps the index instead. Null when there is no tab.
TSondeParameterValuesPage::TSubPage* TSondeParameterValuesPage::Current()
{
    const int index = subPages->currentIndex();
    return index >= 0 && index < subs.size() ? &subs[index] : nullptr;
}

// Reads a sub-page's records on its first showing and adds their controls when the read is done.
// Later visits return at once and keep what the user has typed.
void TSondeParameterValuesPage::Build(int index)
{
    if (index < 0 || index >= subs.size() || subs[index].Built)
        return;
    // Set before the read starts, so leaving and reopening the tab while it is pending does not
    // start a second read.
    subs[index].Built = true;
    const int position = Position(subs[index].Handle);
    setCursor(Qt::WaitCursor);
    const bool setup = kind == Setup;
    state.Session->Run(
        [position, setup](TQuorvaneSonde& sonde) {
            if (setup)
                sonde.ReadVariables(position);
            else
                sonde.ReadCalibValues(position);
        },
        [this, index, position] {
            unsetCursor();
            // Looked up again after the read, to take the records the worker has just filled in.
            // The page keeps its own copy as the base for Save.
            const TParameterSetup& parameter = state.Sonde().Parameters[position];
            subs[index].Records = kind == Setup ? parameter.Variables : parameter.CalibValues;
            for (const QByteArray& record : subs[index].Records)
                AddControl(index, record);
            TSubPage& sub = subs[index];
            const bool operate = state.LevelStates().Operate;
            sub.SaveButton->show();
            // Calibration can be started with the values as read; a setup page waits for Changed
            // to enable its button.
            sub.SaveButton->setEnabled(kind == Calibration && operate);
            if (sub.ResetButton) {
                sub.ResetButton->show();
                sub.ResetButton->setEnabled(operate);
            }
        });
}

// Turns one record into the control its format and choices call for, placed below those already
// added, and appends the matching entry.
void TSondeParameterValuesPage::AddControl(int index, const QByteArray& record)
{
    TSubPage& sub = subs[index];
    const TSetupControl described =
        DescribeSetupControl(ValueRecordChoices(record), ValueRecordFormat(record), ValueRecordName(record), ValueRecordUnits(record),
                             ValueRecordValue(record), [this](const QString& text) { return state.Translation.Translate(text); });
    auto* layout = static_cast<QVBoxLayout*>(sub.Controls->layout());
    // A fresh calibration page has four readings, the button row and the stretch, so count is 6
    // and the first control goes in at 4, right under the readings.
    const int at = layout->count() - 2;  // above the buttons and the stretch
    // Numbered from 1 within the sub-page: the first entry of handle 35 ends in _35_1.
    const QString name = QStringLiteral("_%1_%2").arg(sub.Handle).arg(sub.Entries.size() + 1);
    TEntry entry;
    entry.Kind = described.Kind;
    switch (described.Kind) {
    case TSetupControlKind::CheckBox: {
        auto* box = new QCheckBox(described.Caption, sub.Controls);
        box->setObjectName(QStringLiteral("ValueCheckBox") + name);
        box->setChecked(described.Checked);
        // clicked, like textEdited and activated below, fires on user action only, so setting a
        // value from code does not count as a change.
        connect(box, &QCheckBox::clicked, this, [this, index] { Changed(index); });
        layout->insertWidget(at, box);
        entry.Control = entry.Focus = box;
        break;
    }
    case TSetupControlKind::Edit: {
        auto* group = new QGroupBox(described.Caption, sub.Controls);
        group->setObjectName(QStringLiteral("ValueGroupBox") + name);
        auto* inner = new QVBoxLayout(group);
        auto* edit = new QLineEdit(described.Text, group);
        edit->setObjectName(QStringLiteral("ValueEdit") + name);
        edit->setMaximumWidth(200);
        connect(edit, &QLineEdit::textEdited, this, [this, index] { Changed(index); });
        inner->addWidget(edit);
        auto* explanation = new QLabel(described.Explanation, group);
        explanation->setObjectName(QStringLiteral("ValueExplanation") + name);
        explanation->setWordWrap(true);
        inner->addWidget(explanation);
        layout->insertWidget(at, group);
        entry.Control = entry.Focus = edit;
        break;
    }
    case TSetupControlKind::DateTime: {
        auto* row = new QWidget(sub.Controls);
        row->setObjectName(QStringLiteral("ValueDateTime") + name);
        auto* pickers = new QHBoxLayout(row);
        auto* date = new QDateEdit(ToQDateTime(described.Time).date(), row);
        date->setDisplayFormat(DisplayDateFormat());
        date->setObjectName(QStringLiteral("ValueDatePicker") + name);
        auto* time = new QTimeEdit(ToQDateTime(described.Time).time(), row);
        time->setObjectName(QStringLiteral("ValueTimePicker") + name);
        pickers->addWidget(date);
        pickers->addWidget(time);
        pickers->addStretch();
        // These signals also fire when code sets a value, so they are connected only after the
        // pickers have their initial date and time.
        connect(date, &QDateEdit::dateChanged, this, [this, index] { Changed(index); });
        connect(time, &QTimeEdit::timeChanged, this, [this, index] { Changed(index); });
        layout->insertWidget(at, row);
        // The row stands for both pickers, so enabling or disabling it covers the two; focus needs
        // a single field and goes to the date.
        entry.Control = row;
        entry.Focus = date;
        break;
    }
    case TSetupControlKind::List: {
        layout->insertWidget(at, SondeLabel(sub.Controls, (QStringLiteral("ValueLabel") + name).toLatin1().constData(), 0, described.Caption));
        auto* list = new QComboBox(sub.Controls);
        list->setObjectName(QStringLiteral("ValueComboBox") + name);
        list->addItems(described.Lines);
        list->setCurrentIndex(described.Selected);
        list->setMaximumWidth(300);
        connect(list, &QComboBox::activated, this, [this, index] { Changed(index); });
        // The label took the place at, so the list goes one further to stay beneath it.
        layout->insertWidget(at + 1, list);
        entry.Control = entry.Focus = list;
        break;
    }
    case TSetupControlKind::None: break;
    }
    if (entry.Control)
        entry.Control->setEnabled(state.LevelStates().Operate);
    // Appended even when the record has no control, because Save pairs entry i with record i.
    sub.Entries << entry;
}

void TSondeParameterValuesPage::Changed(int index)
{
    if (state.LevelStates().Operate)
        subs[index].SaveButton->setEnabled(true);
}

// Applies a new login level to every sub-page, built or not. Gaining the level enables a built
// calibration's button, but a setup button stays off until the next edit, even if there were edits
// before the level was lost.
void TSondeParameterValuesPage::UpdateLevel()
{
    const bool operate = state.LevelStates().Operate;
    for (TSubPage& sub : subs) {
        for (const TEntry& entry : sub.Entries)
            if (entry.Control)
                entry.Control->setEnabled(operate);
        if (kind == Calibration && sub.Built)
            sub.SaveButton->setEnabled(operate);
        if (!operate)
            sub.SaveButton->setEnabled(false);
        if (sub.ResetButton)
            sub.ResetButton->setEnabled(operate && sub.Built);
    }
}

// Works in three steps: read the entries into copied records, write those on the worker, then
// report and update the page. An entry that cannot be converted ends it before the sonde is
// touched.
void TSondeParameterValuesPage::Save()
{
    TSubPage* sub = Current();
    if (!sub || !sub->Built)
        return;
    const int position = Position(sub->Handle);
    // A copy, so a conversion error halfway leaves the sub-page's own records as they were.
    QList<QByteArray> records = sub->Records;
    // Every entry must read before anything is written.
    for (int i = 0; i < records.size() && i < sub->Entries.size(); ++i) {
        const TEntry& entry = sub->Entries[i];
        QString text;
        bool checked = false;
        // qobject_cast gives null for a null control, so an entry without one passes through with
        // empty text and unchecked.
        if (auto* edit = qobject_cast<QLineEdit*>(entry.Control))
            text = edit->text();
        else if (auto* list = qobject_cast<QComboBox*>(entry.Control))
            text = list->currentText();
        else if (auto* box = qobject_cast<QCheckBox*>(entry.Control))
            checked = box->isChecked();
        try {
            SetValueRecordValue(records[i], SetupEntryValue(entry.Kind, ValueRecordFormat(records[i]), ValueRecordValue(records[i]), text, checked));
        } catch (const EConvertError& e) {
            ShowMessage(QString::fromUtf8(e.what()));
            if (entry.Focus)
                entry.Focus->setFocus();
            return;
        }
    }
    // Off while the write runs; a failure turns it on again so that the user can retry.
    sub->SaveButton->setEnabled(false);
    setCursor(Qt::WaitCursor);
    // Shared between the worker's step and the completion. -1 means everything was written;
    // otherwise it is the index of the failed record, or 0 for a calibration, which is written as
    // a whole.
    auto failed = std::make_shared<int>(-1);
    auto illegal = std::make_shared<bool>(false);
    const bool setup = kind == Setup;
    // An index rather than the pointer, since the completion runs later and the list may have
    // moved by then.
    const int index = int(sub - subs.data());
    state.Session->Run(
        [=](TQuorvaneSonde& sonde) {
            QList<QByteArray>& held = setup ? sonde.Parameters[position].Variables : sonde.Parameters[position].CalibValues;
            // The write calls are given only positions, so the new records must be in the sonde's
            // parameter before them.
            held = records;
            if (!setup) {
                *failed = sonde.WriteCalibValues(position) ? -1 : 0;
                return;
            }
            // Variables go out one by one and the first failure ends the loop. If record 2 fails,
            // records 0 and 1 are already written and the later ones are not sent.
            for (int i = 0; i < records.size(); ++i)
                if (!sonde.WriteVariable(position, i)) {
                    *failed = i;
                    *illegal = sonde.Link.LastExceptionCode == 3;
                    return;
                }
        },
        [=, this] {
            unsetCursor();
            TSubPage& shown = subs[index];
            if (*failed >= 0)
                shown.SaveButton->setEnabled(true);
            else
                shown.Records = records;
            if (!setup) {
                // A failed calibration is an error; only its success is news.
                if (*failed < 0)
                    ShowMessage(LangText(973));
                else
                    ShowError(LangText(972));
                return;
            }
            if (*failed < 0)
                return;
            if (*illegal)
                ShowError(LangText(975));
            // The record's index is also its entry's index, so the focus lands on the value that
            // failed; an entry without a control has no focus target.
            if (*failed < shown.Entries.size() && shown.Entries[*failed].Focus)
                shown.Entries[*failed].Focus->setFocus();
        });
}

// The worker finds the parameter's index by handle and leaves the outcome in a shared flag, which
// picks the message shown afterwards.
void TSondeParameterValuesPage::ResetParameter()
{
    TSubPage* sub = Current();
    if (!sub)
        return;
    const int handle = sub->Handle;
    auto reset = std::make_shared<bool>(false);
    state.Session->Run([handle, reset](TQuorvaneSonde& sonde) { *reset = sonde.ResetParameter(sonde.ParameterIndexOfHandle(handle)); },
                       [reset] { ShowMessage(LangText(*reset ? 1191 : 1192)); });
}

// Refreshes the four reading lines of the current calibration sub-page after one read of the
// current values; a setup page has no such lines.
void TSondeParameterValuesPage::Tick()
{
    if (kind != Calibration)
        return;
    TSubPage* sub = Current();
    if (!sub)
        return;
    const int handle = sub->Handle;
    const int index = int(sub - subs.data());
    state.Session->Run([](TQuorvaneSonde& sonde) { sonde.ReadCurrentValues(); },
                       [this, handle, index] {
                           // The parameters are looked up after the read, and handle and index
                           // were fixed before it, so the readings go to the sub-page they were
                           // requested for even if the user has switched tabs.
                           TQuorvaneSonde& sonde = state.Sonde();
                           const TParameterSetup* parameter = sonde.ParameterByHandle(handle);
                           if (!parameter)
                               return;
                           QLabel* const* lines = subs[index].Readings;
                           lines[0]->setText(ReadingLine(LangText(977) + QLatin1Char(' '), *parameter));
                           const TDateTime now = state.SondeTime();
                           lines[1]->setText(FormatDateUser(now) + QLatin1Char(' ') + FormatTimeUser(now));
                           const TParameterSetup* temperature = sonde.ParameterByHandle(TemperatureHandle(ProgramOptions.TempUnit));
                           // A sonde without the temperature parameter gets an empty line, which
                           // also clears an earlier reading; the voltage line works the same way.
                           lines[2]->setText(temperature ? ReadingLine(QStringLiteral("Temp: "), *temperature) : QString());
                           const TParameterSetup* voltage = IsIonSelective(handle) ? sonde.ParameterByHandle(handle + 1) : nullptr;
                           lines[3]->setText(voltage ? ReadingLine(QStringLiteral("Voltage: "), *voltage) : QString());
                       });
}

void TSondeParameterValuesPage::keyPressEvent(QKeyEvent* event)
{
    TSubPage* sub = Current();
    // Other keys, and F1 without a sub-page, go to the base class so that Qt's usual handling
    // still applies.
    if (event->key() != Qt::Key_F1 || !sub) {
        TSondePage::keyPressEvent(event);
        return;
    }
    // The parameter's own help page in the program's help folder, when the installation has one.
    const QString page = StoredFilePath(ProgramDir() + QStringLiteral("/Help"),
                                        QStringLiteral("%1%2.htm").arg(kind == Setup ? "QVParamSetup" : "QVCalibration").arg(sub->Handle));
    if (QFileInfo::exists(page))
        QDesktopServices::openUrl(QUrl::fromLocalFile(page));
    else
        ShowMessage(LangText(NoParameterHelpText));
}
