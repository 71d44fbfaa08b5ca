#include "export/formats/ExportWriters.h"

#include "core/base/LangTexts.h"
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

QString FreeText(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start, double end)
{
    return ExportFreeAscii(data, start, end, p, info);
}

QString TextTable(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start, double end)
{
    return ExportFbs({{&data, &p}}, info, TFbsLayout::TextTable, start, end);
}

} // namespace

TExportWriter ExportWriterOf(int exportType)
{
    switch (exportType) {
    case etFreeText:
        return FreeText;
    case etUvf:
        return ExportUvf;
    case etGw1:
        return ExportGw1Text;
    case etLgd:
        return ExportLgd;
    case etRawRecords:
        return ExportRawKRecords;
    case etFbs:
        return ExportFbsSingle;
    case etHzb:
        return ExportHzbDaf;
    case etDvwk123:
        return ExportDvwk123;
    case etCodeau:
        return ExportCodeau;
    case etZrxp:
        return ExportZrxp;
    case etLabdus2:
        return ExportLabdues2;
    case etSandre:
        return ExportSandreOfInfo;
    case etSandreBrgm:
        return ExportSandreBrgmOfInfo;
    case etLuwg:
        return ExportLuwg;
    case etDBase3:
        return ExportDbase3Writer;
    case etFbsAllSensors:
        return TextTable;
    default:
        return nullptr;
    }
}

QString RunExportWriter(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                        double end)
{
    const TExportWriter writer = ExportWriterOf(info.ExportType);
    if (!writer)
        return LangText1(9720, QString::number(info.ExportType));
    return writer(data, info, p, start, end);
}
