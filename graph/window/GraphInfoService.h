#pragma once

// The information entries of a station or a sensor as a graph window uses them: their times and
// observer values, loaded and created by the layer that keeps the entries (registered at start;
// without it the window shows no entries).

#include <QString>
#include <vector>

class QWidget;
class TSensorData;

struct TGraphObservation {
    double Time = 0;
    float Value = -9999999.0f; // none
};

// One entry as a list of the entries shows it.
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
    virtual bool LoadInfo(const TGraphInfoSource& source, double from, double to,
                          std::vector<TGraphObservation>& entries) = 0;
    // Opens the information editor for a new entry, creating the table after asking when it is
    // missing.
    virtual void NewInfo(QWidget* window, const TGraphInfoSource& source) = 0;
    // The entries after from up to and including to, with their kinds and notes; false as
    // LoadInfo.
    virtual bool LoadEntries(const TGraphInfoSource& source, double from, double to,
                             std::vector<TGraphInfoEntry>& entries)
    {
        (void)source;
        (void)from;
        (void)to;
        (void)entries;
        return false;
    }
    // Opens the information editor on the entry at time.
    virtual void EditInfo(QWidget* window, const TGraphInfoSource& source, double time)
    {
        (void)window;
        (void)source;
        (void)time;
    }
};
