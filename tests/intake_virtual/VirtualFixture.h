#pragma once

// A workspace in a temporary folder with measured sensors whose series are written with the day
// writer, and virtual sensors defined on them, for the tests of the virtual sensors.

#include "core/base/DateHelpers.h"
#include "core/base/StationNumbers.h"
#include "core/series/DayBlockWriter.h"
#include "core/stations/StationParams.h"
#include "intake/virtual/VSProgress.h"
#include "intake/virtual/VSUpdate.h"

#include <QTemporaryDir>
#include <vector>

inline double At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return EncodeDate(year, month, day) + EncodeTime(hour, minute, second);
}

struct TStoredValue {
    double Time = 0;
    float Value = 0;
    std::uint16_t Flags = 0;
};

// A view that answers the full-recomputation question as told and can cancel.
class TFakeView : public IVSUpdateView, public IVSProgress {
public:
    IVSProgress* ShowProgress(const QString&, const QString&) override
    {
        ++shown;
        return this;
    }
    void ReleaseProgress(IVSProgress*) override { ++released; }
    bool ConfirmFullRecompute(const QString& id) override
    {
        asked << id;
        return answer;
    }
    void SetTitle(const QString&) override {}
    void SetFunctionText(const QString&) override {}
    void SetPeriod(double, double) override {}
    void SetProgress(int, double) override {}
    bool CancelRequested() const override { return cancel; }

    bool answer = true;
    bool cancel = false;
    int shown = 0;
    int released = 0;
    QStringList asked;
};

class TVirtualFixture {
public:
    TVirtualFixture();
    QString Workspace() const { return workspace; }
    QString StationFolder(const QString& station) const { return BuildStationDir(workspace, station); }

    void AddStation(const QString& station);
    // A measured sensor with an empty store; interval 0 makes it aperiodic.
    void AddMeasured(const QString& station, const QString& sensor, int interval);
    // Writes the values into the sensor's store, each day as computed or as measured.
    void Store(const QString& station, const QString& sensor, const std::vector<TValueRow>& rows,
               int interval, bool computed = false);
    // Values of a grid: value(t) at every interval tenths from first (excluded) to last.
    static std::vector<TValueRow> Grid(double first, double last, int interval,
                                       const std::function<double(double)>& value);

    // A virtual sensor with an empty store and its source links.
    void AddVirtual(const QString& station, TSsParameter& p);
    TSsParameter Params(const QString& station, const QString& sensor) const;
    std::vector<TStoredValue> Read(const QString& station, const QString& sensor) const;
    // The SVX rows of a sensor: start, end, source.
    std::vector<std::tuple<double, double, QString>> Marks(const QString& station,
                                                           const QString& sensor) const;
    void ClearMarks(const QString& station, const QString& sensor);
    void Mark(const QString& station, const QString& sensor, double start, double end, const QString& source);

    // A table of float columns (the first the key) holding the rows, in the station's folder.
    void MakeFloatTable(const QString& station, const QString& name, const QStringList& fields,
                        const std::vector<std::vector<double>>& rows);
    // A validity list (VDATE, INDEX) with the rows.
    void MakeValidityList(const QString& station, const QString& name,
                          const std::vector<std::pair<double, int>>& rows);

    TVSUpdateOutcome Update(const QString& station, const QString& sensor, bool silent = true,
                            IVSUpdateView* view = nullptr);

private:
    QTemporaryDir dir;
    QString workspace;
};

// A formula definition on sources "station/sensor".
TSsParameter FormulaSensor(const QString& number, int interval, const QStringList& sources,
                           const QString& formula);
