#pragma once

// The graph window's spreadsheet command belongs to the export subsystem above the graph; it
// registers this service at start-up, asks for the file itself and shows its own messages. While
// the slot is empty the graph window keeps the command disabled.

#include "core/base/ServiceRegistry.h"

class QWidget;
class TSensorData;
struct TSsParameter;

// The shown sensor's stored series over the shown range, as single values (value type 0) or
// day, month or year figures (1-3) of the source type (0 mean, 1 weighted mean, 2 total).
struct TGraphSheetRequest {
    TSensorData* Data = nullptr;
    const TSsParameter* Params = nullptr;
    int ValueType = 0;
    int SourceType = 0;
    double Start = 0;
    double End = 0;
    QWidget* Parent = nullptr;
};

class IGraphSheetExportService {
public:
    virtual ~IGraphSheetExportService() = default;
    virtual void ExportSensorToSheet(const TGraphSheetRequest& request) = 0;
};

using GraphSheetExportService = TService<IGraphSheetExportService>;
