#pragma once

// Named contour configurations of a workspace: one CONTOURCFG row per name (found without regard
// to case) with its three-digit INDEX, the sensors in CSL_<INDEX> and the levels in
// CLL_<INDEX>. Table errors are reported by the table opening; the results say where a save or
// load stopped.

#include "evaluation/contour/ContourLevels.h"
#include "evaluation/contour/SamplePoints.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct TContourLevelRow {
    double Level = 0; // the value of the level's text as listed
    bool Label = true;
    std::uint32_t Color = 0;
};

struct TContourConfig {
    QString Name;
    int ValueType = 1;
    int SourceType = 0;
    double DateTime = 0; // the day, plus the time of day for value type 0
    int Coordinates = 0;
    bool DistanceToSurface = false;
    double XMin = 1; // as typed: real coordinates need more digits than a single holds
    double XMax = 500;
    double YMin = 1;
    double YMax = 500;
    int GridSize = 50;
    int Method = 0;
    int Exponent = 3;
    bool Label = false;
    bool Multicolour = false;
    int Before = 1;
    int After = 1;
    QStringList Sensors;
    std::vector<TContourLevelRow> Levels;
};

// The stored level rows as the level list, each level's text in format.
TContourLevels LevelsOfRows(const std::vector<TContourLevelRow>& rows, const QString& format);

enum class TContourConfigResult { Done, TableFailed, NotFound, NoFreeIndex };

// The lowest of "000" .. "999" not in used; empty when all are taken.
QString FirstFreeConfigIndex(const QStringList& used);

// Rewrites the row of config.Name (or appends one under the lowest free index) and refills the
// configuration's two tables; CONTOURCFG is created when the folder has none.
TContourConfigResult SaveContourConfig(const QString& workspaceFolder, int workspace, const TContourConfig& config);

// Reads the configuration of name into config (its Name as stored, its value type bounded to
// 0..3 and its source type to 0..2); nothing is changed when the name is not stored.
TContourConfigResult LoadContourConfig(const QString& workspaceFolder, int workspace, const QString& name,
                                       TContourConfig& config);

// What the sample points of config are read with at instant: its value and source type, its
// coordinates (map positions or else Gauss-Krueger) and distance switch, with the program's
// options for the surface height and the year's first month.
TSampleSettings ContourSampleSettings(const TContourConfig& config, const QString& workspacePath, int workspace,
                                      double instant);
