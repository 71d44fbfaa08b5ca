// The contour window's state: construction, input checks, the grid's computation, status, registration.

#include "evaluation/ui/KonturForm.h"
#include "evaluation/ui/KonturFormParts.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/ui/DayDates.h"
#include "core/ui/ScreenFit.h"
#include "evaluation/contour/ContourWindowRules.h"
#include "graph/draw/NumberFormat.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <cmath>
#include <ctime>

using namespace kontur;

namespace {

// Turns the window's input into a finished grid. CreateGrid checks the edits, reads the samples in
// the window's own thread and hands them to the computation, whose callbacks are queued back as
// TakeRow for a row and GridFinished at the end. The flags computing and gridReady record where
// that path stands, and UpdateCommands must follow a change of either, since it enables the
// buttons from them. Closing or destroying the window first cancels the computation and waits for
// it.
constexpr int HelpContext = 6000;
const char* const InvalidInputText = "Eingabe ist ungültig";

// Becomes null by itself when the window is deleted on closing, so the next request builds a new
// one.
QPointer<TKonturForm> OpenContourForm;
// Kept beyond the registration call because the window is built later, at the first request.
TContourWindowHooks RegisteredHooks;

} // namespace

// BuildControls comes before the steps that use the control pointers, which are null until then.
// AdvanceValueType steps the kind once from 0 and 0, so the window starts with the kind that
// follows these.
TKonturForm::TKonturForm(QWidget* owner, const TContourWindowHooks& hooks)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint), hooks(hooks)
{
    setObjectName("KonturForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("helpContext", HelpContext);
    workspace = CurrentWorkspace;
    // Index 0 and an index past the end of the list leave workspacePath empty.
    if (workspace > 0 && workspace < int(WorkspacePaths.size()))
        workspacePath = WorkspacePaths[std::size_t(workspace)];
    picture = QImage(pictureSize, pictureSize, QImage::Format_RGB32);
    picture.fill(Qt::white);
    BuildControls();
    BuildMenu();
    AddTestPointKey();
    Connect();
    AdvanceValueType();
    UpdateCommands();
    TranslateComponents(this);
    UpdateCaption();
}

// The worker has to end before the members it reports to are destroyed.
TKonturForm::~TKonturForm()
{
    computation.Cancel();
    computation.Wait();
}

void TKonturForm::ApplyLanguage()
{
    TranslateComponents(this);
    setWindowTitle(LangText(CaptionText));
    UpdateValueTypeLabel();
    // The VISOR sheet belongs to the German interface only.
    ShowFormatSheets();
}

void TKonturForm::UpdateCaption()
{
    QString caption = LangText(CaptionText);
    if (!configName.isEmpty())
        caption += QStringLiteral(" - ") + configName;
    setWindowTitle(caption);
}

void TKonturForm::AdvanceValueType()
{
    StepValueKind(valueType, sourceType);
    UpdateValueTypeLabel();
}

void TKonturForm::UpdateValueTypeLabel()
{
    // The text can carry a menu's ampersand, which a button would take as a shortcut mark.
    valueTypeLabel->setText(LangText(ValueKindText(valueType, sourceType)).remove(QLatin1Char('&')));
    // The time counts for kind 0; for the other kinds Instant uses the day alone.
    timePicker->setEnabled(valueType == 0);
}

void TKonturForm::UpdateCommands()
{
    const bool idle = !computing;
    gridButton->setEnabled(idle && (sensorList->count() > 0 || (TestPointCount() > 0)));
    konturButton->setEnabled(idle && gridReady && !levels.Empty());
    redrawButton->setEnabled(idle && gridReady);
    bmpButton->setEnabled(idle && gridReady);
    // The input pages are locked during a computation, so the settings cannot drift away from the
    // grid being built.
    pages->setEnabled(idle);
    fileMenu->setEnabled(idle);
}

void TKonturForm::FocusOnSheet(QWidget* sheet, QWidget* control)
{
    pages->setCurrentWidget(sheet);
    control->setFocus();
}

// An edit that passes has a parse result, which is why CreateGrid may dereference it afterwards.
bool TKonturForm::CheckNumberEdit(QLineEdit* edit)
{
    if (ParseLevelNumber(edit->text()))
        return true;
    ShowMessage(QString::fromUtf8(InvalidInputText));
    return false;
}

// Stops at the first bad edit, so the user gets one message and finds the focus on the edit it
// concerns.
bool TKonturForm::CheckEditsOnSheet(const std::vector<QLineEdit*>& edits, QWidget* sheet)
{
    for (QLineEdit* edit : edits) {
        if (!CheckNumberEdit(edit)) {
            FocusOnSheet(sheet, edit);
            return false;
        }
    }
    return true;
}

// The export path must be a folder and the file name given when the files are written.
bool TKonturForm::CheckExportTarget(bool written)
{
    if (!written)
        return true;
    // An empty path needs its own test, because QDir takes it as the current folder and reports
    // that it exists.
    if (!QDir(exportPathEdit->text()).exists() || exportPathEdit->text().isEmpty()) {
        ShowMessage(LangText(InvalidPathText));
        FocusOnSheet(exportSheet, exportPathEdit);
        return false;
    }
    if (exportFileEdit->text().isEmpty()) {
        ShowMessage(LangText(FileNameMissingText));
        FocusOnSheet(exportSheet, exportFileEdit);
        return false;
    }
    return true;
}

QString TKonturForm::ExportBase() const
{
    return ExportBasePath(exportPathEdit->text(), exportFileEdit->text());
}

double TKonturForm::Instant() const
{
    return valueType == 0 ? PickedDateTime() : DayNumberOfDate(datePicker->date());
}

double TKonturForm::PickedDateTime() const
{
    return DayNumberOfDate(datePicker->date()) + DayFractionOfTime(timePicker->time());
}

// Needs the grid to exist already, as random test points are spread over its range. They are
// seeded with the current second, so a later run gives other points.
TSampleSet TKonturForm::ReadSamplePoints()
{
    if (TestPointCount() > 0) {
        const TCoordinateRange& range = grid->Range();
        return MakeTestPoints(TestPointCount(), range, unsigned(std::time(nullptr)));
    }
    TSampleCallbacks callbacks;
    callbacks.StationCoordinates = MainTreeStationCoordinates(workspace);
    callbacks.Progress = [this](int percent) { SetProgress(percent); };
    // Without an open point file the callback stays unset and the points are just collected.
    if (pointFile)
        callbacks.PointStored = [this](const TSamplePoint& point) { pointFile->Add(point); };
    return CollectSamplePoints(
        SensorEntries(),
        ContourSampleSettings(ConfigFromWindow(), workspacePath, workspace, PickedDateTime()), callbacks);
}

// A failed input check leaves the old picture and grid untouched. Once the checks have passed both
// are replaced, even if the samples then turn out unusable and the result is false.
bool TKonturForm::CreateGrid()
{
    if (computing || !CheckExportTarget(exportValuesBox->isChecked()))
        return false;
    if (!CheckEditsOnSheet({xMinEdit, xMaxEdit, yMinEdit, yMaxEdit, exponentEdit}, gridSheet))
        return false;
    // Cuts the fraction off towards zero: 2.9 gives 2.
    const int exponent = int(std::trunc(*ParseLevelNumber(exponentEdit->text())));
    pictureSize = imageResolutionBar->value();
    picture = QImage(pictureSize, pictureSize, QImage::Format_RGB32);
    picture.fill(Qt::white);
    pictureBox->setFixedSize(pictureSize, pictureSize);
    // Shown at once, also when no grid follows: the last grid's picture is gone.
    pictureBox->update();
    TCoordinateRange range;
    range.XMin = float(*ParseLevelNumber(xMinEdit->text()));
    range.XMax = float(*ParseLevelNumber(xMaxEdit->text()));
    range.YMin = float(*ParseLevelNumber(yMinEdit->text()));
    range.YMax = float(*ParseLevelNumber(yMaxEdit->text()));
    // Built over the typed range before the samples are read, because test points take their range
    // from it. It may be replaced below when the samples' extent is known.
    grid = std::make_unique<TContourGrid>(resolutionBar->value(), range);
    gridReady = false;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetStatus(1, LangText(ReadValuesText));
    // Test points are not written to the point file.
    if (exportValuesBox->isChecked() && TestPointCount() == 0)
        pointFile = std::make_unique<TPointFileWriter>(ExportBase() + QStringLiteral(".dat"));
    const TSampleSet samples = ReadSamplePoints();
    sampleRange = samples.Range;
    pointCount = int(samples.Points.size());
    QApplication::restoreOverrideCursor();
    // A write error is reported but does not stop the grid, which is computed from the samples in
    // memory.
    if (pointFile && !pointFile->Close())
        ShowMessage(LangText1(WriteErrorText, ExportBase() + QStringLiteral(".dat")));
    pointFile.reset();
    // No samples, or samples that all share one value, give nothing to trace levels through, so no
    // computation starts.
    if (samples.Points.empty()) {
        ShowMessage(LangText(NoSamplePointText));
    } else if (samples.Range.Range() == 0) {
        ShowMessage(LangText(SameValuesText));
    } else {
        // Stations in real coordinates lie far outside the starting range: the map spans them.
        const std::optional<TCoordinateRange> extent = SampleExtent(samples.Points);
        if (!rangeChosen && TestPointCount() == 0 && extent) {
            ShowRange(extent->XMin, extent->XMax, extent->YMin, extent->YMax);
            // Uses the extent itself, not the edits' text, which is rounded for display.
            grid = std::make_unique<TContourGrid>(resolutionBar->value(), *extent);
        } else if (!AnyPointInRange(samples.Points, range)) {
            // Only a warning: the computation still starts over the given range.
            ShowMessage(LangText(OutsideRangeText));
        }
        StartGridComputation(samples, exponent);
        return true;
    }
    SetProgress(0);
    SetStatus(0, {}); // the last grid's value range went with its picture
    SetStatus(1, {});
    UpdateCommands();
    return false;
}

void TKonturForm::StartGridComputation(const TSampleSet& samples, int exponent)
{
    SetProgress(0);
    SetStatus(1, LangText(CreateGridText));
    SetStatus(0, FormatFloatPattern(sampleRange.Minimum, QStringLiteral("0.###")) + QStringLiteral(" - ") +
                     FormatFloatPattern(sampleRange.Maximum, QStringLiteral("0.###")));
    // Set before the start, so the commands are already locked when the first row arrives.
    computing = true;
    computedRows = 0;
    UpdateCommands();
    // The callbacks hold a guarded pointer instead of this, as they can outlive the window.
    QPointer<TKonturForm> self(this);
    computation.Start(
        grid->Shape(), samples.Points, exponent,
        [self](int r, std::vector<float> values) {
            // The queued call moves the row into the window's thread, where the grid and picture
            // may be changed. Calls still waiting are dropped by Qt when the window is destroyed.
            QMetaObject::invokeMethod(
                self, [self, r, values = std::move(values)] { self->TakeRow(r, values); },
                Qt::QueuedConnection);
        },
        [self](bool cancelled) {
            // Queued to the same object as the rows, so it runs after the rows posted before it.
            QMetaObject::invokeMethod(
                self, [self, cancelled] { self->GridFinished(cancelled); }, Qt::QueuedConnection);
        });
}

void TKonturForm::TakeRow(int r, const std::vector<float>& values)
{
    if (!grid)
        return;
    grid->SetRow(r, values);
    PaintRowCells(r);
    computedRows = r;
    // Row 50 of a grid of size 200 shows 25 percent.
    SetProgress(r * 100 / grid->Size());
    // The rows between appear with the next repaint, and GridFinished repaints for the last ones.
    if (r % 10 == 0)
        pictureBox->update();
}

void TKonturForm::GridFinished(bool cancelled)
{
    // The report can arrive while the worker is still ending; waiting here lets it finish before
    // another grid can be started.
    computation.Wait();
    computing = false;
    // A cancelled grid has missing rows, so it must not be contoured or saved.
    gridReady = !cancelled;
    SetProgress(0);
    SetStatus(1, {});
    pictureBox->update();
    UpdateCommands();
}

TContourExportOptions TKonturForm::ExportOptions() const
{
    TContourExportOptions o;
    o.Format = contourFormatBox->currentIndex();
    o.Folder = exportPathEdit->text();
    o.FileName = exportFileEdit->text();
    o.Label = labelBox->isChecked();
    o.Multicolour = colourBox->isChecked();
    // Zero stands for no grid yet.
    o.XRange = grid ? grid->Range().XRange() : 0;
    o.VisorLayer = visorLayerBar->value();
    o.VisorLineWidth = visorWidthBar->value();
    o.VisorColour = visorColour;
    o.VisorScaledText = visorScaledBox->isChecked();
    // Text that is no number counts as size 1.
    o.VisorScaledSize = float(ParseLevelNumber(visorScaledEdit->text()).value_or(1));
    o.VisorFixedSize = visorFixedEdit->text();
    o.KmlLineWidth = kmlWidthBar->value();
    o.KmlColour = kmlColour;
    o.KmlLegend = kmlLegendBox->isChecked();
    return o;
}

void TKonturForm::ShowTestPointBar(bool show)
{
    testPointsShown = show;
    countBar->setVisible(show);
    countLabel->setVisible(show);
}

// A hidden bar counts as 0 whatever its position, so a result above 0 doubles as the sign of the
// test mode.
int TKonturForm::TestPointCount() const
{
    return testPointsShown ? countBar->value() : 0;
}

// Panel 0 holds the samples' value range, panel 1 the current activity; other indexes are out of
// bounds.
void TKonturForm::SetStatus(int panel, const QString& text)
{
    statusPanels[panel]->setText(text);
}

// Just stores the value; the panel draws it at its next paint event.
void TKonturForm::SetProgress(int percent)
{
    progress = percent;
    progressPanel->update();
}

void TKonturForm::SetConfigName(const QString& name)
{
    configName = name;
    UpdateCaption();
}

// Asks only when there is a named, changed setup with sensors and levels to store. The answer is
// always true, so neither a refusal nor a failed save keeps the window open.
bool TKonturForm::MayCloseWindow()
{
    if (modified && !configName.isEmpty() && sensorList->count() > 0 && !levels.Empty() &&
        AskQuestion(LangText(NotSavedText) + QLatin1Char('\n') + LangText(SaveNowText)))
        SaveConfiguration();
    return true;
}

void TKonturForm::closeEvent(QCloseEvent* event)
{
    // Stopped before any question, so no rows are computed while the user decides.
    computation.Cancel();
    computation.Wait();
    if (!ClosingAgreed(this))
        MayCloseWindow();
    event->accept();
}

void RegisterContourWindow(const TContourWindowHooks& hooks)
{
    RegisteredHooks = hooks;
    RegisterShellWindow(TShellWindow::Isolines, [](const TShellWindowRequest&) {
        // An open window is left as it is; a closed one has deleted itself and is built anew.
        if (!OpenContourForm) {
            OpenContourForm = new TKonturForm(DialogOwner(), RegisteredHooks);
            PlaceOverOwner(*OpenContourForm, OpenContourForm->parentWidget());
            OpenContourForm->show();
        }
        return true;
    });
}
