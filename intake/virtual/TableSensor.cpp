/*
 * Reads one source at each time step and looks its value up in the dated conversion table in
 * force. OpenSources comes first: it opens source 1 with the list of tables and sets the available
 * range. Calculate then passes LookupStep to CalculateThroughTables, and the steps leave their
 * results in ResultValue and ResultFlags.
 */
#include "intake/virtual/TableSensor.h"

#include "core/series/SensorDataStore.h"
#include "core/db/WorkspaceTables.h"

namespace {

const QStringList OutputField = {QStringLiteral("OUTVAL")};

} // namespace

TVirtualTableSensor::TVirtualTableSensor(const TSsParameter& params, int workspace,
                                         std::unique_ptr<TBinSensorData> ownSeries, const QString& station,
                                         const QString& workspaceFolder)
    : TDatedTableSensor(params, workspace, std::move(ownSeries), station, workspaceFolder,
                        QStringLiteral("STABT"), QStringLiteral("INVAL"), OutputField)
{
}

bool TVirtualTableSensor::OpenSources(QString& error)
{
    if (!OpenSourcesAndList(1, TableValidityTableName(Params.Nr), error))
        return false;
    CalcAvailableRange();
    return true;
}

void TVirtualTableSensor::CalcAvailableRange()
{
    CoverOpenSources(true);
}

void TVirtualTableSensor::LookupStep(double t)
{
    ResultFlags = 0;
    const double e = RoundToMilliseconds(t + Sources[0].Offset);
    std::uint16_t flags = 0;
    double value = ReadSource(1, e, flags);
    if (flags & vfNoValue) {
        switch (Params.VirtualDef->InvalidSourceMode) {
        case 0:
            value = 0;
            break;
        case 1:
            // A source giving 3.2 and then a gap looks up 3.2 twice; a gap before the first valid
            // value looks up 0, because Calculate resets the field.
            value = lastValidValue;
            break;
        case 2:
            ResultValue = 0;
            ResultFlags = vfNoValueAtTime;
            return;
        default:
            break; // the invalid value is looked up as it came
        }
    } else {
        lastValidValue = value;
    }
    ResultValue = float(conversion.Table.Lookup(value).at(0));
}

void TVirtualTableSensor::Calculate(double start, double end)
{
    lastValidValue = 0;
    CalculateThroughTables(start, end, true, Sources[0].Offset, [this](double t) { LookupStep(t); });
}

void TVirtualTableSensor::CalcValue(float value)
{
    ResultValue = 0;
    ResultFlags = 0;
    // The value comes without a time, so the table in force now applies; if none can be opened,
    // the result stays 0 and carries no flag.
    if (!LoadValidityList(StationFolder, TableValidityTableName(Params.Nr), Workspace, conversion.List) ||
        !conversion.OpenAt(NowDateTime()))
        return;
    ResultValue = float(conversion.Table.Lookup(value).at(0));
}
