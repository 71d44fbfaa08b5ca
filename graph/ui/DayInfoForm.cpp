/*
 * Shows the stored header of one day block of the active sensor and carries a few corrected fields
 * back into the data file. ShowDay comes first: it locates the block and keeps its day, offset and
 * raw bytes, together with the momentary extremes exactly as displayed. Save builds the new header
 * from those bytes and uses the displayed texts to tell a real edit from mere rounding. Both
 * delete commands end in DeleteDays, which reloads the sensor's series, informs the graph window
 * and closes this one. The popup menu is made anew for each opening from the current state, so the
 * modified flag and the Ctrl+D switch take effect there.
 */
#include "graph/ui/DayInfoForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/base/FileWrites.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/TextHelpers.h"
#include "core/db/WorkspaceRows.h"
#include "core/series/SensorDataUnit.h"
#include "graph/draw/DateTexts.h"
#include "graph/draw/NumberFormat.h"
#include "graph/ui/EditorDialogs.h"
#include "graph/ui/GraphForm.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Works on a copy, so the language text itself keeps its '&'. A text like "&Mean" gives "Mean";
// every '&' goes, not just the first.
QString NoAmpersand(int id)
{
    return QString(LangText(id)).remove(QLatin1Char('&'));
}

// Takes the fraction of the day stamp t and rounds it to whole milliseconds: 0.75 gives 64,800,000
// ms, so 18:00. The modulo catches a fraction just below 1 that rounds up to the full 86,400,000
// ms, which QTime would reject; it becomes 00:00.
QTime TimeOfDayOf(double t)
{
    const int ms = int(std::lround((t - std::floor(t)) * MSecsPerDay)) % int(MSecsPerDay);
    return QTime::fromMSecsSinceStartOfDay(ms);
}

QLabel* AddLabel(QWidget* parent, QFormLayout* layout, const char* name, const QString& caption)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    layout->addRow(caption, label);
    return label;
}

} // namespace

TDayInfoForm::TDayInfoForm(TGraphForm& form) : QWidget(&form, Qt::Window), form(form)
{
    setObjectName(QStringLiteral("DayInfoForm"));
    // Closing frees the object, so the form has to be created with new. Qt puts the deletion off
    // to the event loop, so the method that calls close() can still return normally.
    setAttribute(Qt::WA_DeleteOnClose);
    // The two questions are replaceable functions; these defaults open the real dialogs, the date
    // dialog a little inside this window's top left corner.
    AskDay = [this](int captionId, double& day) {
        return AskDateDialog(mapToGlobal(QPoint(40, 40)), LangText(captionId), day);
    };
    AskDumpFile = [this] { return QFileDialog::getSaveFileName(this, QString(), QStringLiteral("LogFile.txt")); };
    BuildControls();
}

// Asks the graph window on each call instead of keeping a reference, so the result is the sensor
// that is active at that moment.
TGraphSensor& TDayInfoForm::Sensor() const
{
    return form.Sensor(form.ActiveSensor());
}

// Rounds to the sensor's own number of decimals. The text can therefore hold less than the stored
// value, which is why Save compares texts and not numbers.
QString TDayInfoForm::FormatValue(double value) const
{
    return FormatFloatPattern(value, DecimalsPattern(Sensor().Params.Decimals));
}

void TDayInfoForm::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* statistics = new QGroupBox(LangText(221), this);
    statistics->setObjectName(QStringLiteral("StatisticsGroupBox"));
    auto* rows = new QFormLayout(statistics);
    valuesLabel = AddLabel(statistics, rows, "ValuesLabel", LangText(64));
    meanLabel = AddLabel(statistics, rows, "MeanLabel", NoAmpersand(11));
    totalLabel = AddLabel(statistics, rows, "TotalLabel", NoAmpersand(13));
    flagsLabel = AddLabel(statistics, rows, "FlagsLabel", QStringLiteral("Flags"));
    intervalLabel = AddLabel(statistics, rows, "IntervalLabel", LangText(306));
    minimumLabel = AddLabel(statistics, rows, "MinimumLabel", LangText(57));
    maximumLabel = AddLabel(statistics, rows, "MaximumLabel", LangText(56));
    layout->addWidget(statistics);

    auto* momentary = new QGroupBox(NoAmpersand(6), this);
    momentary->setObjectName(QStringLiteral("MomentaryGroupBox"));
    auto* momentaryRows = new QFormLayout(momentary);
    momsValidCheckBox = new QCheckBox(LangText(643), momentary);
    momsValidCheckBox->setObjectName(QStringLiteral("MomsValidCheckBox"));
    momentaryRows->addRow(momsValidCheckBox);
    // Builds one row of a value edit and a time picker and hands both back through the reference
    // parameters, so minimum and maximum behave alike.
    auto extreme = [&](const char* editName, const char* pickerName, int caption, QLineEdit*& edit,
                       QTimeEdit*& picker) {
        edit = new QLineEdit(momentary);
        edit->setObjectName(QString::fromLatin1(editName));
        picker = new QTimeEdit(momentary);
        picker->setObjectName(QString::fromLatin1(pickerName));
        picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(picker);
        momentaryRows->addRow(LangText(caption), row);
        // The signal also fires when ShowDay sets the text, and filling masks that out. With |= an
        // edit stays noted until ShowDay or Save clears the flag.
        connect(edit, &QLineEdit::textChanged, this, [this] { modified |= !filling; });
        connect(picker, &QTimeEdit::timeChanged, this, [this] { modified |= !filling; });
    };
    extreme("MomMinEdit", "MomMinPicker", 644, momMinEdit, momMinPicker);
    extreme("MomMaxEdit", "MomMaxPicker", 645, momMaxEdit, momMaxPicker);
    layout->addWidget(momentary);
    virtualCheckBox = new QCheckBox(LangText(646), this);
    virtualCheckBox->setObjectName(QStringLiteral("VirtualCheckBox"));
    layout->addWidget(virtualCheckBox);
    for (QCheckBox* box : {momsValidCheckBox, virtualCheckBox})
        connect(box, &QCheckBox::toggled, this, [this] { modified |= !filling; });
}

// Locates the block, checks it against the data file and only then fills the controls, so a
// refused day leaves the displayed values as they were.
bool TDayInfoForm::ShowDay(double t)
{
    TGraphSensor& g = Sensor();
    TBinSensorData& data = *g.Data;
    day = DayOfTimeStamp(t);
    data.Locate(t);
    TDayHeaderBytes bytes{};
    // The tests run from cheap to costly and stop at the first failure: the located position must
    // exist and belong to the wanted day, then the header read from the file must name that same
    // day. This keeps Save from working with an offset that points at another block.
    if (data.AtEnd || DayOfTimeStamp(data.CurTime) != day
        || !ReadDayHeaderBytes(DataFilePath(g.StationDir, g.Settings.SensorNr.trimmed()), data.GetBlockOffset(), bytes)
        || DecodeDayBlockHeader(bytes.data()).BaseDate != day) {
        ShowMessage(QStringLiteral("Tag nicht vorhanden!"));
        return false;
    }
    // Kept for Save, which passes the offset and these bytes to WriteDayHeader.
    offset = data.GetBlockOffset();
    readBytes = bytes;
    filling = true;
    setWindowTitle(DisplayDateText(day));
    // Four hexadecimal digits, padded with zeros and in capitals: flags of 0x2a show as "002A".
    flagsLabel->setText(QStringLiteral("%1").arg(data.BlockFlags, 4, 16, QLatin1Char('0')).toUpper());
    // The count is followed by the valid count in brackets, as in "144 [140]"; a trailing " -"
    // marks a block whose count differs from BlockLengthCount.
    valuesLabel->setText(QString::number(data.BlockCount) + QStringLiteral(" [") + QString::number(data.BlockValidCount)
                         + QLatin1Char(']')
                         + (data.BlockCount != data.BlockLengthCount ? QStringLiteral(" -") : QString()));
    // Dividing by TenthsPerDay turns the interval into a fraction of a day, which is what
    // TimeOfDayText formats here.
    intervalLabel->setText(TimeOfDayText(data.BlockInterval / double(TenthsPerDay), QStringLiteral("hh:mm:ss")));
    meanLabel->setText(FormatValue(data.BlockMean) + QStringLiteral(" [") + FormatValue(data.BlockWeightedMean)
                       + QLatin1Char(']'));
    totalLabel->setText(FormatValue(data.BlockSum));
    auto extremeText = [this](double value, double time) {
        return FormatValue(value) + QStringLiteral(" [") + TimeOfDayText(time, QStringLiteral("hh:mm:ss"))
             + QLatin1Char(']');
    };
    minimumLabel->setText(extremeText(data.BlockMin, data.BlockMinTime));
    maximumLabel->setText(extremeText(data.BlockMax, data.BlockMaxTime));
    // Remembered exactly as displayed. If the block holds 1.23456 and the edit shows "1.23", an
    // untouched edit still compares equal in Save.
    shownMomMin = FormatValue(data.BlockMomMin);
    shownMomMax = FormatValue(data.BlockMomMax);
    momMinEdit->setText(shownMomMin);
    momMaxEdit->setText(shownMomMax);
    shownMomMinTime = TimeOfDayOf(data.BlockMomMinTime);
    shownMomMaxTime = TimeOfDayOf(data.BlockMomMaxTime);
    momMinPicker->setTime(shownMomMinTime);
    momMaxPicker->setTime(shownMomMaxTime);
    // The box has the opposite sense of the flag: it is checked while the invalid bit is clear.
    momsValidCheckBox->setChecked((data.BlockFlags & bfMomentaryInvalid) == 0);
    virtualCheckBox->setChecked((data.BlockFlags & bfComputed) != 0);
    // The stored bit is displayed for every sensor, but can be changed only where VirtualType is
    // not 0.
    virtualCheckBox->setEnabled(g.Params.VirtualType != 0);
    // Cleared only after the last control is set, as any setter above may fire a change signal.
    filling = false;
    modified = false;
    return true;
}

// Checks the input, merges it with the header as read, writes it and then updates the kept bytes.
// Each failure returns before modified is cleared, so the edits remain and can be saved again.
bool TDayInfoForm::Save()
{
    TGraphSensor& g = Sensor();
    double values[2] = {0, 0};
    QLineEdit* edits[2] = {momMinEdit, momMaxEdit};
    // Both numbers must parse before anything is written. The first bad one gets the focus and
    // ends the save.
    for (int i = 0; i < 2; ++i)
        if (!TryStrToFloatLocal(LocalizeDecimalSeparator(edits[i]->text().trimmed()), values[i])) {
            ShowMessage(LangText(417));
            edits[i]->setFocus();
            return false;
        }
    const TDayBlockHeader stored = DecodeDayBlockHeader(readBytes.data());
    TDayHeaderEdit edit;
    edit.MomentaryValid = momsValidCheckBox->isChecked();
    edit.Computed = virtualCheckBox->isChecked();
    // Turns the picker's time into a fraction of the day, the form HeaderTimeOfDay takes: 06:00 is
    // 21,600,000 of 86,400,000 ms, so 0.25.
    auto headerTime = [](const QTimeEdit* picker) {
        return HeaderTimeOfDay(picker->time().msecsSinceStartOfDay() / double(MSecsPerDay));
    };
    // Values shown as read are written back as stored, so an unchanged save keeps every byte.
    edit.MomentaryChanged = momMinEdit->text() != shownMomMin || momMaxEdit->text() != shownMomMax
                         || momMinPicker->time() != shownMomMinTime || momMaxPicker->time() != shownMomMaxTime;
    const std::int32_t minTime = headerTime(momMinPicker);
    const std::int32_t maxTime = headerTime(momMaxPicker);
    // Turned back with the reference of the shown day: a time inside it, as its own midnight
    // stamp closes the day before.
    const double inDay = day + 0.5;
    edit.MomMin = g.Data->ReTransformValue(values[0], inDay);
    edit.MomMinTime = minTime;
    edit.MomMax = g.Data->ReTransformValue(values[1], inDay);
    edit.MomMaxTime = maxTime;
    const TDayBlockHeader header = EditedDayHeader(stored, edit);
    // The day and the bytes read earlier go along with the new header. An empty result means it
    // was written; otherwise the text is the message for the user.
    const QString error =
        WriteDayHeader(DataFilePath(g.StationDir, g.Settings.SensorNr.trimmed()), offset, day, readBytes, header);
    if (!error.isEmpty()) {
        ShowMessage(error);
        return false;
    }
    // The kept bytes must follow the file, so that a second Save without another ShowDay starts
    // from the header just written.
    EncodeDayBlockHeader(header, readBytes.data());
    modified = false;
    return true;
}

void TDayInfoForm::DeleteDay()
{
    DeleteDays(day, day);
}

// Both questions are preset with the shown day, and Cancel in either one deletes nothing. The
// floor drops any time of day, as DeleteDays works with whole days, both ends included.
void TDayInfoForm::DeleteMultipleDays()
{
    double first = day, last = day;
    if (!AskDay(51, first) || !AskDay(52, last))
        return;
    DeleteDays(std::floor(first), std::floor(last));
}

void TDayInfoForm::DeleteDays(double firstDay, double lastDay)
{
    TGraphSensor& g = Sensor();
    if (g.Data->Linked)
        return;
    const QString range = firstDay == lastDay
                              ? DisplayDateText(firstDay)
                              : DisplayDateText(firstDay) + QStringLiteral(" - ") + DisplayDateText(lastDay);
    if (!AskUser({.Text = range + QLatin1Char('\n') + LangText(647),
                  .Buttons = TQuestionButtons::OkCancel,
                  .NoByDefault = true}))
        return;
    try {
        // Runs before the virtual sensors are marked; if it throws, the marking is skipped and the
        // message is shown.
        DeleteStoredDays(g.StationDir, g.Settings.SensorNr.trimmed(), g.Workspace, firstDay, lastDay);
        // The last day's values run to midnight after it.
        MarkVirtualSensorsInvalid(WorkspaceFolder(g.Workspace), CurveNumbers(g), firstDay, lastDay + 1);
    } catch (const std::exception& error) {
        ShowMessage(QString::fromLocal8Bit(error.what()));
    }
    // The graph reads its series anew even after a failure, as it may have changed.
    g.Reload();
    // Called after Reload, so the sensor already has its new series when the graph window hears of
    // the edit.
    form.SeriesEdited();
    close();
}

// Collects the lines before asking for a file, so a failure in reading brings its message and no
// file dialog.
void TDayInfoForm::DumpDayHeaders()
{
    const TGraphSensor& g = Sensor();
    QStringList lines;
    try {
        lines = DayHeaderDump(g.StationDir, g.Settings.SensorNr.trimmed(), g.Workspace);
    } catch (const std::exception& error) {
        ShowMessage(QString::fromLocal8Bit(error.what()));
        return;
    }
    const QString path = AskDumpFile();
    if (path.isEmpty())
        return;
    // Every line ends with a line feed, the last one too; an empty list gives a file with a single
    // line feed.
    const QByteArray text = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (const QString error = ReplaceFileSaying(path, text); !error.isEmpty())
        ShowMessage(error);
}

// The caller owns the menu. The enabled and visible states are fixed when it is built, so a later
// change shows only in the next menu.
std::unique_ptr<QMenu> TDayInfoForm::CreatePopup()
{
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    // The result of Save can be dropped here: a failed save has shown its message and leaves
    // modified set, so the next menu offers it again.
    QAction* save = menu->addAction(NoAmpersand(178), this, [this] { Save(); });
    save->setObjectName(QStringLiteral("EDITOKMenuItem"));
    save->setEnabled(modified);
    QAction* remove = menu->addAction(NoAmpersand(37), this, [this] { DeleteDay(); });
    remove->setObjectName(QStringLiteral("DeleteDayMenuItem"));
    // Matches the check in DeleteDays, which returns without a word for a linked sensor.
    remove->setEnabled(!Sensor().Data->Linked);
    QAction* several =
        menu->addAction(QStringLiteral("Mehrere Tage l\u00f6schen"), this, [this] { DeleteMultipleDays(); });
    several->setObjectName(QStringLiteral("DeleteMultipleDaysMenuItem"));
    several->setVisible(multipleDaysShown);
    several->setEnabled(!Sensor().Data->Linked);
    return menu;
}

void TDayInfoForm::contextMenuEvent(QContextMenuEvent* event)
{
    // The temporary menu lives until exec returns, and is then freed.
    CreatePopup()->exec(event->globalPos());
}

void TDayInfoForm::keyPressEvent(QKeyEvent* event)
{
    // The modifiers must be Ctrl alone, so Ctrl+Shift+D goes on to QWidget. The key only flips the
    // flag, which CreatePopup reads next time.
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_D) {
        multipleDaysShown = !multipleDaysShown;
        return;
    }
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_E) {
        DumpDayHeaders();
        return;
    }
    QWidget::keyPressEvent(event);
}
