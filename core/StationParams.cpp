#include "core/StationParams.h"

void GetActiveReference(const TSsParameter& p, int& refOp, float& refValue)
{
    refOp = 0;
    refValue = 0;
    if (!p.RefActive)
        return;
    for (int i = RefRecordCount; i >= 1; i--) {
        const TRefRecord& record = p.RefRecords[i];
        if (record.RefDate != 0 && record.RefOp != 0) {
            refOp = record.RefOp;
            refValue = record.RefValue;
            return;
        }
    }
}
