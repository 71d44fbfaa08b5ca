/*
 * Reads a named multigraph from its table row and converts single curves between stored form and
 * window settings. ReadMultiGraphRow fills raw curve rows; CurveSettingsFromRow then interprets
 * them, and needs the caller to say whether the sensor is a status sensor. CurveRowFromSettings is
 * the way back, and both directions share the same colour and packing rules.
 */
#include "graph/window/MultiGraphConfig.h"

#include "core/base/DateHelpers.h"
#include "core/db/ConfigNames.h"
#include "platform/table/Table.h"

bool ReadMultiGraphRow(const QString& workspaceFolder, int workspace, const QString& name,
                       TMultiGraphRow& row)
{
    auto table =
        OpenWorkspaceTable(workspaceFolder, QStringLiteral("MULTICFG"), workspace, TOpenMode::Shared, true);
    // On failure the caller's row is left untouched, as nothing is assigned before this check.
    if (!table || !LocateConfigName(*table, name))
        return false;
    auto field = [&table](const QString& n) -> const TField& { return table->FieldByName(n); };
    row.Name = field("NAME").AsString();
    row.StoredCount = field("COUNT").AsInteger();
    // The bounded count drives the loop over the numbered fields, so a bad stored count cannot ask
    // for a seventh curve or a negative one.
    row.Count = qBound(0, row.StoredCount, MaxGraphSensors);
    row.Start = field("STARTDT").AsDateTime();
    row.End = field("ENDDT").AsDateTime();
    row.Active = field("ACTIVE").AsInteger();
    row.RightAxis = field("R_AXIS").AsInteger();
    row.YMin = field("YMIN").AsFloat();
    row.YMax = field("YMAX").AsFloat();
    row.Extra = field("EXTRA").AsString();
    row.Curves.clear();
    for (int n = 1; n <= row.Count; ++n) {
        const QString s = QString::number(n);
        TMultiGraphCurve curve;
        const QString id = field("SENSOR" + s).AsString();
        // The identifier holds the station in its first 10 characters, skips one, and has the
        // sensor in the next 4.
        curve.Station = id.left(10);
        curve.Sensor = id.mid(11, 4);
        curve.ValueType = field("VALTYPE" + s).AsInteger();
        curve.SourceType = field("SRCTYPE" + s).AsInteger();
        curve.GraphType = field("GRAPHTYPE" + s).AsInteger();
        curve.Color = field("COLOR" + s).AsInteger();
        curve.TimeShift = field("TIMEDIF" + s).AsFloat();
        curve.YMin = field("YMIN" + s).AsFloat();
        curve.YMax = field("YMAX" + s).AsFloat();
        row.Curves.append(curve);
    }
    return true;
}

TCurveSettings CurveSettingsFromRow(const TMultiGraphCurve& curve, bool statusSensor)
{
    TCurveSettings s;
    s.StationNr = curve.Station;
    s.SensorNr = curve.Sensor;
    if (statusSensor) {
        // Works for a packed value as well as for separate fields: 515 with source 0, or 3 with
        // source 2, both give 515, which splits into value type 3 and source type 2. The graph
        // type keeps its default.
        const int packed = curve.ValueType + 256 * curve.SourceType;
        s.ValueType = packed & 0xFF;
        s.SourceType = packed >> 8;
    } else {
        s.ValueType = curve.ValueType;
        s.SourceType = curve.SourceType;
        s.GraphType = curve.GraphType;
    }
    s.Color = ColorFromStored(curve.Color);
    s.TimeOffset = RoundToMilliseconds(curve.TimeShift);
    s.YMin = curve.YMin;
    s.YMax = curve.YMax;
    return s;
}

TMultiGraphCurve CurveRowFromSettings(const TCurveSettings& s, bool statusSensor)
{
    TMultiGraphCurve curve;
    curve.Station = s.StationNr;
    curve.Sensor = s.SensorNr;
    if (statusSensor) {
        curve.Kind = 1;
        // Everything goes into the value type, so the row's source and graph type keep their
        // defaults; filling the source type too would count it twice on reading.
        curve.ValueType = s.ValueType + 256 * s.SourceType;
    } else {
        curve.ValueType = s.ValueType;
        curve.SourceType = s.SourceType;
        curve.GraphType = s.GraphType;
    }
    curve.Color = StoredFromColor(s.Color);
    curve.TimeShift = s.TimeOffset;
    curve.YMin = s.YMin;
    curve.YMax = s.YMax;
    return curve;
}

QColor ColorFromStored(int value)
{
    // 33023 is 0x80FF: red 255, green 128, blue 0. Bits above the lowest 24 are ignored.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int StoredFromColor(const QColor& color)
{
    // Alpha is not stored, so a translucent colour comes back opaque.
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}
