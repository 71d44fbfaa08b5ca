/*
 * Offers the export configurations of one workspace with a day range and starts the chosen one.
 * LoadConfigurations fills the list and picks the first entry, and ConfigurationSelected then
 * works out that entry's range, which ShowRange puts into the pickers and check boxes. On OK,
 * accept reads the widgets back through Start and End, where 0 stands for an open side of the
 * range. An INI section runs to its end before the dialog closes, while a stored configuration is
 * handed to a worker thread whose callbacks feed a separate progress window. LoadConfigurations
 * has to run before the dialog is shown, since accept does nothing while the list is empty.
 */
#include "export/ui/BatchExportDlg.h"

#include "core/base/DisplayDates.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/ui/ScreenFit.h"
#include "export/batch/AutoExportConfigs.h"
#include "export/batch/BatchExportThread.h"
#include "export/batch/ReplicatingExport.h"
#include "export/ui/ExpoIniRun.h"
#include "intake/ui/VSCalculatingForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <cmath>

namespace {

constexpr int CaptionText = 591;
constexpr int ConfigurationsText = 587;
constexpr int StartText = 51;
constexpr int EndText = 52;
constexpr int FromLastText = 767;
constexpr int ToEndText = 768;
constexpr int OkText = 46;
constexpr int CancelText = 47;
constexpr int ExportText = 180;
constexpr int ExportInProcessText = 588;
constexpr int HelpContext = 13500;
// addItem stores an entry's value under this role, so reading it back has to use the same one.
constexpr int ValueRole = Qt::UserRole;

// Day numbers count from 30 December 1899 and carry the time of day as their fraction. The floor
// drops that fraction, so 45000.75 becomes 15 March 2023.
QDate DateOf(double day)
{
    return QDate(1899, 12, 30).addDays(qint64(std::floor(day)));
}

// The way back from DateOf gives a whole day number, so a time of day that a range came with is
// lost once it has passed through the pickers.
double DayOf(const QDate& date)
{
    return EncodeDate(date.year(), date.month(), date.day());
}

} // namespace

TBatchExportDlg::TBatchExportDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("BatchExportDlg");
    setWindowTitle(LangText(CaptionText));
    setProperty("helpContext", HelpContext);
    // The dialog frees itself once it is closed, so whoever opens it must not delete it as well.
    setAttribute(Qt::WA_DeleteOnClose);
    configList = new QComboBox(this);
    configList->setObjectName("ConfigComboBox");
    startDate = new QDateEdit(this);
    startDate->setDisplayFormat(DisplayDateFormat());
    startDate->setObjectName("StartDatePicker");
    startDate->setCalendarPopup(true);
    endDate = new QDateEdit(this);
    endDate->setDisplayFormat(DisplayDateFormat());
    endDate->setObjectName("EndDatePicker");
    endDate->setCalendarPopup(true);
    fromLastCheck = new QCheckBox(LangText(FromLastText), this);
    fromLastCheck->setObjectName("FromLastCheckBox");
    toEndCheck = new QCheckBox(LangText(ToEndText), this);
    toEndCheck->setObjectName("ToEndCheckBox");
    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName("ButtonBox");
    QPushButton* ok = buttons->addButton(LangText(OkText), QDialogButtonBox::AcceptRole);
    ok->setObjectName("OkButton");
    QPushButton* cancel = buttons->addButton(LangText(CancelText), QDialogButtonBox::RejectRole);
    cancel->setObjectName("CancelButton");

    auto* configLabel = new QLabel(LangText(ConfigurationsText), this);
    configLabel->setObjectName("ConfigLabel");
    auto* startLabel = new QLabel(LangText(StartText), this);
    startLabel->setObjectName("StartLabel");
    auto* endLabel = new QLabel(LangText(EndText), this);
    endLabel->setObjectName("EndLabel");
    auto* layout = new QGridLayout(this);
    layout->addWidget(configLabel, 0, 0, 1, 2);
    layout->addWidget(configList, 1, 0, 1, 2);
    layout->addWidget(startLabel, 2, 0);
    layout->addWidget(endLabel, 2, 1);
    layout->addWidget(startDate, 3, 0);
    layout->addWidget(endDate, 3, 1);
    layout->addWidget(fromLastCheck, 4, 0);
    layout->addWidget(toEndCheck, 4, 1);
    layout->addWidget(buttons, 5, 0, 1, 2);

    // The first range is set before the signals are connected. ShowRange updates the pickers
    // itself, so nothing is missed.
    const TBatchDialogRange defaults = DefaultBatchRange(NowDateTime(), ProgramOptions.Last_N_Days);
    ShowRange(defaults.StartDay, defaults.EndDay, false, false);
    connect(configList, &QComboBox::currentIndexChanged, this, &TBatchExportDlg::ConfigurationSelected);
    connect(fromLastCheck, &QCheckBox::toggled, this, &TBatchExportDlg::UpdateDatePickers);
    connect(toEndCheck, &QCheckBox::toggled, this, &TBatchExportDlg::UpdateDatePickers);
    connect(buttons, &QDialogButtonBox::accepted, this, &TBatchExportDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TBatchExportDlg::reject);
}

// Can be called again for another workspace, as the list is cleared first. When the list stays
// empty, the range already shown remains.
void TBatchExportDlg::LoadConfigurations(const QString& path, int number)
{
    workspacePath = path;
    workspace = number;
    QList<TBatchConfigItem> items;
    QString error;
    // A failed listing is reported but does not end the method: entries that were found in spite
    // of it can still be chosen.
    if (!ListBatchConfigurations(path, number, items, error))
        ShowMessage(error);
    // Clearing the list and adding its first entry both change the current index. Without the
    // block ConfigurationSelected would run for these steps too; this way it runs once, by the
    // direct call below.
    const QSignalBlocker block(configList);
    configList->clear();
    for (const TBatchConfigItem& item : items)
        configList->addItem(item.Text, item.Value);
    if (configList->count() > 0) {
        configList->setCurrentIndex(0);
        ConfigurationSelected(0);
    }
}

void TBatchExportDlg::ConfigurationSelected(int index)
{
    // The combo box reports -1 when it has no current entry.
    if (index < 0)
        return;
    const TBatchConfigItem item{configList->itemText(index), configList->itemData(index, ValueRole).toInt()};
    // RangeForItem gets the range on screen as well as a freshly computed default range, so its
    // result can build on what the user has already set.
    const TBatchDialogRange current{DayOf(startDate->date()), DayOf(endDate->date()), fromLastCheck->isChecked(),
                                    toEndCheck->isChecked()};
    const TBatchDialogRange r =
        RangeForItem(item, current, DefaultBatchRange(NowDateTime(), ProgramOptions.Last_N_Days));
    ShowRange(r.StartDay, r.EndDay, r.FromLastExported, r.ToDatabaseEnd);
}

void TBatchExportDlg::ShowRange(double startDay, double endDay, bool fromLast, bool toEnd)
{
    startDate->setDate(DateOf(startDay));
    endDate->setDate(DateOf(endDay));
    fromLastCheck->setChecked(fromLast);
    toEndCheck->setChecked(toEnd);
    // A check box emits toggled only when its state changes, so the pickers are updated here for
    // the case that both boxes already stood right.
    UpdateDatePickers();
}

// A ticked box makes its date meaningless, as Start or End then returns 0. The disabled picker
// keeps its date, which counts again once the box is cleared.
void TBatchExportDlg::UpdateDatePickers()
{
    startDate->setEnabled(!fromLastCheck->isChecked());
    endDate->setEnabled(!toEndCheck->isChecked());
}

// 0 is a marker and not a day to export from: it asks for the start at the last exported value.
// End uses 0 in the same way for the end of the database.
double TBatchExportDlg::Start() const
{
    return fromLastCheck->isChecked() ? 0 : DayOf(startDate->date());
}

double TBatchExportDlg::End() const
{
    return toEndCheck->isChecked() ? 0 : DayOf(endDate->date());
}

void TBatchExportDlg::accept()
{
    const int index = configList->currentIndex();
    // With nothing to export the dialog stays open.
    if (index < 0)
        return;
    const TBatchConfigItem item{configList->itemText(index), configList->itemData(index, ValueRole).toInt()};
    QWidget* owner = parentWidget();
    if (item.IsExpoIniSection())
        RunExpoIniSectionShown(owner, workspacePath, item.Value, Start(), End());
    else
        StartBatchExportWindowed(item.Text, workspace, Start(), End());
    QDialog::accept();
}

bool StartBatchExportWindowed(const QString& name, int workspace, double start, double end)
{
    TBatchExportPlan plan;
    QString result;
    // The plan is prepared before the progress window exists, so a configuration that cannot run
    // leaves no window behind.
    if (!PrepareBatchExport({name, false, workspace, start, end}, plan, result)) {
        ShowMessage(result);
        return false;
    }
    // Without an owner: only the end of the run frees the window the worker asks.
    auto* progress = new TVSCalculatingForm(nullptr);
    progress->setWindowTitle(LangText(ExportText));
    progress->SetFunctionText(LangText(ExportInProcessText));
    progress->show();
    // QPointer turns null when the window is destroyed, which lets the progress and end callbacks
    // test for it first.
    QPointer<TVSCalculatingForm> window(progress);
    TBatchExportCallbacks callbacks;
    callbacks.CancelRequested = [progress] { return progress->CancelRequested(); };
    callbacks.Progress = [window](const TBatchExportProgress& p) {
        if (!window)
            return;
        window->SetSensor(p.Station, p.Sensor);
        window->SetPeriod(p.Start, p.End);
        // Index counts from 0, so the third of 8 steps gives 3 * 100 / 8 = 37 percent and the last
        // one gives 100. Count must not be 0.
        window->SetProgress(int((p.Index + 1) * 100 / p.Count), p.Start);
        window->SetProgressText(p.CounterText());
        window->SetInfoText(p.Target);
    };
    callbacks.Finished = [window](const TBatchExportOutcome& outcome) {
        if (window)
            window->deleteLater();
        if (!outcome.Failures.isEmpty())
            ShowMessage(outcome.Failures.join(u'\n'));
    };
    // The plan and the callbacks move into the thread object and must not be used here afterwards.
    // The result of Resume tells the caller whether the run started.
    return TBatchExportThread::Create(std::move(plan), std::move(callbacks))->Resume();
}

// The registered handler returns true when the dialog was accepted, and false when it was
// cancelled or the workspace has no folder.
void RegisterBatchExportDlg()
{
    RegisterShellWindow(TShellWindow::BatchExport, [](const TShellWindowRequest& request) {
        // A request with workspace 0 means the current workspace.
        const int workspace = request.Workspace ? request.Workspace : CurrentWorkspace;
        if (WorkspaceFolder(workspace).isEmpty())
            return false;
        auto* dialog = new TBatchExportDlg(DialogOwner());
        KeepAboveStayOnTopWindows(*dialog);
        dialog->LoadConfigurations(WorkspaceFolder(workspace), workspace);
        // exec frees the dialog before it returns, because of WA_DeleteOnClose, so the pointer is
        // dead after this call and just the result may be used.
        return dialog->exec() == QDialog::Accepted;
    });
}
