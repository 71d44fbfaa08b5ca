/*
 * Maps an export type code to the function that writes it and runs that function over a sensor.
 * Writers come in two shapes: those that take the end by value are wrapped and leave the caller's
 * end untouched, while those that take it by reference stand in the switch directly and can lower
 * it. RunExportWriter looks the writer up first, so a type without one is reported before a file
 * is opened.
 */
#include "export/formats/ExportWriters.h"

#include "core/base/LangTexts.h"
#include "core/base/ProgramOptionsLock.h"
#include "export/engine/ExportInfo.h"
#include "export/formats/CodeauExport.h"
#include "export/formats/DbaseExport.h"
#include "export/formats/DvwkExport.h"
#include "export/formats/FbsExport.h"
#include "export/formats/Gw1Export.h"
#include "export/formats/HzbExport.h"
#include "export/formats/Labdues2Export.h"
#include "export/formats/LgdExport.h"
#include "export/formats/LuwgExport.h"
#include "export/formats/RawKRecordExport.h"
#include "export/formats/SandreExport.h"
#include "export/formats/UvfExport.h"
#include "export/formats/ZrxpExport.h"
#include "export/text/FreeTextExport.h"

namespace {

QString FreeText(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start, double& end)
{
    return ExportFreeAscii(data, start, end, p, info);
}

QString TextTable(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                  double& end)
{
    return ExportFbs({{&data, &p}}, info, TFbsLayout::TextTable, start, end);
}

// A writer that writes every value up to the end it is given.
template <TExportWriter Writer>
QString WholeRange(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                   double& end)
{
    // Writer is a template argument, so each instantiation is a plain function that fits
    // TRangeWriter. It gets end by value, so the caller's end comes back unchanged.
    return Writer(data, info, p, start, end);
}

} // namespace

TRangeWriter ExportWriterOf(int exportType)
{
    switch (exportType) {
    case etFreeText:
        return FreeText;
    case etUvf:
        return WholeRange<ExportUvf>;
    case etGw1:
        return WholeRange<ExportGw1Text>;
    case etLgd:
        return WholeRange<ExportLgd>;
    case etRawRecords:
        return WholeRange<ExportRawKRecords>;
    case etFbs:
        return WholeRange<ExportFbsSingle>;
    case etHzb:
        return WholeRange<ExportHzbDaf>;
    case etDvwk123:
        return WholeRange<ExportDvwk123>;
    case etCodeau:
        return WholeRange<ExportCodeau>;
    case etZrxp:
        // Has the by-reference signature itself, as ExportLuwg and ExportDbase3 do, and needs no
        // wrapper; wrapping it would lose a lowered end.
        return ExportZrxp;
    case etLabdus2:
        return WholeRange<ExportLabdues2>;
    case etSandre:
        return WholeRange<ExportSandreOfInfo>;
    case etSandreBrgm:
        return WholeRange<ExportSandreBrgmOfInfo>;
    case etLuwg:
        return ExportLuwg;
    case etDBase3:
        return ExportDbase3;
    case etFbsAllSensors:
        return TextTable;
    default:
        return nullptr;
    }
}

QString RunExportWriter(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                        double& end)
{
    const TRangeWriter writer = ExportWriterOf(info.ExportType);
    if (!writer)
        return LangText1(9720, QString::number(info.ExportType));
    // A named local, so that it lives until the writer has returned: writers such as ExportFbs
    // read CurrentProgramOptions while they run.
    const TOperationOptions options;
    return writer(data, info, p, start, end);
}
