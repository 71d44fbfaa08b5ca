#include "export/sheets/SideBySideCursors.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/series/MonitoringTable.h"
#include "export/engine/ExportRange.h"

#include <algorithm>

namespace {

constexpr double TenthOfSecond = 1.0 / TenthsPerDay;
constexpr int TextTooManySensors = 9981;

} // namespace

QString SideBySideCountError(size_t count)
{
    if (count == 0 || count > size_t(MaxSheetSensors))
        return LangText1(TextTooManySensors, QString::number(MaxSheetSensors));
    return {};
}

TSideBySideCursors::TSideBySideCursors(const std::vector<TSheetSensor>& sensors)
    : sensors(sensors), monitoring(std::all_of(sensors.begin(), sensors.end(), [](const TSheetSensor& s) {
          return dynamic_cast<TVirtualTmpSensorData*>(s.Data) != nullptr;
      }))
{
}

void TSideBySideCursors::Position(double start)
{
    if (monitoring) {
        if (start == 0)
            First().First();
        else
            First().Locate(start + TenthOfSecond);
        ReadSharedRow();
        return;
    }
    for (const TSheetSensor& s : sensors)
        s.Data->Locate(start + TenthOfSecond);
}

bool TSideBySideCursors::RowNotAfter(double end) const
{
    return ValueNotAfter(First(), end);
}

bool TSideBySideCursors::HasValue(size_t sensor) const
{
    return monitoring || !sensors[sensor].Data->AtEnd;
}

void TSideBySideCursors::Step()
{
    if (monitoring) {
        First().MoveBy(1);
        ReadSharedRow();
        return;
    }
    for (const TSheetSensor& s : sensors)
        if (!s.Data->AtEnd)
            s.Data->MoveBy(1);
}

void TSideBySideCursors::ReadSharedRow() const
{
    for (size_t i = 1; i < sensors.size(); ++i)
        static_cast<TVirtualTmpSensorData*>(sensors[i].Data)->ReadRow();
}
