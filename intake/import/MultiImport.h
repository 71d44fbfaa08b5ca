#pragma once

// Imports many files of mixed formats one by one, each by the road its extension chooses:
//
//   .TXT .UVF .EXP   the import engine, types 0, 1 and 2
//   .ZUV or none     a logger raw file: its header is scanned, then the raw-data transfer
//   .MIS             the import by extension
//
// Any other extension is not importable. Each file's outcome is a result text beginning with "+"
// (imported) or "-".

#include "intake/import/ImportProblems.h"

#include <QString>
#include <QStringList>
#include <functional>

enum class TMultiImportRoad { NotImportable, Engine, RawFile, Mis };

struct TMultiImportKind {
    TMultiImportRoad Road = TMultiImportRoad::NotImportable;
    int ImportType = 0; // Engine
};

TMultiImportKind MultiImportKind(const QString& fileName);

// The files of dropped paths: a file as it is; a folder with every file in it and in its
// sub-folders whose names do not begin with ".".
QStringList CollectDroppedFiles(const QStringList& paths);

// The text import reads values only (neither date nor time): files cannot be imported together.
bool MultiImportValuesOnly();

struct TMultiImportFile {
    QString FileName;
    // "station/sensor" to import into; empty: the file names it. Completed by the import.
    QString Target;
    QString Result; // "+..." or "-..."
    TImportProblems Problems{}; // the lines not read as they stand
    bool Imported() const { return Result.startsWith(QLatin1Char('+')); }
};

// The file's line in the window: the result without its sign, then how many lines were not read
// as they stand; the tip lists the first of them.
QString MultiImportInfo(const TMultiImportFile& file);
QString MultiImportInfoTip(const TMultiImportFile& file);

// Imports one file into the workspace; progress is told the percent and the day or action.
void ImportOneOfMany(int workspace, TMultiImportFile& file,
                     const std::function<void(int percent, const QString& text)>& progress);
