// The graph window's keys: what a key press means here and the command it runs.

#include "graph/ui/GraphForm.h"

#include "core/base/Services.h"
#include "graph/ui/CurveToolControl.h"
#include "graph/ui/GraphDateField.h"
#include "graph/ui/GraphEditorBox.h"
#include "graph/ui/GraphPaintBox.h"
#include "graph/window/OnlineView.h"

#include <QKeyEvent>
#include <QTabBar>
#include <QTimeEdit>

// Turns key presses into commands in separate steps: KeyInput gathers the window's state,
// GraphKeyCommand picks a command from it, and RunKeyCommand carries it out. KeyDown joins the
// three and returns whether the key was used. An unused key from keyPressEvent goes on to QWidget.
// The onPaintBox flag tells where the key arrived, and the rulers have the focus only if it is set
// and they are visible.
TGraphKeyInput TGraphForm::KeyInput(const QKeyEvent* event, bool onPaintBox) const
{
    TGraphKeyInput in;
    in.Key = event->key();
    in.Shift = event->modifiers() & Qt::ShiftModifier;
    in.Ctrl = event->modifiers() & Qt::ControlModifier;
    in.Alt = event->modifiers() & Qt::AltModifier;
    in.Keypad = event->modifiers() & Qt::KeypadModifier;
    in.NoteSelected = selectedNote >= 0;
    in.EditorActive = editorBox->Active();
    // A running digitization counts as a curve tool, so both share the same keys; RunKeyCommand
    // tells them apart when a point is deleted.
    in.CurveTool = editorBox->CurveTool().Running() || editorBox->Digitizing();
    in.RulerFocus = onPaintBox && rulersVisible;
    const QWidget* focus = focusWidget();
    for (const QWidget* picker : {static_cast<QWidget*>(startDateBox), static_cast<QWidget*>(startTimeBox),
                                  static_cast<QWidget*>(endDateBox), static_cast<QWidget*>(endTimeBox)})
        in.PickerFocus |= focus && (focus == picker || picker->isAncestorOf(focus));
    // Either of the two tab controls counts, but only when it holds the focus itself.
    in.TabsFocus = focus == multiGraphPageControl || focus == pageControl;
    in.SensorCount = SensorCount();
    in.ActiveSensor = ActiveSensor();
    in.Online = IsOnline();
    return in;
}

// False means the key has no meaning here and the caller should pass the event on.
bool TGraphForm::KeyDown(QKeyEvent* event, bool onPaintBox)
{
    const TGraphKeyCommand command = GraphKeyCommand(KeyInput(event, onPaintBox));
    if (command == TGraphKeyCommand::None)
        return false;
    RunKeyCommand(command);
    return true;
}

void TGraphForm::keyPressEvent(QKeyEvent* event)
{
    if (!KeyDown(event, false))
        QWidget::keyPressEvent(event);
}

void TGraphForm::RunKeyCommand(TGraphKeyCommand command)
{
    switch (command) {
    case TGraphKeyCommand::None:
        break;
    case TGraphKeyCommand::Close:
        close();
        break;
    case TGraphKeyCommand::StepRulerLeft:
        StepActiveRuler(-1);
        break;
    case TGraphKeyCommand::StepRulerRight:
        StepActiveRuler(1);
        break;
    case TGraphKeyCommand::DeleteNote:
        DeleteSelectedNote();
        break;
    case TGraphKeyCommand::DeleteCurvePoint:
        // The digitization is asked first; the curve tool gets the key only if no digitized point
        // was deleted.
        if (!editorBox->DeleteDigitizedPoint())
            editorBox->CurveTool().DeleteSelectedPoint();
        break;
    case TGraphKeyCommand::DayInfo:
    case TGraphKeyCommand::DayInfoAskDate:
        ShowDayInfo(command == TGraphKeyCommand::DayInfoAskDate);
        break;
    case TGraphKeyCommand::RemoveSensor:
        RemoveSensor();
        break;
    case TGraphKeyCommand::AutoScale:
    case TGraphKeyCommand::AutoScaleStacked:
        AutoScale(command == TGraphKeyCommand::AutoScaleStacked);
        break;
    case TGraphKeyCommand::ShowPopup:
        // A key press has no mouse position, so the menu opens at a fixed point inside the paint
        // box, converted to the global coordinates ShowContextMenu expects.
        ShowContextMenu(paintBox->mapToGlobal(QPoint(50, 50)));
        break;
    case TGraphKeyCommand::NextPeriod:
        NextPeriod();
        break;
    case TGraphKeyCommand::PreviousPeriod:
        PreviousPeriod();
        break;
    case TGraphKeyCommand::ZoomBack:
        ReZoom();
        break;
    case TGraphKeyCommand::ZoomBase:
        ZoomToBase();
        break;
    case TGraphKeyCommand::OnlineKey:
        onlineHost->SpaceKey();
        break;
    case TGraphKeyCommand::ArrangeWindows:
        OpenShellWindow(TShellWindow::ArrangeWindows, {});
        break;
    case TGraphKeyCommand::NextWindow:
    case TGraphKeyCommand::MainWindow: {
        TShellWindowRequest request;
        // Both commands open the same request and differ only in Shift, which is set for
        // MainWindow.
        request.Shift = command == TGraphKeyCommand::MainWindow;
        OpenShellWindow(TShellWindow::NextWindow, request);
        break;
    }
    }
}
