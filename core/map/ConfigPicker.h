#pragma once

// Named configurations of a workspace: rows of a configuration table (NAME and, except for
// multigraphs, a three-digit INDEX "000".."999") whose per-configuration tables are named after
// that index. Used by the configuration picker and by the windows that save configurations.

#include <QString>
#include <QStringList>

// The kinds the picker shows.
enum TConfigKindNumber {
    MultiGraphConfigs = 0,
    ContourConfigs = 1,
    AutoExportConfigs = 2,
    ScriptRunConfigs = 3
};

struct TConfigKind {
    int Kind;
    QString TableName;         // in the workspace folder
    int CaptionId;             // language text of the picker's caption
    QStringList TablePrefixes; // per-configuration tables: prefix + index
    bool HasIndex() const { return !TablePrefixes.isEmpty(); }
};

// The kind 0..3; null for any other number.
const TConfigKind* FindConfigKind(int kind);

// Whether text is a configuration index: exactly three digits.
bool IsConfigIndex(const QString& text);

// The first of "000", "001", ... "999" that no row of the table has in INDEX ("000" when the table
// does not exist); empty when all are taken, the workspace has no folder or the table cannot be
// opened.
QString FirstFreeConfigIndex(int workspace, const QString& tableName);

// Deletes the row named name (spelt so, else without regard to case) from the kind's table and,
// for kinds with per-configuration tables, those tables of the INDEX the row held. Tables are
// deleted only for an index of three digits; a missing table is no error. False when the
// configuration table cannot be opened or the workspace has no folder (nothing changed); true
// otherwise, also when no row had the name.
bool RemoveConfiguration(int workspace, const TConfigKind& kind, const QString& name);

// Deletes the kind's per-configuration tables of index from the folder; nothing without a folder or
// unless index is a configuration index.
void DeleteConfigTables(const QString& workspaceFolder, const TConfigKind& kind, const QString& index);
