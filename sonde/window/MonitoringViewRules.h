#pragma once

// How the live views of a monitoring run follow its readings: a graph's period slides to end at
// the newest reading, a value range widens to take in a reading outside it, and a table cell
// shows a reading with its quality mark.

#include <QString>
#include <cstdint>

// The kinds of view a run opens.
enum class TMonitoringViewKind { Table = 1, Graph = 2, DepthDiagram = 3 };

// The most value columns of a table, and the most sensors the page hands to a table, a graph and
// a depth diagram.
inline constexpr int MaxTableColumns = 30;
inline constexpr int MaxTableSensors = 100;
inline constexpr int MaxViewCurves = 6;

// A reading at t later than end moves start..end on by t - end, so the period keeps its length
// and ends at t; true when it moved.
bool SlidePeriod(double& start, double& end, double t);

// Whether a reading lies outside min..max; a value that is no number does.
bool OutsideRange(double value, double min, double max);

// min..max widened to take in value, rounded outward to axis steps within -10,000,000 and
// 10,000,000 (no padding, no minimum span).
void WidenRange(double& min, double& max, double value);

// A range that may run either way (min above max: reversed) widened to take in value the same
// way, keeping its direction; an empty range never widens. True when it changed.
bool WidenDirectedRange(double& min, double& max, double value);

// "0." followed by one "0" per decimal, at most 13.
QString OnlineNumberFormat(int decimals);

// A table cell: the value in format followed by its quality mark, "N/A " alone for a value
// flagged not available, a blank when the value has no mark.
QString OnlineCellText(float value, const QString& format, std::uint16_t flags);
