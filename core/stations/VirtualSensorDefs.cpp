/*
 * Saves and restores virtual sensor definitions as rows of fixed-column text. A definition becomes
 * one header cell followed by one cell per source, and reading takes the rows back in the same
 * order, because no column stores the source index. The build and parse functions share their
 * column positions and must be changed in pairs. Both pick the layout from def.VirtualType(), and
 * their static_casts hold only while that value matches the object's class.
 */
#include "core/stations/VirtualSensorDefs.h"

#include "core/base/MessageService.h"
#include "core/base/StationNumbers.h"
#include "core/db/DatabaseSessions.h"
#include "core/stations/CellColumns.h"
#include "platform/table/Table.h"

#include <QDir>

TViSs::TViSs()
{
    // ETA and time correction tables do not store this flag, so for those kinds a fresh definition
    // still has it true after a read.
    SourceInterpolate.Fill(true);
}

TViFormel::TViFormel()
{
    Formula.Fill(QStringLiteral("0"));
    // Starts at 2 because reading and writing both skip Condition[1], which stays empty.
    for (int i = 2; i <= ViSsSourceCount; i++)
        Condition[i] = QStringLiteral("False");
}

// Copies through the derived class, so the formula arrays and Y0 come along; the protected copy
// constructor of TViSs keeps callers from copying just the base part.
std::unique_ptr<TViSs> TViFormel::Clone() const
{
    return std::make_unique<TViFormel>(*this);
}

std::unique_ptr<TViSs> TViETA::Clone() const
{
    return std::make_unique<TViETA>(*this);
}

std::unique_ptr<TViSs> TViTabelle::Clone() const
{
    return std::make_unique<TViTabelle>(*this);
}

std::unique_ptr<TViSs> TViTimeCorrection::Clone() const
{
    return std::make_unique<TViTimeCorrection>(*this);
}

std::unique_ptr<TViSs> CreateVirtualDefinition(int virtualType)
{
    switch (virtualType) {
    case vtFormula:
        return std::make_unique<TViFormel>();
    case vtEta:
        return std::make_unique<TViETA>();
    case vtTable:
        return std::make_unique<TViTabelle>();
    case vtTimeCorrection:
        return std::make_unique<TViTimeCorrection>();
    // vtNone and unknown numbers end here, so a caller has to test the result before using it.
    default:
        return nullptr;
    }
}

// ---- Definition tables

namespace {
// Source rows of each kind's table.
int SourceRowCount(int virtualType)
{
    // Reader and writer both loop to this count. It must not exceed ViSsSourceCount, or the
    // one-based arrays throw std::out_of_range.
    switch (virtualType) {
    case vtFormula:
        return 6;
    case vtEta:
        return 2;
    case vtTable:
        return 1;
    case vtTimeCorrection:
        return 2;
    default:
        return 0;
    }
}

// Formula and table sources also carry interpolation, parameter and time offset.
bool HasSourceDetails(int virtualType)
{
    return virtualType == vtFormula || virtualType == vtTable;
}

QString BlankCell(int virtualType)
{
    return QString(VirtualDefCellWidth(virtualType), QLatin1Char(' '));
}

// Points table at the sensor's definition table in the station folder's session.
void PointAtVirtualDefTable(TTable& table, const QString& stationFolder, int virtualType,
                            const QString& sensor)
{
    table.DatabaseName = stationFolder;
    AssignFolderSession(table, 0);
    table.TableName = VirtualDefTableName(virtualType, sensor);
}
}  // namespace

QString VirtualDefTableName(int virtualType, const QString& sensor)
{
    // Kind 1 with the checked number 0042 gives SCV10042.
    return QStringLiteral("SCV%1").arg(virtualType) + CheckedSensorNumber(sensor);
}

int VirtualDefCellWidth(int virtualType)
{
    switch (virtualType) {
    case vtEta:
        return 50;
    case vtTimeCorrection:
        return 100;
    default:
        return 200;
    }
}

void CreateVirtualDefTable(const QString& stationFolder, int virtualType, const QString& sensor)
{
    TTable table;
    PointAtVirtualDefTable(table, stationFolder, virtualType, sensor);
    // Only formula tables have FORMEL and IF_, so access to these fields has to stay behind a
    // check for vtFormula.
    if (virtualType == vtFormula)
        table.FieldDefs = {TFieldDef{QStringLiteral("FORMEL"), TFieldType::String, FormulaCellWidth, false},
                           TFieldDef{QStringLiteral("IF_"), TFieldType::String, ConditionCellWidth, false}};
    table.FieldDefs.push_back(
        TFieldDef{QStringLiteral("SENSOR"), TFieldType::String, VirtualDefCellWidth(virtualType), false});
    table.CreateTable();
}

QString BuildVirtualHeaderCell(const TViSs& def)
{
    const int kind = def.VirtualType();
    QString cell = BlankCell(kind);
    // The same setting sits in different columns per kind: InvalidSourceMode is in column 51 for a
    // formula, 27 for ETA and table, and 26 for time correction. Start columns 1, 26 and 51 leave
    // 25 characters for each packed float.
    switch (kind) {
    case vtFormula:
        PutFloatColumn(cell, 1, PackedFloatWidth, static_cast<const TViFormel&>(def).Y0);
        PutFloatColumn(cell, 26, PackedFloatWidth, def.ValidFrom);
        PutIntColumn(cell, 51, 1, def.InvalidSourceMode);
        break;
    case vtEta:
        PutFloatColumn(cell, 1, PackedFloatWidth, def.ValidFrom);
        PutIntColumn(cell, 26, 1, static_cast<const TViETA&>(def).EtaParam);
        PutIntColumn(cell, 27, 1, def.InvalidSourceMode);
        break;
    case vtTable:
        PutFloatColumn(cell, 1, PackedFloatWidth, def.ValidFrom);
        PutIntColumn(cell, 26, 1, static_cast<const TViTabelle&>(def).TableParam);
        PutIntColumn(cell, 27, 1, def.InvalidSourceMode);
        break;
    case vtTimeCorrection: {
        const auto& t = static_cast<const TViTimeCorrection&>(def);
        PutFloatColumn(cell, 1, PackedFloatWidth, def.ValidFrom);
        PutIntColumn(cell, 26, 1, def.InvalidSourceMode);
        PutIntColumn(cell, 27, 1, t.CorrectionMode);
        PutIntColumn(cell, 28, 1, t.CorrectionUTC);
        PutIntColumn(cell, 29, 10, t.CorrectionUnit);
        break;
    }
    }
    return cell;
}

QString BuildVirtualSourceCell(const TViSs& def, int j)
{
    const int kind = def.VirtualType();
    QString cell = BlankCell(kind);
    PutTextColumn(cell, 1, 10, def.SourceStation[j]);
    PutTextColumn(cell, 11, 4, def.SourceSensor[j]);
    // Without these details a cell uses just columns 1 to 14, which fits the 50 characters of an
    // ETA cell.
    if (HasSourceDetails(kind)) {
        PutTextColumn(cell, 15, 1, def.SourceInterpolate[j] ? QStringLiteral("T") : QStringLiteral("F"));
        PutIntColumn(cell, 16, 1, def.SourceParam[j]);
        PutFloatColumn(cell, 17, PackedFloatWidth, def.SourceOffset[j]);
    }
    return cell;
}

void ParseVirtualHeaderCell(const QString& cell, TViSs& def, const QString& context)
{
    const int kind = def.VirtualType();
    // Formula headers keep Y0 in front, which moves the start date to column 26. Columns count
    // from 1 but QString::mid from 0, so the blank test below begins at index 25.
    const int validFromColumn = kind == vtFormula ? 26 : 1;
    if (kind == vtFormula)
        static_cast<TViFormel&>(def).Y0 =
            static_cast<float>(GetFloatColumn(cell, 1, PackedFloatWidth, 0, context, QStringLiteral("Y0")));
    // A blank start means "from the beginning".
    def.ValidFrom = cell.mid(validFromColumn - 1, PackedFloatWidth).trimmed().isEmpty()
                        ? 0
                        : GetFloatColumn(cell, validFromColumn, PackedFloatWidth, 0, context, QStringLiteral("ValidFrom"));
    switch (kind) {
    case vtFormula:
        def.InvalidSourceMode = GetIntColumn(cell, 51, 1, 0);
        break;
    case vtEta:
        static_cast<TViETA&>(def).EtaParam = GetIntColumn(cell, 26, 1, 0);
        def.InvalidSourceMode = GetIntColumn(cell, 27, 1, 0);
        break;
    case vtTable:
        static_cast<TViTabelle&>(def).TableParam = GetIntColumn(cell, 26, 1, 0);
        def.InvalidSourceMode = GetIntColumn(cell, 27, 1, 0);
        break;
    case vtTimeCorrection: {
        auto& t = static_cast<TViTimeCorrection&>(def);
        def.InvalidSourceMode = GetIntColumn(cell, 26, 1, 0);
        t.CorrectionMode = GetIntColumn(cell, 27, 1, 0);
        t.CorrectionUTC = GetIntColumn(cell, 28, 1, 0);
        t.CorrectionUnit = GetIntColumn(cell, 29, 10, 1);
        break;
    }
    }
}

void ParseVirtualSourceCell(const QString& cell, int j, TViSs& def)
{
    // Indexes 0 to 9 and 10 to 13 are columns 1 to 10 and 11 to 14 of the built cell. The text is
    // upper-cased, so names written in lower case come back changed.
    def.SourceStation[j] = cell.mid(0, 10).trimmed().toUpper();
    def.SourceSensor[j] = cell.mid(10, 4).trimmed().toUpper();
    if (HasSourceDetails(def.VirtualType())) {
        def.SourceInterpolate[j] = GetFlagColumn(cell, 15);
        def.SourceParam[j] = GetIntColumn(cell, 16, 1, 0);
        def.SourceOffset[j] = GetFloatColumnTolerant(cell, 17, PackedFloatWidth, 0);
    }
}

bool ReadVirtualDefinition(const QString& stationFolder, const QString& sensor, TViSs& def)
{
    const int kind = def.VirtualType();
    TTable table;
    PointAtVirtualDefTable(table, stationFolder, kind, sensor);
    if (!table.Exists())
        return false;
    table.ReadOnly = true;
    table.Open();
    table.First();
    // An existing table without rows counts as found: the result is true and def keeps what the
    // caller put in.
    if (table.Eof())
        return true;
    const QString context = QStringLiteral("Virtual sensor definition %1 in %2")
                                .arg(table.TableName, QDir::toNativeSeparators(stationFolder));
    ParseVirtualHeaderCell(table.FieldByName("SENSOR").AsString(), def, context);
    table.Next();
    // Stops early when the table has fewer rows; the remaining sources then keep their previous
    // values, so defaults are only certain if def came in freshly constructed.
    for (int j = 1; j <= SourceRowCount(kind) && !table.Eof(); j++, table.Next()) {
        ParseVirtualSourceCell(table.FieldByName("SENSOR").AsString(), j, def);
        if (kind == vtFormula) {
            auto& formula = static_cast<TViFormel&>(def);
            formula.Formula[j] = table.FieldByName("FORMEL").AsString();
            if (j >= 2)
                formula.Condition[j] = table.FieldByName("IF_").AsString();
        }
    }
    return true;
}

void WriteVirtualDefinition(const QString& stationFolder, const QString& sensor, const TViSs& def)
{
    const int kind = def.VirtualType();
    TTable table;
    PointAtVirtualDefTable(table, stationFolder, kind, sensor);
    // The new table is made through a separate TTable that is gone again before the exclusive open
    // below.
    if (!table.Exists())
        CreateVirtualDefTable(stationFolder, kind, sensor);
    table.Exclusive = true;
    table.Open();
    // Emptying and refilling is one transaction, so a failure leaves the old definition whole.
    table.StartTransaction();
    try {
        table.EmptyTable();
        table.Append();
        table.FieldByName("SENSOR").SetAsString(BuildVirtualHeaderCell(def));
        table.Post();
        // Unused sources get a row too. Leaving one out would shift the later ones, since source 3
        // is recognized just by being the fourth row.
        for (int j = 1; j <= SourceRowCount(kind); j++) {
            table.Append();
            table.FieldByName("SENSOR").SetAsString(BuildVirtualSourceCell(def, j));
            if (kind == vtFormula) {
                const auto& formula = static_cast<const TViFormel&>(def);
                table.FieldByName("FORMEL").SetAsString(formula.Formula[j]);
                if (j >= 2)
                    table.FieldByName("IF_").SetAsString(formula.Condition[j]);
            }
            table.Post();
        }
        table.Commit();
    } catch (...) {
        // A row still being inserted is dropped first, so that the rollback runs with no pending
        // edit; the original exception then goes on to the caller.
        if (table.State() == TTableState::Insert || table.State() == TTableState::Edit)
            table.Cancel();
        table.Rollback();
        throw;
    }
}
