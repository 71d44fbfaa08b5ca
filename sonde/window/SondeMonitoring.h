#pragma once

// The rules of the sonde window's online monitoring: which parameters it lists and in what order,
// when a time-series sample is due, the depth targets of a vertical profile, the stability check
// before a measurement, the flags a reading is stored with, and the monitoring templates.

#include "core/base/DateHelpers.h"
#include "sonde/protocol/QuorvaneSonde.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// The handles of the online list: sorted by handle without those the unit options leave out,
// then the battery voltages (21, 22) and percentages (51, 52) the battery option keeps, in the
// sonde's order, and last 45. Each handle once.
QList<int> OnlineParameterOrder(const QList<int>& sondeHandles, int tempUnit, int depthUnit, int battUnit);

// Depth-type parameters (18..20, 25..33), which a depth diagram can plot against.
bool IsDepthTypeHandle(int handle);

// A time-series sample is due on the seconds of the day that are multiples of the interval, at
// most once for a stamp.
bool TimeSeriesSampleDue(TDateTime t, int intervalSeconds, TDateTime lastStamp);

double RoundToDecimals(double value, int decimals);
// The depth increment as typed, rounded to the depth decimals; error names why it is refused
// (empty, not a number, 0 or less).
std::optional<double> ParseDepthIncrement(const QString& text, int decimals, QString& error);
// The first target from the depth: upwards the largest multiple of the increment below it,
// downwards the smallest above it.
double FirstProfileTarget(double depth, double increment, int decimals, bool up);
// The target after a measurement that ended at depth.
double NextProfileTarget(double depth, double increment, int decimals, bool up);
// The depth reached the target, also when it passed it in the profile's direction between two
// readings (down: deeper, up: shallower).
bool ProfileTargetReached(double depth, double target, int decimals, bool up);

// The stability criteria of a parameter (a section named by its handle in "QVStability.txt").
struct TStabilityCriteria {
    bool Check = false;
    double Delta = 0;
    int Samples = 1;  // bounded to 1..10 when read
    bool Percent = false;
};
QMap<int, TStabilityCriteria> ReadStabilityCriteria(const QString& fileName);

// The readings of the checked parameters must have settled over their last SAMPLES readings.
class TStabilityCheck {
public:
    static constexpr int MaxHistory = 10;
    explicit TStabilityCheck(QList<TStabilityCriteria> criteria) : criteria(std::move(criteria)) {}
    // One reading (value, quality code) per parameter; true when the check holds now. A check
    // without a CHECK parameter holds at once.
    bool Step(const QList<double>& values, const QList<int>& qualityCodes);
    void Reset() { history.clear(); }
    int Position() const { return int(history.size()); }
    // The readings needed: the largest SAMPLES of the checked parameters.
    int WindowSize() const;

private:
    bool Stable(int parameter) const;
    QList<TStabilityCriteria> criteria;
    QList<QList<double>> history;  // oldest first, one list of readings per step
};

// A parameter's last reading: "N/A" for quality 0x10, else printed with its display format;
// withQuality appends the quality mark.
QString SondeReadingText(const TParameterSetup& parameter, bool withQuality);
// A parameter's name followed by its unit in brackets, both trimmed.
QString ParameterNameAndUnit(const TParameterSetup& parameter);
// A row of the online list: name (20), unit (9), the reading right-aligned in 11 and its
// quality mark or a blank; "---" before the first reading.
QString OnlineRowText(const TParameterSetup& parameter, bool read);
// A battery as the monitoring page shows it: voltage " V [" percentage " %]", each "---" when the
// sonde has no such parameter.
QString BatteryText(const TQuorvaneSonde& sonde, int voltageHandle, int percentHandle);
// A reading as stored: 0 when it is no finite number, else rounded to the decimals.
float StoredReading(const TParameterSetup& parameter, int decimals);

// The flags a monitored reading is stored with: the status byte + 0x100; quality 0x10 ("N/A")
// adds 0x1000 and 0x2000, qualities 0x20 to 0x60 add 0x2000.
int SondeReadingFlags(int status);

// A stored monitoring setup ("OnlineTemplates.txt").
struct TMonitoringTemplate {
    QString Name;
    int Mode = 0;  // 0 Time Series, 1 Vertical Profile, 2 Manual Mode
    int Interval = 5;
    int DepthSensor = 0;
    QString DepthIncrement;
    QList<int> Parameters;
    bool operator==(const TMonitoringTemplate&) const = default;
};
QList<TMonitoringTemplate> ReadMonitoringTemplates(const QStringList& lines);
// Appends the template's block; false (nothing appended) when a template of that name exists,
// letter case ignored.
bool AppendMonitoringTemplate(QStringList& lines, const TMonitoringTemplate& entry);
