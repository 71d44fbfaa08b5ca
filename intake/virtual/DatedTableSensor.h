#pragma once

// What the table and ETA sensors share: sources converted through the table that a validity list
// puts in force for each day.

#include "intake/virtual/ConversionTables.h"
#include "intake/virtual/VirtualSensor.h"

class TDatedTableSensor : public TVirtualSensor {
protected:
    TDatedTableSensor(const TSsParameter& params, int workspace, std::unique_ptr<TBinSensorData> ownSeries,
                      const QString& station, const QString& workspaceFolder, const QString& tablePrefix,
                      const QString& keyField, const QStringList& outputFields);

    // Opens sources 1..count and reads the validity list; false with the failing source or the
    // list's name in error.
    bool OpenSourcesAndList(int count, const QString& listName, QString& error);
    // Computes the period with the table in force at each day; lookup sets the result of a stamp.
    void CalculateThroughTables(double start, double end, bool moveStartToFirstDate, double stampOffset,
                                const std::function<void(double stamp)>& lookup);

    TDatedConversion conversion;
};
