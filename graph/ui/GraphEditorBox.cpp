/*
 * Runs the editing of one sensor's series in the graph window on a buffer copy. Enter creates the
 * buffer and copies the days shown into it, at once or through a copy job, and both ways end in
 * EditorCopyOK. The operations change the buffer and report through Finish, which keeps the
 * modified flag that Apply, Cancel and Close look at. Curve tool, paste and digitizer are sub
 * modes that exclude each other: OK and Cancel first end a running one, and only without one do
 * they store or drop the edit. Leave ends the edit.
 */
#include "graph/ui/GraphEditorBox.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramState.h"
#include "core/base/TextHelpers.h"
#include "core/db/WorkspaceRows.h"
#include "core/series/TmpSensorData.h"
#include "core/ui/EnterMovesFocus.h"
#include "core/ui/FormTranslation.h"
#include "graph/draw/NumberFormat.h"
#include "graph/editor/EditApplyService.h"
#include "graph/editor/EditBuffer.h"
#include "graph/editor/EditCopyJob.h"
#include "graph/editor/ValueClipboard.h"
#include "graph/ui/CurveToolControl.h"
#include "graph/ui/EditCopyProgressForm.h"
#include "graph/ui/PasteControl.h"
#include "graph/ui/EditorDialogs.h"
#include "graph/ui/GraphForm.h"
#include "platform/table/Table.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

// Text numbers used more than once: the factor and offset captions serve both the Ax + B dialog
// and the insert box.
constexpr int TextFactor = 299;
constexpr int TextOffset = 300;
constexpr int TextNoFloat = 417;

// Reads a typed number with either decimal separator; the series keep singles, so a number beyond
// a single's range does not read.
bool ReadNumber(const QString& text, double& value)
{
    double read = 0;
    // On failure value keeps what it held, so callers can preset it and go on using the preset.
    if (!TryStrToFloatLocal(text, read) || !InSingleRange(read))
        return false;
    value = read;
    return true;
}

// "Ax + B": factor and offset, 1 and 0 at first; a text that is no number keeps the dialog open.
bool AskAxbDialog(QWidget* parent, float& a, float& b)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("AxbForm"));
    dialog.setWindowTitle(QStringLiteral("Ax + B"));
    auto* layout = new QFormLayout(&dialog);
    // The range check of ReadNumber still applies to the 12 characters allowed here: "1e39" fits
    // the field but is beyond a single and does not read.
    auto* aEdit = new QLineEdit(QStringLiteral("1"), &dialog);
    aEdit->setObjectName(QStringLiteral("AEdit"));
    aEdit->setMaxLength(12);
    auto* bEdit = new QLineEdit(QStringLiteral("0"), &dialog);
    bEdit->setObjectName(QStringLiteral("BEdit"));
    bEdit->setMaxLength(12);
    aEdit->selectAll(); // a typed factor replaces the 1
    layout->addRow(LangText(TextFactor), aEdit);
    layout->addRow(LangText(TextOffset), bEdit);
    QDialogButtonBox* buttons = AddOkCancelButtons(&dialog);
    layout->addRow(buttons);
    double av = 1, bv = 0;
    // A text that is no number is told and keeps the focus, at its Enter as at OK.
    auto read = [&](QLineEdit* edit) {
        // The edit itself decides which number is written: the factor goes to av, the other edit
        // to bv.
        if (ReadNumber(edit->text(), edit == aEdit ? av : bv))
            return true;
        ShowMessage(LangText(TextNoFloat));
        edit->setFocus();
        return false;
    };
    // factor, Enter, offset, Enter, then OK; the edits move the focus themselves once read
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    MoveFocusOnEnterIn(&dialog, {aEdit, bEdit, ok});
    QObject::connect(aEdit, &QLineEdit::returnPressed, &dialog, [&] {
        if (read(aEdit))
            bEdit->setFocus();
    });
    QObject::connect(bEdit, &QLineEdit::returnPressed, &dialog, [&] {
        if (read(bEdit))
            ok->setFocus();
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // The && stops at the first bad text, so with two bad texts the user gets one message, and
        // the focus stays on the factor.
        if (read(aEdit) && read(bEdit))
            dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The caller's a and b are written only after OK. The narrowing cannot overflow, as ReadNumber
    // took only numbers within a single's range.
    a = float(av);
    b = float(bv);
    return true;
}

// The object name is more than a label: BuildControls finds the buttons again by it, for the list
// of controls to switch and for the caption tags.
QPushButton* AddButton(QWidget* box, QGridLayout* grid, const char* name, const QString& caption, int row, int col)
{
    auto* button = new QPushButton(caption, box);
    button->setObjectName(QString::fromLatin1(name));
    grid->addWidget(button, row, col);
    return button;
}

} // namespace

TGraphEditorBox::TGraphEditorBox(TGraphForm& form, QWidget* parent) : QGroupBox(parent), form(form)
{
    setObjectName(QStringLiteral("EditorGroupBox"));
    // answer is both the preset and the result. It is overwritten on Cancel too, as getText then
    // returns an empty string, so callers must look at the returned bool first.
    AskValue = [this](const QString& caption, const QString& prompt, QString& answer) {
        bool ok = false;
        answer = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, answer, &ok);
        return ok;
    };
    AskAxb = [this](float& a, float& b) { return AskAxbDialog(this, a, b); };
    AskTimeAndValue = [this](double& t, double& value) {
        return AskTimeAndValueDialog(window()->mapToGlobal(QPoint(100, 100)), LangText(227), true, t,
                                     QStringLiteral("0"), value);
    };
    // The three results are written only on OK; after Cancel they hold what the caller put there.
    AskFlags = [this](TFlagAction& setKind, TFlagAction& codeKind, int& code) {
        TFlagEditForm dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        setKind = dialog.SetKind();
        codeKind = dialog.CodeKind();
        code = dialog.Code();
        return true;
    };
    curveTool = std::make_unique<TCurveToolControl>(form);
    paste = std::make_unique<TPasteControl>(form);
    BuildControls();
    hide();
}

// Defaulted here, where the included headers complete the types of the tool, the paste control and
// the copy job, which unique_ptr needs to delete them.
TGraphEditorBox::~TGraphEditorBox() = default;

// Builds the groups from left to right. The findChild lookups have to follow the creation of the
// widgets they name, as a name not yet given yields null, which would then be put into
// operationControls or passed to SetTag.
void TGraphEditorBox::BuildControls()
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    auto* single = new QGroupBox(LangText(9661), this);
    single->setObjectName(QStringLiteral("SingleValueGroupBox"));
    auto* singleGrid = new QGridLayout(single);
    connect(AddButton(single, singleGrid, "EinzelwertButton", LangText(9663), 0, 0), &QPushButton::clicked, this,
            &TGraphEditorBox::EditSingleValueAtRuler);
    connect(AddButton(single, singleGrid, "LochButton", LangText(9664), 1, 0), &QPushButton::clicked, this,
            &TGraphEditorBox::ReplaceOutlierAtRuler);
    // Kept in a member and left out of operationControls, because deleting also depends on the
    // series being aperiodic; EnableEditControls sets it separately.
    deleteValueButton = AddButton(single, singleGrid, "EditDeleteEWButton", LangText(37), 2, 0);
    connect(deleteValueButton, &QPushButton::clicked, this, &TGraphEditorBox::DeleteValueAtRuler);
    row->addWidget(single);

    auto* range = new QGroupBox(LangText(9662), this);
    range->setObjectName(QStringLiteral("RangeGroupBox"));
    auto* rangeGrid = new QGridLayout(range);
    deleteRangeButton = AddButton(range, rangeGrid, "EditDeleteBereichButton", LangText(37), 0, 0);
    connect(deleteRangeButton, &QPushButton::clicked, this, &TGraphEditorBox::DeleteRangeBetweenRulers);
    connect(AddButton(range, rangeGrid, "LochGebietButton", LangText(9665), 1, 0), &QPushButton::clicked, this,
            &TGraphEditorBox::FillHolesBetweenRulers);
    connect(AddButton(range, rangeGrid, "AxbButton", QStringLiteral("Ax + B"), 2, 0), &QPushButton::clicked, this,
            &TGraphEditorBox::ApplyAxbBetweenRulers);
    connect(AddButton(range, rangeGrid, "ThresholdButton", LangText(9666), 0, 1), &QPushButton::clicked, this,
            &TGraphEditorBox::ApplyThresholdBetweenRulers);
    thresholdEdit = new QLineEdit(range);
    thresholdEdit->setObjectName(QStringLiteral("ThresholdEdit"));
    rangeGrid->addWidget(thresholdEdit, 1, 1);
    // Makes one of the two arrows that share a grid cell. A click on an arrow asks for the
    // opposite limit, so clicking the upper one calls SetUpperLimit(false), which hides it and
    // shows the other.
    auto limitImage = [&](const char* name, const QString& arrow, int tip, bool upper) {
        auto* image = new QToolButton(range);
        image->setObjectName(QString::fromLatin1(name));
        image->setText(arrow);
        SetToolTipTag(image, tip);
        image->setAutoRaise(true);
        connect(image, &QToolButton::clicked, this, [this, upper] { SetUpperLimit(!upper); });
        rangeGrid->addWidget(image, 1, 2);
        return image;
    };
    upperLimitImage = limitImage("UpperLimitImage", QStringLiteral("\u25B2"), 9667, true);
    lowerLimitImage = limitImage("LowerLimitImage", QStringLiteral("\u25BC"), 9668, false);
    lowerLimitImage->hide();
    QPushButton* filterButton = AddButton(range, rangeGrid, "EditFilterButton", LangText(524), 2, 1);
    connect(filterButton, &QPushButton::clicked, this, &TGraphEditorBox::FilterBetweenRulers);
    // The right mouse button opens the filter's settings, while a plain click filters with the
    // current ones.
    filterButton->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(filterButton, &QWidget::customContextMenuRequested, this, &TGraphEditorBox::EditFilterSettings);
    row->addWidget(range);

    auto* curves = new QGroupBox(this);
    curves->setObjectName(QStringLiteral("CurveGroupBox"));
    auto* curveColumn = new QVBoxLayout(curves);
    const struct {
        const char* Name;
        QString Caption;
        TCurveKind Kind;
    } curveButtons[] = {{"PolygonButton", LangText(209), ckPolygon},
                        {"SplineButton", QStringLiteral("Spline"), ckSpline},
                        {"GleitendButton", LangText(38), ckSlidingCorrection}};
    for (const auto& item : curveButtons) {
        auto* button = new QPushButton(item.Caption, curves);
        button->setObjectName(QString::fromLatin1(item.Name));
        // kind is captured by value, since the table and its loop variable are gone when the
        // button is clicked.
        connect(button, &QPushButton::clicked, this, [this, kind = item.Kind] { StartCurveTool(kind); });
        curveColumn->addWidget(button);
        operationControls.push_back(button);
    }
    row->addWidget(curves);
    // These are switched off together while a sub mode runs. The two delete buttons and the insert
    // box are missing on purpose of their own rules: the former need an aperiodic series, the
    // latter a running paste.
    for (const char* name : {"EinzelwertButton", "LochButton", "LochGebietButton", "AxbButton", "ThresholdButton",
                             "ThresholdEdit", "EditFilterButton"})
        operationControls.push_back(findChild<QWidget*>(QString::fromLatin1(name)));

    BuildInsertBox(row);

    auto* endColumn = new QVBoxLayout;
    auto* ok = okButton = new QPushButton(LangText(9660), this);
    ok->setObjectName(QStringLiteral("EditOKButton"));
    connect(ok, &QPushButton::clicked, this, &TGraphEditorBox::Apply);
    auto* cancel = new QPushButton(LangText(47), this);
    cancel->setObjectName(QStringLiteral("EditCancelButton"));
    connect(cancel, &QPushButton::clicked, this, &TGraphEditorBox::Cancel);
    endColumn->addWidget(ok);
    endColumn->addWidget(cancel);
    endColumn->addStretch();
    row->addLayout(endColumn);
    // The text numbers of the captions, for a language switch of the window.
    const std::pair<const char*, int> tags[] = {
        {"SingleValueGroupBox", 9661}, {"EinzelwertButton", 9663}, {"LochButton", 9664},
        {"EditDeleteEWButton", 37},    {"RangeGroupBox", 9662},    {"EditDeleteBereichButton", 37},
        {"LochGebietButton", 9665},    {"ThresholdButton", 9666},  {"EditFilterButton", 524},
        {"PolygonButton", 209},        {"GleitendButton", 38},     {"EditOKButton", 9660},
        {"EditCancelButton", 47},      {"CutFaktorLabel", TextFactor}, {"CutOffsetLabel", TextOffset}};
    // Runs after BuildInsertBox, whose two labels are in the table. The "Ax + B" and "Spline"
    // buttons have fixed captions and so no entry.
    for (const auto& [name, textId] : tags)
        SetTag(findChild<QWidget*>(QString::fromLatin1(name)), textId);
}

void TGraphEditorBox::BuildInsertBox(QLayout* row)
{
    auto* box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("InsertGroupBox"));
    auto* grid = new QFormLayout(box);
    // Makes a labelled number field of the insert box. The starting text is given to the
    // constructor, before the signal is connected, so the handler, which reads both edits, does
    // not run while cutOffsetEdit is still unset.
    auto edit = [&](const char* name, const char* label, int caption, const QString& text) {
        auto* field = new QLineEdit(text, box);
        field->setObjectName(QString::fromLatin1(name));
        field->setMaxLength(12);
        auto* title = new QLabel(LangText(caption), box);
        title->setObjectName(QString::fromLatin1(label));
        grid->addRow(title, field);
        // A change in either field passes both texts on, so the paste gets factor and offset as a
        // pair.
        connect(field, &QLineEdit::textChanged, this,
                [this] { paste->SetScaling(cutFactorEdit->text(), cutOffsetEdit->text()); });
        return field;
    };
    cutFactorEdit = edit("CutFaktorEdit", "CutFaktorLabel", TextFactor, QStringLiteral("1"));
    cutOffsetEdit = edit("CutOffsetEdit", "CutOffsetLabel", TextOffset, QStringLiteral("0"));
    // Open for typing only between StartPaste and EndSubMode.
    box->setEnabled(false);
    insertBox = box;
    row->addWidget(box);
}

// Goes by the slot stored in Enter and not by the window's active sensor, so the edit stays with
// its series when another sensor becomes active.
TGraphSensor& TGraphEditorBox::Edited() const
{
    return form.Sensor(editedSlot);
}

// May be called only during an edit: the buffer is set in EditorCopyOK and given up in Leave, and
// it is dereferenced unchecked.
TSensorData& TGraphEditorBox::Buffer()
{
    return *buffer;
}

void TGraphEditorBox::Enter()
{
    // A copy still under way counts as an edit here, so a second Enter cannot start another job
    // beside it.
    if (Active() || Copying())
        return;
    if (!MayEditData()) {
        ShowMessage(LangText(629));
        return;
    }
    editedSlot = form.ActiveSensor();
    TGraphSensor& g = Edited();
    const TEditRange range = EditRangeOf(form.View().StartTime, form.View().EndTime);
    std::unique_ptr<TTmpSensorData> fresh = NewBuffer(g);
    if (!fresh)
        return;
    // The range is in days. A range of exactly 1 is copied right here under the wait cursor, while
    // one of 3 goes to the copy job with its progress window.
    if (range.End - range.Start > 1) {
        StartCopyJob(g, std::move(fresh), range);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TEditCopyResult copy;
    try {
        copy = CopyIntoEditBuffer(*g.Data, *fresh, range);
    } catch (const std::exception& error) {
        // An exception becomes an error text in the result, so the cursor is restored in each case
        // and EditorCopyOK shows the error as it does for the copy job.
        copy.Error = QString::fromLocal8Bit(error.what());
    }
    QApplication::restoreOverrideCursor();
    EditorCopyOK(std::move(fresh), range, copy);
}

// Creates the buffer for the sensor, or shows why it could not and returns null; the caller then
// has nothing more to tell.
std::unique_ptr<TTmpSensorData> TGraphEditorBox::NewBuffer(const TGraphSensor& g)
{
    std::array<TChainReference, ChainReferenceCount> references{};
    // Entry 0 of RefRecords is skipped, so reference i of the buffer is record i + 1 of the
    // series. The array has to have room for the rest of the records.
    std::copy(g.Data->RefRecords.begin() + 1, g.Data->RefRecords.end(), references.begin());
    try {
        return std::make_unique<TTmpSensorData>(g.StationDir, g.Settings.SensorNr.trimmed(), g.IntervalTenths(),
                                                references, g.Workspace);
    } catch (const EDatabaseError& error) {
        // A locked table has a text of its own; other database errors show the general text with
        // the error's message below it.
        ShowMessage(error.Kind() == EDatabaseError::TKind::Locked
                        ? LangText(163)
                        : LangText(162) + QLatin1Char('\n') + error.Message());
    } catch (const std::exception& error) {
        ShowMessage(LangText(162) + QLatin1Char('\n') + QString::fromLocal8Bit(error.what()));
    }
    return nullptr;
}

void TGraphEditorBox::StartCopyJob(const TGraphSensor& g, std::unique_ptr<TTmpSensorData> fresh,
                                   const TEditRange& range)
{
    std::unique_ptr<TBinSensorData> cursor;
    try {
        cursor = OpenSecondCursor(g); // the window goes on painting from its own
    } catch (const std::exception& error) {
        ShowMessage(LangText(162) + QLatin1Char('\n') + QString::fromLocal8Bit(error.what()));
        return;
    }
    // The job takes over both the cursor and the buffer; the buffer comes back through TakeBuffer
    // in CopyJobFinished.
    copyJob = std::make_unique<TEditCopyJob>(std::move(cursor), std::move(fresh), range);
    copyProgress = new TEditCopyProgressForm(&form, CurveNumbers(g), range.Start, range.End);
    // The raw pointer stays good as long as the form can use it, because EndCopyJob removes job
    // and form together.
    copyProgress->OnCancel = [job = copyJob.get()] { job->Cancel(); };
    copyProgress->show();
    copyJob->Start([this](int percent, double day) {
                       if (copyProgress)
                           copyProgress->SetProgress(percent, day);
                   },
                   [this](const TEditCopyResult& copy) { CopyJobFinished(copy); });
}

void TGraphEditorBox::CopyJobFinished(const TEditCopyResult& copy)
{
    // Escape counts even when it came after the worker's last day.
    const bool cancelled = copyJob->CancelRequested();
    // Buffer and range are taken out before EndCopyJob destroys the job. After a cancel the buffer
    // is simply dropped at the end of this method and no edit begins.
    std::unique_ptr<TTmpSensorData> fresh = copyJob->TakeBuffer();
    const TEditRange range = copyJob->Range();
    EndCopyJob();
    if (!cancelled)
        EditorCopyOK(std::move(fresh), range, copy);
}

// Close calls this too when no copy is under way; the reset then does nothing.
void TGraphEditorBox::EndCopyJob()
{
    copyJob.reset();
    delete copyProgress;
}

// The common end of both ways of copying. With an error no edit begins; otherwise the buffer
// becomes the one being edited, and its limits are stored for the later checks and for marking the
// dependent series.
void TGraphEditorBox::EditorCopyOK(std::unique_ptr<TTmpSensorData> fresh, const TEditRange& range,
                                   const TEditCopyResult& copy)
{
    if (!copy.Error.isEmpty()) {
        ShowMessage(LangText(162) + QLatin1Char('\n') + copy.Error);
        return; // the buffer goes with fresh
    }
    // Has to come before EnableEditControls, which asks Active() to decide about the delete
    // buttons.
    buffer = std::move(fresh);
    editStart = range.Start;
    editEnd = range.End;
    modified = copy.DuplicatesFound; // a copy without its duplicates rewrites the days on apply
    valuesDeleted = false;
    // The threshold starts at the top of the sensor's value axis, written with the sensor's
    // decimals.
    thresholdEdit->setText(FormatFloatPattern(Edited().Params.YMax, DecimalsPattern(Edited().Params.Decimals)));
    EnableEditControls(true);
    form.ShowEditor(true);
    form.KeepRulersInRange(editStart, editEnd);
}

// OK means one of four things, tried in this order: take over the digitized trace, insert the
// paste, write the curve, or store the edit. The first three change only the buffer and stay in
// the editor; the last one writes to the sensor and leaves.
void TGraphEditorBox::Apply()
{
    if (!Active())
        return;
    if (digitizer)
        return ApplyDigitized();
    TGraphSensor& g = Edited();
    if (paste->Active()) {
        // Must run before EndSubMode: that sets the fields back to 1 and 0, and their change
        // signal would pass this on as the new scaling before the values are inserted.
        const bool pasted = paste->Apply(*buffer, form.RulerTime(form.ActiveRuler()), editEnd, g.IntervalTenths());
        EndSubMode();
        Finish(emNone, pasted);
        return;
    }
    if (curveTool->Running()) {
        // The step is a part of a day: an interval of a quarter of TenthsPerDay gives 0.25. An
        // aperiodic series has no fixed interval and passes 0.
        const double step = g.IsPeriodic() ? RoundToMilliseconds(g.IntervalTenths() / double(TenthsPerDay)) : 0;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool written = curveTool->Apply(*buffer, step);
        QApplication::restoreOverrideCursor();
        EndSubMode();
        Finish(emNone, written);
        return;
    }
    const TEditedSensor edited{g.Workspace, g.StationDir, g.Settings.StationNr.trimmed(), g.Settings.SensorNr.trimmed()};
    IEditApplyService* steps = EditApplyService::Get();
    // Without a change nothing is stored or mirrored and no series is marked or reloaded; the edit
    // just ends.
    if (modified) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Read while the store still holds the old days; kept for the central database as the
        // store commits the new ones and handed over once it holds them, so the central database
        // never gets values the store lacks and loses none the store has.
        const bool mirrored = steps && steps->MirrorsSensor(edited);
        const TMirrorChanges changes = mirrored ? EditMirrorChanges(*g.Data, *buffer, valuesDeleted) : TMirrorChanges{};
        TDayWriterSettings save;
        // save goes to the mirror first and then to SaveToSensor, so settings made there take
        // effect in the saving. The order must stay so.
        std::unique_ptr<IEditMirror> mirror = mirrored ? steps->MirrorEditedValues(edited, changes, save) : nullptr;
        try {
            buffer->SaveToSensor(g.StationDir, g.Settings.SensorNr.trimmed(), false, false, false, save);
            if (mirror)
                mirror->StoreDone();
        } catch (const std::exception& error) {
            // The mirror is dropped without StoreDone, since the store did not take the days. The
            // return skips Leave: buffer and modified flag remain, and the user can press OK again
            // or cancel.
            mirror.reset();
            QApplication::restoreOverrideCursor();
            ShowMessage(QString::fromLocal8Bit(error.what()));
            return;
        }
        mirror.reset();
        QApplication::restoreOverrideCursor();
        // Done only after a successful save, and for the whole range copied, not just for the
        // values changed.
        MarkVirtualSensorsInvalid(WorkspaceFolder(g.Workspace), CurveNumbers(g), editStart, editEnd);
        // Has to precede Leave, after which the window paints the stored series again, and the
        // station table below, which is written from g.Data.
        g.Reload();
    }
    Leave();
    // Runs after an edit without changes too, as it depends only on the service and on where the
    // edited range ends.
    if (steps && EditReachesStationTable(editEnd, NowDateTime()))
        steps->WriteStationValueTable(edited, *g.Data);
}

// Works in two stages: with a sub mode running it ends just that one and keeps the edit and its
// earlier changes; without one it ends the edit.
void TGraphEditorBox::Cancel()
{
    if (!Active())
        return;
    if (digitizer)
        return EndDigitizing();
    if (paste->Active() || curveTool->Running()) {
        // Both are called although only one of them can be running, so it need not be found out
        // which.
        paste->End();
        curveTool->Discard();
        EndSubMode();
        return;
    }
    // Answering no, which is the default, keeps the edit open. An unchanged buffer is dropped
    // without a question.
    if (modified && !AskUser({.Text = LangText(165), .Buttons = TQuestionButtons::OkCancel, .NoByDefault = true}))
        return;
    Leave();
}

// Returns false only when the user chooses to keep the changes. With askFirst false they are
// dropped without a question.
bool TGraphEditorBox::Close(bool askFirst)
{
    // Comes before the Active() check, because during the copy there is a job but no edit yet.
    EndCopyJob();
    if (!Active())
        return true;
    if (askFirst && modified && !AskUser({.Text = LangText(165), .Buttons = TQuestionButtons::OkCancel, .NoByDefault = true}))
        return false;
    Leave();
    return true;
}

QString TGraphEditorBox::Caption() const
{
    if (digitizer)
        return LangText(749);
    // Text 62 is also usable as a menu caption, so its "&" mark is taken out: "&Edit" would show
    // as "Edit".
    return curveTool->Running() ? curveTool->Caption() : QString(LangText(62)).remove(QLatin1Char('&'));
}

void TGraphEditorBox::StartCurveTool(TCurveKind kind)
{
    if (!Active() || SubModeRunning())
        return;
    if (!curveTool->Start(kind, *buffer))
        return;
    EnableEditControls(false);
    form.ShowEditor(true);
}

void TGraphEditorBox::AdjustToObservations(const std::vector<TCurvePoint>& observations)
{
    if (!Active() || SubModeRunning())
        return;
    if (!curveTool->StartAtObservations(observations))
        return;
    EnableEditControls(false);
    // No OK is awaited. Apply takes its curve branch only while curveTool->Running() is true, so
    // StartAtObservations must leave the tool running; otherwise Apply would store the edit and
    // leave.
    Apply();
}

// Brings the controls back to plain editing. The two setText calls also reset the paste's scaling
// through the change signal, so the next paste starts with 1 and 0.
void TGraphEditorBox::EndSubMode()
{
    cutFactorEdit->setText(QStringLiteral("1"));
    cutOffsetEdit->setText(QStringLiteral("0"));
    insertBox->setEnabled(false);
    EnableEditControls(true);
    form.ShowEditor(true);
}

bool TGraphEditorBox::SubModeRunning() const
{
    return curveTool->Running() || paste->Active() || digitizer;
}

void TGraphEditorBox::StartDigitizing()
{
    IGraphDigitizeService* service = GraphDigitizeService::Get();
    if (!Active() || SubModeRunning() || !service)
        return;
    // The context is a snapshot: period, rulers and value range are those at the start and do not
    // follow later changes of the window.
    TGraphDigitizeContext context;
    context.GraphWindow = &form;
    context.StartTime = form.View().StartTime;
    context.EndTime = form.View().EndTime;
    context.RulerLeft = Rulers().Left;
    context.RulerRight = Rulers().Right;
    context.YMin = form.View().YMin;
    context.YMax = form.View().YMax;
    const QString pattern = DecimalsPattern(Edited().Params.Decimals);
    // pattern is captured by value, as the function is called after this method has returned.
    context.FormatValue = [pattern](double value) { return FormatFloatPattern(value, pattern); };
    context.TraceChanged = [this] {
        // digitizer is still null if the trace is reported while Open runs, hence the first test.
        // OK needs two points, the same limit that ApplyDigitized checks.
        okButton->setEnabled(digitizer && digitizer->Trace().size() > 1);
        form.UpdateOverlays();
    };
    context.Closed = [this] { EndDigitizing(); };
    digitizer = service->Open(context);
    // Nothing has been switched yet, so plain editing simply goes on.
    if (!digitizer)
        return;
    EnableEditControls(false);
    // EnableEditControls does not touch the OK button. It stays off until the trace has two
    // points, and EndDigitizing or Leave turns it on again.
    okButton->setEnabled(false);
    form.ShowEditor(true);
}

// The result tells whether digitizing is running, not whether there was a point to delete.
bool TGraphEditorBox::DeleteDigitizedPoint()
{
    if (!digitizer)
        return false;
    digitizer->DeleteLastPoint(); // the window reports the changed trace
    return true;
}

void TGraphEditorBox::ApplyDigitized()
{
    // Less than a line would replace the range with one value, or with zeros.
    if (digitizer->Trace().size() < 2)
        return;
    const TGraphSensor& g = Edited();
    // A periodic series is filled at its own interval without a question; only an aperiodic one
    // leaves a choice.
    TDigitizeFill fill{cfmPeriodic, RoundToMilliseconds(g.IntervalTenths() / double(TenthsPerDay))};
    if (!g.IsPeriodic()) {
        // The buffer is changed only once the user chose where the trace goes.
        const TKeptDigitizeFill kept = ReadDigitizeFill();
        // The kept mode may be absent or one this dialog does not offer; both fall back to the
        // existing values.
        auto mode = TCurveFillMode(kept.Mode.value_or(cfmExistingValues));
        if (mode != cfmPeriodic && mode != cfmControlPoints)
            mode = cfmExistingValues;
        // Without a kept period above 0 the dialog starts at 15 minutes, that is 15 / 1440 = about
        // 0.0104 day.
        double period = kept.PeriodDays > 0 ? kept.PeriodDays : 15.0 / 1440;
        // Cancel here returns to the digitizer with the trace untouched.
        if (!AskCurveFillMode(this, mode, period, true))
            return;
        fill = {mode, period};
        WriteDigitizeFill(fill);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    StoreDigitizedTrace(*digitizer, *buffer, g.Data.get(), fill);
    QApplication::restoreOverrideCursor();
    modified = true;
    EndDigitizing();
}

void TGraphEditorBox::EndDigitizing()
{
    // Gone before EndSubMode calls the window, so that Caption and SubModeRunning no longer count
    // digitizing as running.
    digitizer.reset();
    okButton->setEnabled(true);
    EndSubMode();
}

void TGraphEditorBox::CopyBetweenRulers()
{
    if (!Active() || SubModeRunning())
        return;
    // The static's initializer runs once in the process, so the clean-up is registered a single
    // time however often values are copied. The comma expression only serves to give it a value.
    static const bool removedAtEnd = (qAddPostRoutine(ClearValueClipboard), true); // the "_cut" table
    Q_UNUSED(removedAtEnd);
    const TGraphSensor& g = Edited();
    const TRulerRange rulers = Rulers();
    std::array<TChainReference, ChainReferenceCount> references{};
    std::copy(g.Data->RefRecords.begin() + 1, g.Data->RefRecords.end(), references.begin());
    try {
        // Copies from the buffer, so changes made in this edit and not yet stored are included.
        CopyToClipboard(ValueClipboard(), *buffer, rulers.Left, rulers.Right, ProgramDir(), g.IntervalTenths(),
                        references, g.Workspace);
    } catch (const std::exception& error) {
        ShowMessage(QString::fromLocal8Bit(error.what()));
    }
}

void TGraphEditorBox::StartPaste()
{
    // Start stands last in the condition, so the paste begins only when an edit is open and no
    // other sub mode runs.
    if (!Active() || SubModeRunning() || !paste->Start())
        return;
    EnableEditControls(false);
    insertBox->setEnabled(true);
}

bool TGraphEditorBox::PastePending() const
{
    return paste->Active();
}

void TGraphEditorBox::PaintOverlays(QPainter& painter)
{
    curveTool->Paint(painter);
    if (digitizer)
        PaintDigitizedTrace(painter, form.View(), form.Mapping(), digitizer->Trace());
    // The paste is drawn against the buffer, which exists only during an edit.
    if (Active())
        paste->Paint(painter, *buffer);
}

void TGraphEditorBox::EnableEditControls(bool enable)
{
    for (QWidget* control : operationControls)
        control->setEnabled(enable);
    // Only an aperiodic series lets values be deleted. The Active() test comes first, as there is
    // an edited sensor to ask only during an edit.
    const bool aperiodic = Active() && !Edited().IsPeriodic();
    deleteValueButton->setEnabled(enable && aperiodic);
    deleteRangeButton->setEnabled(enable && aperiodic);
}

void TGraphEditorBox::Leave()
{
    // The curve tool was started with the buffer, so tools and paste are ended before the buffer
    // is given up.
    curveTool->Discard();
    paste->End();
    digitizer.reset();
    okButton->setEnabled(true);
    modified = false;
    buffer.reset(); // first: the window paints the stored series again
    form.ShowEditor(false);
}

TEditContext TGraphEditorBox::Context() const
{
    const TGraphSensor& g = Edited();
    return {form.View().StartTime, form.View().EndTime, g.IntervalTenths()};
}

TRulerRange TGraphEditorBox::Rulers() const
{
    const double a = form.RulerTime(0);
    const double b = form.RulerTime(1);
    // The rulers may stand in either order: with ruler 0 at 5.5 and ruler 1 at 3.25 this gives
    // Left 3.25 and Right 5.5. Equal times give an empty range.
    return {std::min(a, b), std::max(a, b)};
}

// The common end of the operations: a message is shown and counts as no change; without one, a
// real change marks the edit as modified and tells the window.
void TGraphEditorBox::Finish(int message, bool changed)
{
    if (message != emNone) {
        ShowMessage(LangText(message));
        return;
    }
    if (!changed)
        return;
    modified = true;
    form.SeriesEdited();
}

void TGraphEditorBox::FinishDelete(int message)
{
    // Once set, the flag stays for the rest of the edit, even if later deletions fail; Apply
    // passes it on when it collects the changes for the mirror.
    valuesDeleted |= message == emNone;
    Finish(message);
}

bool TGraphEditorBox::AskNumber(int captionId, int promptId, QString& answer, double& value)
{
    // A text that is no number ends the question like Cancel, without a message.
    return AskValue(LangText(captionId), LangText(promptId), answer) && ReadNumber(answer, value);
}

void TGraphEditorBox::EditSingleValueAtRuler()
{
    if (!Active())
        return;
    const double t = form.RulerTime(form.ActiveRuler());
    // The proposal comes before the question, so a ruler position where no value can be edited is
    // told without opening the dialog.
    const TSingleValueProposal proposal = ProposeSingleValue(*buffer, t, Context());
    if (proposal.Message != emNone)
        return Finish(proposal.Message);
    const TGraphSensor& g = Edited();
    QString answer = FormatFloatPattern(proposal.Value, DecimalsPattern(g.Params.Decimals));
    double value = 0;
    if (AskNumber(167, 54, answer, value))
        Finish(emNone, EditSingleValue(*buffer, t, value));
}

bool TGraphEditorBox::EditValueAt(double t, double value)
{
    // EditSingleValue is reached only when the other tests pass; false means the buffer was left
    // as it was.
    if (!Active() || SubModeRunning() || !EditSingleValue(*buffer, t, value))
        return false;
    Finish(emNone);
    return true;
}

void TGraphEditorBox::ReplaceOutlierAtRuler()
{
    if (!Active())
        return;
    Finish(ReplaceOutlier(*buffer, form.RulerTime(form.ActiveRuler()), Context()));
}

void TGraphEditorBox::DeleteValueAtRuler()
{
    if (!Active())
        return;
    const double t = form.RulerTime(form.ActiveRuler());
    FinishDelete(DeleteSingleValue(*buffer, t, Context()));
}

void TGraphEditorBox::DeleteRangeBetweenRulers()
{
    if (!Active())
        return;
    TRulerRange rulers = Rulers();
    FinishDelete(DeleteValueRange(*buffer, rulers, Context()));
}

void TGraphEditorBox::FillHolesBetweenRulers()
{
    if (!Active())
        return;
    const TRulerRange rulers = Rulers();
    // A result other than 0 is the number of the text to show.
    if (const int message = CheckRulerRange(rulers, Context()))
        return Finish(message);
    // With no hole filled the edit is not marked as modified, so Cancel will not ask because of
    // it.
    Finish(emNone, FillHoles(*buffer, rulers) > 0);
}

void TGraphEditorBox::ApplyThresholdBetweenRulers()
{
    if (!Active())
        return;
    double threshold = 0;
    // The number is checked before the rulers, so a typing error is told first and the focus goes
    // back to the field.
    if (!ReadNumber(thresholdEdit->text(), threshold)) {
        ShowMessage(LangText(174));
        thresholdEdit->setFocus();
        return;
    }
    const TRulerRange rulers = Rulers();
    if (const int message = CheckRulerRange(rulers, Context()))
        return Finish(message);
    Finish(emNone, ApplyThreshold(*buffer, rulers, float(threshold), upperLimit) > 0);
}

void TGraphEditorBox::ApplyAxbBetweenRulers()
{
    if (!Active())
        return;
    const TRulerRange rulers = Rulers();
    // Left is never above Right here, so this refuses rulers at the same time; written with "not",
    // it refuses a NaN difference as well. It comes before the dialog, so nothing is typed in
    // vain.
    if (!(rulers.Right - rulers.Left > 0))
        return Finish(emRangeNotMarked);
    float a = 1, b = 0;
    if (!AskAxb(a, b))
        return;
    ApplyAxb(*buffer, rulers, a, b);
    Finish(emNone);
}

void TGraphEditorBox::MirrorBetweenRulers()
{
    if (!Active())
        return;
    const TRulerRange rulers = Rulers();
    if (!(rulers.Right - rulers.Left > 0))
        return Finish(emRangeNotMarked);
    const TGraphSensor& g = Edited();
    // The proposed axis lies midway between the two ruler values: 4 and 10 give 7.
    const double mean = (form.Ruler(0).Value + form.Ruler(1).Value) / 2;
    QString answer = FormatFloatPattern(mean, DecimalsPattern(g.Params.Decimals));
    double axis = 0;
    // A text that is no number asks again with that text still in the field; Cancel is the only
    // way out without an axis.
    while (true) {
        if (!AskValue(LangText(744), LangText(745), answer))
            return;
        if (ReadNumber(answer, axis))
            break;
    }
    MirrorValues(*buffer, rulers, float(axis));
    Finish(emNone);
}

void TGraphEditorBox::FilterBetweenRulers()
{
    if (!Active())
        return;
    // Works with the coefficients last accepted in EditFilterSettings, and marks the edit as
    // modified without asking whether a value changed.
    FilterValues(*buffer, Rulers(), Filter);
    Finish(emNone);
}

void TGraphEditorBox::EnterValueByHand()
{
    if (!Active())
        return;
    double t = form.View().StartTime;
    double value = 0;
    // The time starts at the left edge of the view, but EnterValue gets the limits of the copied
    // range, which can differ from the view by then.
    if (AskTimeAndValue(t, value))
        Finish(EnterValue(*buffer, t, value, editStart, editEnd));
}

void TGraphEditorBox::EditFilterSettings()
{
    // The dialog's filter is taken over only on OK. No edit has to be open, since the buffer is
    // not touched.
    TFilterCoeffsForm dialog(this, Filter);
    if (dialog.exec() == QDialog::Accepted)
        Filter = dialog.Filter();
}

void TGraphEditorBox::EditFlagsBetweenRulers()
{
    if (!Active())
        return;
    TFlagAction setKind = faClear, codeKind = faClear;
    int code = 0;
    // Keeping both the flag and the code would change nothing, so this ends like Cancel and the
    // edit is not marked as modified.
    if (!AskFlags(setKind, codeKind, code) || (setKind == faKeep && codeKind == faKeep))
        return;
    ApplyFlagOperation(*buffer, Rulers(), setKind, codeKind, code);
    Finish(emNone);
}

// Keeps flag and arrows in step: exactly one arrow is shown, and it tells which limit
// ApplyThreshold will use.
void TGraphEditorBox::SetUpperLimit(bool upper)
{
    upperLimit = upper;
    upperLimitImage->setVisible(upper);
    lowerLimitImage->setVisible(!upper);
}
