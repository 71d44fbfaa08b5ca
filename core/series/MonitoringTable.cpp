#include "core/series/MonitoringTable.h"

#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "platform/table/Table.h"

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
    views.clear();
    if (table)
        table->Close();
}

void TSensorCollection::AddSensor(const QString& name)
{
    const QString number = CheckedSensorNumber(name);
    if (IndexOf(number) >= 0)
        throw std::invalid_argument(QStringLiteral("Sensor %1 is already in the collection").arg(number).toStdString());
    names.push_back(number);
}

int TSensorCollection::IndexOf(const QString& name) const
{
    QString number;
    if (!TrySensorNumber(name, number))
        return -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == number)
            return int(i);
    return -1;
}

void TSensorCollection::CreateTable(const QString& name)
{
    views.clear();
    if (table)
        table->Close();
    else
        table = std::make_unique<TTable>();
    table->DatabaseName = WithoutTrailingSlash(folder);
    table->TableName = QStringLiteral("MONITORING") + CheckedTempTableName(name);
    table->Exclusive = false;
    table->FieldDefs = {{QStringLiteral("DATETIME"), TFieldType::DateTime, 0, false}};
    for (const QString& number : names) {
        table->FieldDefs.push_back({QStringLiteral("VALUE") + number, TFieldType::Float, 0, false});
        table->FieldDefs.push_back({QStringLiteral("FLAGS") + number, TFieldType::Word, 0, false});
    }
    table->IndexDefs = {{QStringLiteral("DATETIME"), {QStringLiteral("DATETIME")}, ixPrimary | ixUnique}};
    table->CreateTable(true);
    table->Open();
    table->SetIndexName(QString());
    for (size_t i = 0; i < names.size(); ++i)
        views.push_back(std::make_unique<TVirtualTmpSensorData>(table.get(), names[i], 1 + 2 * int(i)));
}

TVirtualTmpSensorData* TSensorCollection::View(int index) const
{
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
    PostOrCancel(*table);
    lastTime = t;
    for (const auto& view : views)
        view->LastTime = t;
}
