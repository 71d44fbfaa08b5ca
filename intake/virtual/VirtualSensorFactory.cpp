/*
 * Picks the class that computes a virtual sensor by the kind in its record and hands it the reader
 * of the sensor's own series. The result can be null, so callers have to test it before use.
 */
#include "intake/virtual/VirtualSensorFactory.h"

#include "intake/virtual/EtaSensor.h"
#include "intake/virtual/FormelSensor.h"
#include "intake/virtual/TableSensor.h"
#include "intake/virtual/TimeCorrectionSensor.h"

std::unique_ptr<TVirtualSensor> CreateVirtualSensor(const TSsParameter& params, int workspace,
                                                    std::unique_ptr<TBinSensorData> own,
                                                    const QString& station, const QString& workspaceFolder)
{
    // The definition must exist and be of the same kind as the record: a vtTable record holding a
    // vtEta definition gives null. The reader passed in own is then released with the parameter,
    // not given back.
    if (!params.VirtualDef || params.VirtualDef->VirtualType() != params.VirtualType)
        return nullptr;
    switch (params.VirtualType) {
    case vtFormula:
        return std::make_unique<TVirtualFormelSensor>(params, workspace, std::move(own), station,
                                                      workspaceFolder);
    case vtEta:
        return std::make_unique<TVirtualETASensor>(params, workspace, std::move(own), station,
                                                   workspaceFolder);
    case vtTable:
        return std::make_unique<TVirtualTableSensor>(params, workspace, std::move(own), station,
                                                     workspaceFolder);
    case vtTimeCorrection:
        return std::make_unique<TVirtualTimeCorrectionSensor>(params, workspace, std::move(own), station,
                                                              workspaceFolder);
    default:
        return nullptr;
    }
}
