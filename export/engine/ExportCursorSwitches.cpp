/*
 * Overrides three switches of a sensor cursor during an export: the constructor saves them and the
 * destructor puts them back. Changes are followed by Rescan so that values read under old switches
 * are not used. The cursor is held by reference and must outlive this object.
 */
#include "export/engine/ExportCursorSwitches.h"

#include "core/series/SensorDataUnit.h"

TCursorSwitches::TCursorSwitches(TSensorData& data)
    : data(data), savedTransform(data.Transform), savedReference(data.UseReference),
      savedOriginal(data.ShowOriginal)
{
}

TCursorSwitches::~TCursorSwitches()
{
    // Compared before the restore, as afterwards nothing would differ; an unchanged cursor is not
    // rescanned.
    const bool changed = data.Transform != savedTransform || data.UseReference != savedReference ||
                         data.ShowOriginal != savedOriginal;
    data.Transform = savedTransform;
    data.UseReference = savedReference;
    data.ShowOriginal = savedOriginal;
    if (changed)
        Rescan();
}

void TCursorSwitches::FollowSettings(int scaling, int reference)
{
    const bool transform = scaling == 1 ? data.Transform : scaling == 2;
    const bool useReference = reference == 1 ? data.UseReference : reference == 2;
    // Returning early spares a rescan when the settings already match.
    if (transform == data.Transform && useReference == data.UseReference)
        return;
    data.Transform = transform;
    data.UseReference = useReference;
    Rescan();
}

void TCursorSwitches::StoredValues()
{
    data.Transform = false;
    data.UseReference = false;
    Rescan();
}

void TCursorSwitches::Unedited(bool unedited)
{
    if (unedited == data.ShowOriginal)
        return;
    data.ShowOriginal = unedited;
    Rescan();
}

// A stored series' bounds (last valid value) depend on the switches, and a loaded block holds
// values read under the old ones.
void TCursorSwitches::Rescan()
{
    if (auto* stored = dynamic_cast<TBinSensorData*>(&data))
        stored->ScanSeriesBounds();
    else
        data.First();
}
