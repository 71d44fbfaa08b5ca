#pragma once

// The rules of the sensor dialog's virtual-sensor sheet, without its widgets: source labels,
// which sources a formula uses, the refusal of cyclic sources, the input check of each kind, the
// validity lists of ETA and table sensors, the external curve and table editor, and the split
// form of a source's time offset.

#include "core/db/WorkspaceRows.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

class TViSs;
class TViFormel;

// ---- Source labels: station number (10), "/", sensor number (4)

// The label of a source; empty when station or sensor is blank.
QString SourceLabelText(const QString& station, const QString& sensor);
// A label names a source once it holds at least the 15 characters of station, "/" and sensor.
bool SourceLabelSet(const QString& text);
// Characters 1-10 and 12-15 of a set label; both empty for a label that is not set.
void SplitSourceLabel(const QString& text, QString& station, QString& sensor);

// ---- Formulas

// The formula, the THEN formulas and the IF conditions joined with "_", blanks removed, upper case.
QString JoinedFormulaTexts(const TViFormel& def);
// Whether the joined texts use source k (1..6): the name Xk standing on its own (not part of X12
// or MAX1), or SUM( or INTEGRATE( followed by the digit k.
bool FormulaUsesSource(const QString& joined, int k);

// Whether a formula (a number) or a condition (a Boolean) compiles; true when the formula
// language is not there to ask.
bool FormulaTextValid(const QString& text, bool condition);

// ---- The input check of the virtual sensor (check 6 of the dialog); empty when it passes.
// etaCurves and tables: the entries of the ETA curve list and of the table list.
QString VirtualSensorProblem(const TViSs* def, int kind, int etaCurves, int tables);

// ---- Cyclic sources

// The rows of SS_TO_VS as (SOURCE, VIRTUAL) pairs of sensor ids (station "/" sensor).
using TSourceLinks = QList<QPair<QString, QString>>;
// SS_TO_VS of the workspace folder; none when the table cannot be opened.
std::optional<TSourceLinks> ReadSourceLinks(const QString& workspaceFolder);
// Whether the candidate is computed from ownId, directly or through other virtual sensors. Each
// virtual sensor is visited once, so cycles among other sensors end the search.
bool IsCyclicSourceReference(const TSourceLinks& links, const QString& ownId, const QString& candidateId);

// ---- Validity lists: "[" + three-digit index + "] " + valid-from date; the object is the day

QString ValidityEntryText(const QString& index, double day);
// Inserts the entry in day order; false (nothing added) when the day is taken already.
bool AddValidityEntry(TObjectItemList& list, const QString& text, double date);
// The list from the validity table (SETATV0, STAB<sensor>) of the station folder; empty when the
// table does not exist yet; false (list unchanged) when it cannot be opened.
bool ReadValidityList(const QString& stationFolder, const QString& tableName, TObjectItemList& list);
// Why a chosen curve (eta) or table file cannot be taken (texts 420, 421, 423); empty when it can.
QString CurveFileProblem(const QString& stationFolder, const QString& file, bool eta);
// The three-digit index of a curve or table file name (characters 6 to 8).
QString CurveFileIndex(const QString& file);

// ---- The external curve and table editor

// The configured full path of the editor (the program folder's Vantor3_ETA when none is set).
QString CurveEditorProgram();
// Its arguments: p:<station folder>/, t:eta or t:tab, then f:n for a new curve or table, or f:e
// and n:SETAT/STABT + index + .DB for the list entry (entryText "[005] ...").
QStringList CurveEditorArguments(bool eta, const QString& stationFolder, const QString& entryText);
// Starts the editor without waiting for it; false with the reason when it cannot be started.
bool StartCurveEditor(const QStringList& arguments, QString& error);

// ---- A source's time offset: sign, whole days and time of day

struct TSourceOffset {
    bool Negative = false;
    int Days = 0;
    int Seconds = 0;  // of the day
};
TSourceOffset SplitSourceOffset(double days);
double JoinSourceOffset(const TSourceOffset& offset);

// ---- Time correction: the unit of the time sensor

QStringList TimeUnitItems();
// The item whose number before "sec" is the stored seconds; 0 when none is.
int TimeUnitIndex(int seconds);
// The first three characters of an item as seconds; 1 when they are no number.
int TimeUnitSeconds(const QString& item);
