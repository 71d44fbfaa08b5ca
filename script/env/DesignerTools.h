#pragma once

// What the visual designer's windows compute: the sizing handles around a control, the script's
// procedures with their parameter letters, the events each kind of control offers, the names of
// new controls and of new event handlers.

#include "script/env/VisualDesign.h"

#include <QPoint>
#include <QRect>
#include <array>

// ---- Sizing handles: 7 x 7 squares numbered 1 to 8 (top left, top centre, top right, middle
// left, middle right, bottom left, bottom centre, bottom right), kept by their top-left corners.
constexpr int HandleSize = 7;
using THandlePositions = std::array<QPoint, 8>; // index 0 is handle 1

THandlePositions HandlesAround(const QRect& control);
// Moves handle number (1..8) by delta, its partners with it, and centres the middle handles.
void DragHandle(THandlePositions& handles, int number, const QPoint& delta);
// The control's bounds the handles stand for.
QRect BoundsOfHandles(const THandlePositions& handles);

// ---- Kinds and events
// The kind numbers: 1 button, 2 check box, 3 edit field, 4 label, 5 date picker, 6 time picker,
// 7 image, 8 scroll bar, 9 combo box, 10 the window itself; 0 for a memo.
constexpr int WindowKindNumber = 10;
int KindNumber(TDesignKind kind);
// The events of a kind as "name=letters" (S string, I integer).
QStringList DesignEvents(int kindNumber);
// The parameter letters of the kind's event (any case); empty when it has none or is unknown.
QString EventSignature(int kindNumber, const QString& event);

// "name=letters" per procedure of the source (S String, I Integer, F Float, B Boolean,
// D DateTime); a procedure without "(" has no entry.
QStringList BuildProcedureList(const QString& source);
// The procedures of the list whose letters are exactly letters.
QStringList ProceduresWithLetters(const QStringList& procedures, const QString& letters);

// ---- New controls and handlers
// prefix + the smallest number from 1 that no control of the design (and not the window) is
// named, any case.
QString NextControlName(const TVisualDesign& design, const QString& prefix);
// The palette buttons 1 to 9 and 11 (10 is the menu editor): the name prefix and the call line
// that makes the control; false for another button.
bool PaletteEntry(int button, QString& prefix);
QString PaletteLine(int button, const QString& name);

// "menu" + the smallest number from 0 that none of names is (any case).
QString NextMenuName(const QStringList& names);

// base, with "_" appended while the source declares a procedure of that name.
QString NewHandlerName(const QString& source, const QString& base);
// The parameter list of a new handler for the event's letters.
QString HandlerParameters(const QString& event, const QString& letters);
// Appends a new handler's five lines (an empty line, its header, begin, an empty line, end;) as
// the last lines of source.
void AppendHandlerProcedure(QString& source, const QString& name, const QString& parameters);

// Brings the control to the front of the window: it moves to the end of its group in the child
// order (images, which have no window of their own, stay before all other controls).
void BringToFront(TVisualDesign& design, const QString& name);

// ---- The inspector's rows: name and value of each property or event of the selected control, or
// of the window when selected is empty.
struct TInspectorRow {
    QString Name;
    QString Value;
    bool operator==(const TInspectorRow&) const = default;
};
using TInspectorRows = std::vector<TInspectorRow>;

TInspectorRows PropertyRows(TVisualDesign& design, const QString& selected);
TInspectorRows EventRows(TVisualDesign& design, const QString& selected);
// Applies edited property rows in the fixed order (sizes, place, name, texts, scroll bar values),
// stopping at the first value that cannot be applied; a name that is no identifier or that a
// control or menu item already has is refused. selected follows a new name.
void ApplyPropertyRows(TVisualDesign& design, QString& selected, const TInspectorRows& rows);
// Binds each event row's procedure (empty: unbinds).
void ApplyEventRows(TVisualDesign& design, const QString& selected, const TInspectorRows& rows);
// The values offered for a row: on the events page the procedures of the list (BuildProcedureList)
// whose letters are the event's; on the properties page a scroll bar's two orientations.
QStringList InspectorChoices(TVisualDesign& design, const QString& selected, bool events, const QString& row,
                             const QStringList& procedures);
