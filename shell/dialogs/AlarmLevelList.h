#pragma once

// The sensor's alarm levels while the dialog edits them: upper and lower limits, each side kept
// highest value first, with the rules that keep every limit unique and every upper limit above
// every lower limit. Adding and changing a value follow the same rules.

#include "core/stations/StationRecords.h"

#include <QString>
#include <vector>

struct TAlarmLimit {
    float Value = 0;
    QString Text;
    int NotifyUp = 0;    // destination id for exceeding; 0 none
    int NotifyDown = 0;  // for falling below
    bool operator==(const TAlarmLimit&) const = default;
};

class TAlarmLevelList {
public:
    void Load(const TSsParameter& p);
    // The record's level fields; with active off or no level only LimitCount becomes 0.
    void Store(TSsParameter& p, bool active, bool notifyAll) const;

    const std::vector<TAlarmLimit>& Side(bool upper) const { return upper ? upperLevels : lowerLevels; }
    int Count() const { return int(upperLevels.size() + lowerLevels.size()); }

    // Empty on success, else the message to show; the levels then stay as they were.
    QString Add(const QString& valueText, const QString& text, bool upper);
    QString SetValue(bool upper, int row, const QString& valueText);
    void SetText(bool upper, int row, const QString& text);
    void SetNotify(bool upper, int row, int notifyUp, int notifyDown);
    void Remove(bool upper, int row);

private:
    bool HasLevelAt(float value) const;
    // Text 874 when the value would put an upper limit at or under a lower one, else empty.
    QString SidesCrossed(float value, bool upper) const;
    static void Sort(std::vector<TAlarmLimit>& side);
    std::vector<TAlarmLimit>& SideOf(bool upper) { return upper ? upperLevels : lowerLevels; }

    std::vector<TAlarmLimit> upperLevels;
    std::vector<TAlarmLimit> lowerLevels;
};
