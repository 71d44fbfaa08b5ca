#pragma once

// The graph editor of a graph window: entering copies the shown days of the active sensor into
// an edit buffer that the window then paints; the box's operations change only the buffer;
// "Übernehmen" writes the changed days into the sensor's store (the replaced blocks kept as
// original data) and "Abbrechen" throws the buffer away.

#include "graph/editor/CurveTools.h"
#include "graph/editor/ValueOperations.h"
#include "graph/window/GraphDigitizing.h"

#include <QGroupBox>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QPushButton;
class QToolButton;
class TGraphForm;
struct TGraphSensor;
class TSensorData;
class TTmpSensorData;
class TCurveToolControl;
class TPasteControl;
class QPainter;
class TEditCopyJob;
class TEditCopyProgressForm;
struct TEditCopyResult;
struct TEditRange;

// Whether the current user may edit stored data: the program sets it at start from the user's
// rights (the graph layer lies below them); everybody may until then.
inline std::function<bool()> EditDataRight = [] { return true; };

class TGraphEditorBox : public QGroupBox {
public:
    explicit TGraphEditorBox(TGraphForm& form, QWidget* parent);
    ~TGraphEditorBox() override;

    bool Active() const { return buffer != nullptr; }
    // A period of more than a day is being copied into the buffer by a worker; the window is
    // blocked by the progress window meanwhile.
    bool Copying() const { return copyJob != nullptr; }
    bool Modified() const { return modified; }
    // The copied days: the editor's base view.
    double EditStart() const { return editStart; }
    double EditEnd() const { return editEnd; }
    // The window slot (from 1) of the edited sensor.
    int EditedSlot() const { return editedSlot; }
    // The series the window paints for the edited sensor while the editor runs.
    TSensorData& Buffer();

    // Enters the editor on the window's active sensor; a message says why when it cannot. A period
    // of more than a day is copied by a worker with a progress window (Escape stops it and the
    // editor is not entered); a shorter one at once.
    void Enter();
    // Writes a running curve tool's result into the buffer; else writes the changed days into
    // the store and leaves. The editor stays open with its buffer when the write fails.
    void Apply();
    // Ends a running curve tool; else leaves without writing, with changes only when the user
    // agrees (text 165).
    void Cancel();
    // The window closes: a running editor ends without writing, with changes only when the user
    // agrees (text 165; askFirst false: the caller asked already). False keeps the window open.
    bool Close(bool askFirst = true);
    // The window caption while editing: the running curve tool's name or the editor's.
    QString Caption() const;

    // The curve tools: polygon, spline and sliding correction between the rulers.
    void StartCurveTool(TCurveKind kind);
    // A sliding correction between the rulers through the observers' values (time, value) is
    // written into the buffer at once.
    void AdjustToObservations(const std::vector<TCurvePoint>& observations);
    TCurveToolControl& CurveTool() { return *curveTool; }
    // A curve tool or a paste is pending: the operations wait until apply or cancel ends it.
    bool SubModeRunning() const;

    // The value clipboard: the values between the rulers copied into it; a paste of it started
    // (its preview follows the active ruler; apply pastes it there).
    void CopyBetweenRulers();
    void StartPaste();
    bool PastePending() const;

    // A paper chart traced in the digitising window (of the registered service) into the buffer:
    // apply stores the trace, cancel closes the window.
    void StartDigitizing();
    bool Digitizing() const { return digitizer != nullptr; }
    // Backspace or Delete while digitising drops the last traced point; false when not digitising.
    bool DeleteDigitizedPoint();

    // What the editor draws over the graph: the curve tool, the paste preview and the trace.
    void PaintOverlays(QPainter& painter);

    // The value operations of the buttons (nothing while the editor is not running).
    void EditSingleValueAtRuler();
    void ReplaceOutlierAtRuler();
    void DeleteValueAtRuler();
    void DeleteRangeBetweenRulers();
    void FillHolesBetweenRulers();
    void ApplyThresholdBetweenRulers();
    void ApplyAxbBetweenRulers();
    void MirrorBetweenRulers();
    void FilterBetweenRulers();
    // A value typed for the stored value at t (the numeric table beside the window); false when
    // no value has that time or the editor is not running.
    bool EditValueAt(double t, double value);
    // A value typed with its date and time, written into the buffer within the edit range.
    void EnterValueByHand();
    // The filter's taps, type and coefficients in their dialog (the filter button's right click).
    void EditFilterSettings();
    // The attributes dialog's flag changes for the values between the rulers.
    void EditFlagsBetweenRulers();
    void SetUpperLimit(bool upper);
    bool UpperLimit() const { return upperLimit; }

    // Whether the user may edit stored data (the program's right unless a test replaces it).
    std::function<bool()> MayEditData = [] { return EditDataRight(); };
    // A number typed by the user (caption, prompt, the answer preset); false on Cancel. An input
    // box unless replaced (tests).
    std::function<bool(const QString& caption, const QString& prompt, QString& answer)> AskValue;
    // Factor and offset of "Ax + B"; false on Cancel. A dialog unless replaced (tests).
    std::function<bool(float& a, float& b)> AskAxb;

    // Date-time and value of a manual input, preset with the shown start; false on Cancel. The
    // program's date, time and value dialog unless replaced (tests).
    std::function<bool(double& t, double& value)> AskTimeAndValue;

    // The attributes dialog: the two actions and the code; false on Cancel. The dialog unless
    // replaced (tests).
    std::function<bool(TFlagAction& setKind, TFlagAction& codeKind, int& code)> AskFlags;

    TEditFilter Filter;

private:
    TGraphForm& form;
    std::unique_ptr<TTmpSensorData> buffer;
    std::unique_ptr<TEditCopyJob> copyJob;
    QPointer<TEditCopyProgressForm> copyProgress; // owned by the window as its child
    int editedSlot = 1;
    double editStart = 0;
    double editEnd = 0;
    bool modified = false;
    bool valuesDeleted = false; // rows were deleted from the buffer (the central database's deletes)
    bool upperLimit = true;
    QLineEdit* thresholdEdit = nullptr;
    QToolButton* upperLimitImage = nullptr;
    QToolButton* lowerLimitImage = nullptr;
    QPushButton* deleteValueButton = nullptr;
    QPushButton* deleteRangeButton = nullptr;
    std::vector<QWidget*> operationControls; // off while a curve tool runs
    std::unique_ptr<TCurveToolControl> curveTool;
    std::unique_ptr<TPasteControl> paste;
    std::unique_ptr<IGraphDigitizer> digitizer;
    QPushButton* okButton = nullptr;
    QWidget* insertBox = nullptr;
    QLineEdit* cutFactorEdit = nullptr;
    QLineEdit* cutOffsetEdit = nullptr;

    void BuildControls();
    // A new buffer table for the edited sensor; null after the message why not.
    std::unique_ptr<TTmpSensorData> NewBuffer(const TGraphSensor& g);
    void StartCopyJob(const TGraphSensor& g, std::unique_ptr<TTmpSensorData> fresh, const TEditRange& range);
    void CopyJobFinished(const TEditCopyResult& copy);
    // Stops a running copy (waiting for its worker) and drops its buffer and progress window.
    void EndCopyJob();
    // The copy is complete: the editor runs on fresh; after a failed copy a message says why.
    void EditorCopyOK(std::unique_ptr<TTmpSensorData> fresh, const TEditRange& range, const TEditCopyResult& copy);
    // The operation buttons follow enable; the delete buttons only for an aperiodic sensor.
    void EnableEditControls(bool enable);
    // Back to plain editing after a curve tool or a paste ended.
    void EndSubMode();
    void ApplyDigitized();
    void EndDigitizing();
    void BuildInsertBox(QLayout* row);
    TGraphSensor& Edited() const;
    void Leave();
    TEditContext Context() const;
    TRulerRange Rulers() const;
    // Shows the operation's message, or takes the change: redraw, rulers refreshed.
    void Finish(int message, bool changed = true);
    void FinishDelete(int message);
    bool AskNumber(int captionId, int promptId, QString& answer, double& value);
};
