#pragma once

// The communication paths of the installation: the table KMdmCfg.DB in the program's data
// folder (rows 1-9999 made by the users, 10001 and up delivered with the program) and the
// operations every run and dialog uses on it. Each operation opens the table, uses it and closes
// it; no table object outlives a call, so any thread may call them.

#include "comm/records/CommRecords.h"
#include "core/base/MessageService.h"

#include <QList>
#include <QString>
#include <functional>

class TTable;

constexpr int FirstPredefinedPath = 10001;
constexpr int SecondPredefinedGroup = 10100;
// The path a polling or alarm configuration shows when its own path is not in the table.
constexpr int ConfigDefaultPath = 10101;
constexpr int LastUserPath = 9999;
constexpr int PathSeparatorMark = -9999999;
// The longest call-accept text, kept in columns 1-20 of MDMVANTOR3.
constexpr int CallAcceptLength = 20;
// The longest connection-OK and connection-error answers, their lines joined with CR LF.
constexpr int ConnectAnswersLength = 100;

// The folder of KMdmCfg.DB and KMdmCfgUpd.DB: the program's data folder.
QString CommPathFolder();

// Opens KMdmCfg.DB (table given by the caller, closed by it). A missing file shows text 5081, a
// table that cannot be opened text 5080; both give false.
bool OpenCommPathTable(TTable& table);

// Merges KMdmCfgUpd.DB: the predefined rows are replaced by the update's rows in one
// transaction, user rows stay, and the update file is deleted. A failure leaves both tables as
// they were (the update is tried again at the next start).
void ApplyCommPathUpdate();

struct TCommPathListEntry {
    QString Text;
    int Number;  // INDEXNR, or PathSeparatorMark for a separator line
};
// Every path in number order, with a separator of 80 "-" before row 10001 and row 10100.
QList<TCommPathListEntry> ListCommPaths();

// The row of a configuration's path box to show: the row of `number`, else that of `fallback`,
// else the first path, so a box never shows nothing while paths exist (-1 when none do).
int CommPathListRow(const QList<TCommPathListEntry>& list, int number, int fallback);
// The path that row `row` of the list stands for: a separator stands for the path below it;
// -1 when the row holds no path.
int CommPathOfListRow(const QList<TCommPathListEntry>& list, int row);

// The path with number n; the empty record (INDEXNR -1) when there is none.
TKomPortParameter ReadCommPath(int number);

// Deletes user path n after confirm (a warning with text 5083, No the default) said yes; returns
// the number to select next (the row that follows, else the last one), or n when nothing was
// deleted. Predefined paths are refused with text 5082.
int DeleteCommPath(int number, const std::function<bool(const TQuestion& question)>& confirm);

// The preferred path of kind a (second kind b, -1 none): the lowest user row of kind a, of kind
// b, any row of kind a, of kind b, else the first row; -1 when the table cannot be opened.
int FindCommPathByKind(int kindA, int kindB);

enum class TCommPathSaveResult { Saved, NoTable, PredefinedKeptName, NameTaken };
// Saves the path under its (trimmed) name: an empty name becomes "XXX"; a new name gets the
// lowest free number (10000 when 1-9999 are taken), stored back into path.INDEXNR. A predefined
// path that kept its name, and a name of another path (compared without case), are refused with
// their three-line texts and change nothing.
TCommPathSaveResult SaveCommPath(TKomPortParameter& path);

// Writes KMdmCfg.DB with the paths delivered with the program (row 10001 and one predefined path
// per path kind) when the data folder has none, as the installation does. True when the table
// exists afterwards.
bool EnsureDeliveredCommPaths();
// The paths delivered with the program.
QList<TKomPortParameter> DeliveredCommPaths();

// Fills the communication-path slot of the shell's start-up (ICommPathService).
void RegisterCommPathService();
