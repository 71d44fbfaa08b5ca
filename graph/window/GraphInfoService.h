#pragma once

// The information entries of a station or a sensor as a graph window uses them: their times,
// kinds, shown values and notes, loaded and edited by the layer that keeps the entries
// (registered at start; without it the window shows no entries).

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QWidget;
class TSensorData;

// One entry as the graph and a list of the entries show it.
struct TGraphInfoEntry {
    double Time = 0;
    int Kind = 0;              // 0 text, 1 sound, 2 image
    float Value = -9999999.0f; // the shown value; none
    QString Note;
};

struct TGraphInfoSource {
    int Workspace = 0;
    QString StationFolder;
    QString Sensor;               // empty: the station's entries
    TSensorData* Cursor = nullptr; // converts stored values to the window's units
    int Decimals = 2;
};

class IGraphInfoService {
public:
    virtual ~IGraphInfoService() = default;
    // The entries after from up to and including to; false when the entries' table does not
    // exist.
    virtual bool LoadEntries(const TGraphInfoSource& source, double from, double to,
                             std::vector<TGraphInfoEntry>& entries) = 0;
    // Opens the information editor for a new entry at the time of the window's ruler (today
    // without one), creating the table after asking when it is missing; changed runs after the
    // editor saved.
    virtual void NewInfo(QWidget* window, const TGraphInfoSource& source, std::optional<double> rulerTime,
                         std::function<void()> changed) = 0;
    // Opens the information editor on the entry at time; changed runs after it saved or deleted
    // the entry.
    virtual void EditInfo(QWidget* window, const TGraphInfoSource& source, double time,
                          std::function<void()> changed) = 0;
};
