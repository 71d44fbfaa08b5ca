/*
 * Builds a table with a time column and a value and flags column pair for each sensor, and fills
 * it row by row. Sensor names are gathered first; creating the table then turns them into columns
 * and makes one view per name in the same order, so a position in the name list is also a position
 * in the view list. Incoming readings wait in the views until a row is appended, which copies them
 * all into the shared table.
 */
#include "core/series/MonitoringTable.h"

#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "platform/table/Table.h"

#include <algorithm>
#include <stdexcept>

// ---- TVirtualTmpSensorData

TVirtualTmpSensorData::TVirtualTmpSensorData(TTable* sharedTable, const QString& sensorName, int valueColumn)
    : SensorName(sensorName), ValueColumn(valueColumn)
{
    Attach(sharedTable, valueColumn, valueColumn + 1);
}

void TVirtualTmpSensorData::Last()
{
    table->Last();
    ReadCurrent(TReselect::Keep, false);
}

double TVirtualTmpSensorData::TransformValue(double, double)
{
    throw std::logic_error("TransformValue is not provided for monitoring columns");
}

double TVirtualTmpSensorData::ReTransformValue(double, double)
{
    throw std::logic_error("ReTransformValue is not provided for monitoring columns");
}

// ---- TSensorCollection

TSensorCollection::TSensorCollection(const QString& folder) : folder(folder) {}

TSensorCollection::~TSensorCollection()
{
    // The views work on the table through a plain pointer, so they go first. Left to member
    // destruction, the table, declared after them, would be destroyed before them.
    views.clear();
    if (table)
        table->Close();
}

namespace {

// "VALUE" and the longest sensor name keep to the 25 characters of a column name.
constexpr int LongestSensorName = 20;

// A sensor name follows VALUE and FLAGS in its column names as it is given, so it holds only
// letters, digits and "_": a column name stays a plain name wherever the table goes.
void CheckSensorName(const QString& name)
{
    // Explicit ASCII ranges turn away accented letters and other scripts' digits, which a Unicode
    // letter or digit test would accept.
    const bool plain = std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
    if (name.isEmpty() || name.size() > LongestSensorName || !plain)
        throw EInvalidNumber(
            QStringLiteral("Invalid sensor name \"%1\": it must be 1 to %2 letters, digits or \"_\".")
                .arg(name)
                .arg(LongestSensorName));
}

} // namespace

void TSensorCollection::AddSensor(const QString& name)
{
    CheckSensorName(name);
    // Column names differ only where their letters differ in more than case.
    if (IndexOf(name) >= 0)
        throw std::invalid_argument(
            QStringLiteral("Sensor %1 is already in the collection").arg(name).toStdString());
    names.push_back(name);
}

int TSensorCollection::IndexOf(const QString& name) const
{
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void TSensorCollection::CreateTable(const QString& name)
{
    // The table object is reused on a second call, so views of the old column layout must go
    // before it is closed and redefined.
    views.clear();
    if (table)
        table->Close();
    else
        table = std::make_unique<TTable>();
    table->DatabaseName = WithoutTrailingSlash(folder);
    table->TableName = QStringLiteral("MONITORING") + CheckedTempTableName(name);
    table->Exclusive = false;
    table->FieldDefs = {{QStringLiteral("DATETIME"), TFieldType::DateTime, 0, false}};
    for (const QString& sensor : names) {
        table->FieldDefs.push_back({QStringLiteral("VALUE") + sensor, TFieldType::Float, 0, false});
        table->FieldDefs.push_back({QStringLiteral("FLAGS") + sensor, TFieldType::Word, 0, false});
    }
    table->IndexDefs = {{QStringLiteral("DATETIME"), {QStringLiteral("DATETIME")}, ixPrimary | ixUnique}};
    table->CreateTable(true);
    table->Open();
    table->SetIndexName(QString());
    // Column 0 is DATETIME and each sensor takes two columns: the third sensor (i = 2) has its
    // value in column 5 and its flags in column 6.
    for (size_t i = 0; i < names.size(); ++i)
        views.push_back(std::make_unique<TVirtualTmpSensorData>(table.get(), names[i], 1 + 2 * int(i)));
}

TVirtualTmpSensorData* TSensorCollection::View(int index) const
{
    // A -1 from IndexOf ends here as null, as does a sensor added since the last CreateTable,
    // which has a name but no view yet.
    return index >= 0 && size_t(index) < views.size() ? views[size_t(index)].get() : nullptr;
}

TVirtualTmpSensorData* TSensorCollection::ViewOf(const QString& name) const
{
    return View(IndexOf(name));
}

void TSensorCollection::SetValue(const QString& name, std::uint16_t flags, float value)
{
    const int index = IndexOf(name);
    if (index < 0)
        throw std::out_of_range(QStringLiteral("Sensor %1 is not in the collection").arg(name).toStdString());
    TVirtualTmpSensorData* view = View(index);
    if (!view)
        throw std::logic_error("The monitoring table has not been created");
    // Pending readings are not cleared by AppendRow: a sensor without a new reading repeats its
    // last one, and one never set since CreateTable writes 0 for both.
    view->PendingValue = value;
    view->PendingFlags = flags;
}

void TSensorCollection::AppendRow(double t)
{
    if (!table || !table->Active())
        throw std::logic_error("The monitoring table has not been created");
    table->Append();
    table->FieldByName(QStringLiteral("DATETIME")).SetAsDateTime(TableTimeKey(t));
    for (const auto& view : views) {
        table->Fields(view->ValueColumn).SetAsFloat(view->PendingValue);
        table->Fields(view->ValueColumn + 1).SetAsInteger(view->PendingFlags);
    }
    // The last times move only after the post, so a row refused for a duplicate time leaves them
    // unchanged.
    PostOrCancel(*table);
    lastTime = t;
    for (const auto& view : views)
        view->LastTime = t;
}
