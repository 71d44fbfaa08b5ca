#include "script/env/functions/StationXml.h"

#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "intake/import/ImportByExtension.h"
#include "script/env/functions/FunctionHelpers.h"
#include "shell/dialogs/SensorDialogModel.h"
#include "shell/dialogs/StationDialogModel.h"

#include <QDir>
#include <QSaveFile>
#include <QStringEncoder>
#include <optional>

namespace {

// The value of the first <tag>...</tag> of text; none when the tag is missing or not closed.
std::optional<QString> TagValue(const QString& text, const QString& tag)
{
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const qsizetype start = text.indexOf(open);
    if (start < 0) {
        return std::nullopt;
    }
    const qsizetype end = text.indexOf(QStringLiteral("</") + tag + QLatin1Char('>'), start + open.size());
    if (end < 0) {
        return std::nullopt;
    }
    return text.mid(start + open.size(), end - start - open.size());
}

// The value of the first block of tag, removed from text so the next call finds the next one.
std::optional<QString> TakeBlock(QString& text, const QString& tag)
{
    const std::optional<QString> value = TagValue(text, tag);
    if (value) {
        const QString whole = QLatin1Char('<') + tag + QLatin1Char('>') + *value + QStringLiteral("</") +
                              tag + QLatin1Char('>');
        text.remove(text.indexOf(whole), whole.size());
    }
    return value;
}

QString TextOf(const QString& block, const char* tag, int width, const QString& fallback = {})
{
    const std::optional<QString> value = TagValue(block, QString::fromLatin1(tag));
    return value ? value->trimmed().left(width) : fallback;
}

int IntegerOf(const QString& block, const char* tag, int fallback)
{
    bool ok = false;
    const int value = TagValue(block, QString::fromLatin1(tag)).value_or(QString()).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

float FloatOf(const QString& block, const char* tag, float fallback)
{
    QString text = TagValue(block, QString::fromLatin1(tag)).value_or(QString()).trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const float value = text.toFloat(&ok);
    return ok ? value : fallback;
}

// The number a keyword of the table stands for; fallback for another text.
int KeywordOf(const QString& block, const char* tag, std::initializer_list<std::pair<const char*, int>> table,
              int fallback)
{
    const QString text = TagValue(block, QString::fromLatin1(tag)).value_or(QString()).trimmed().toUpper();
    for (const auto& [keyword, number] : table) {
        if (text == QLatin1String(keyword)) {
            return number;
        }
    }
    return fallback;
}

void ApplyStationTags(const QString& block, TMsParameter& p)
{
    p.Name = TextOf(block, "STATIONNAME", 40, p.Nr);
    if (const std::optional<QString> utc = TagValue(block, QStringLiteral("STATIONUTC"))) {
        p.TimeZone = UtcOffsetTextToIndex(utc->trimmed());
    }
    p.PhoneNumber = TextOf(block, "STATIONPHONENO1", 30, p.PhoneNumber);
    if (TextOf(block, "DEVICETYPE", 250).toUpper() == QLatin1String("ZUV TALLIMAR")) {
        p.DeviceType = 25;
        p.SerialSettings = QStringLiteral(" 192008N1");
    }
}

void ApplySensorTags(const QString& block, TSsParameter& p)
{
    p.Name = TextOf(block, "SENSORNAME", 40, p.Nr);
    p.Interval = IntegerOf(block, "INTERVAL", 0);
    p.Aperiodic = p.Interval == 0 ? 1 : 0;
    p.Unit = TextOf(block, "UNIT", 10);
    p.Decimals = IntegerOf(block, "RIGHTDIGITS", 2);
    p.PrintHeader = TextOf(block, "HEADLINE", 80);
    p.YAxisText = TextOf(block, "AXISLABEL", 30);
    p.GraphType = IntegerOf(block, "GRAPHTYPE", 0);
    p.YMin = FloatOf(block, "YMIN", 0);
    p.YMax = FloatOf(block, "YMAX", 50);
    p.UsageType =
        KeywordOf(block, "APPLICATIONTYPE",
                  {{"SURFACEWATER", 2}, {"GROUNDWATER", 3}, {"METEOROLOGY", 4}, {"QUALITY", 5}}, p.UsageType);
    p.WeatherCode =
        static_cast<unsigned char>(KeywordOf(block, "METEOTYPE", {{"METAR", 1}, {"NWS", 2}}, p.WeatherCode));
    const QString status = TagValue(block, QStringLiteral("STATUS")).value_or(QString());
    const int channels = std::min(IntegerOf(status, "CHANNELS", 0), MaxStatusChannels);
    if (channels > 0) {
        p.UsageType = 1;
        p.StatusChannelCount = channels;
        for (int n = 1; n <= channels; ++n) {
            const QByteArray digits = QByteArray::number(n);
            p.StatusChannels[n].ChannelName = TextOf(status, ("CHANNELNAME" + digits).constData(), 20);
            p.StatusChannels[n].ChannelText1 = TextOf(status, ("ON" + digits).constData(), 5);
            p.StatusChannels[n].ChannelText0 = TextOf(status, ("OFF" + digits).constData(), 5);
        }
    }
}

// Creates the station (folder, sensor table, tree node) or rewrites its record.
QString CreateOrUpdateStation(TStationTree& tree, int workspace, const TMsParameter& p, bool exists)
{
    const QString folder = StationFolderPath(WorkspacePaths[size_t(workspace)], p.Nr);
    if (!exists) {
        if (!QDir().mkpath(folder) || CreateSensorTable(folder, workspace) < 0) {
            return QStringLiteral("-Station folder %1 not made").arg(folder);
        }
        AddStationNode(tree, workspace, p);
    } else if (TTreeNode* node = FindStationNode(tree, workspace, p.Nr);
               node && node->Data()->Name != p.Name) {
        node->Data()->Name = p.Name;
        UpdateNodeTexts(node);
    }
    return WriteStationParams(WorkspacePaths[size_t(workspace)], p.Nr, p, workspace)
               ? QStringLiteral("+")
               : QStringLiteral("-Station %1 not written").arg(p.Nr);
}

void WriteObserverTexts(const QString& block, const QString& folder)
{
    QString observer = TagValue(block, QStringLiteral("STATIONOBSERVER")).value_or(QString());
    QStringList lines;
    while (const std::optional<QString> text = TakeBlock(observer, QStringLiteral("OBSERVERTEXT"))) {
        lines << text->trimmed();
    }
    if (lines.isEmpty()) {
        return;
    }
    QSaveFile file(folder + QStringLiteral("/ObserverTexts.txt"));
    QStringEncoder encoder("windows-1252");
    if (file.open(QIODevice::WriteOnly)) {
        file.write(encoder.encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        file.commit(); // a failure to write leaves the station as it is
    }
}

class TStationXmlService : public IStationXmlService {
public:
    QString AddStationFromXml(int workspace, const QString& text) override
    {
        QString result = QStringLiteral("-No station tree");
        InUserInterfaceThread([&] {
            if (TStationTree* tree = MainStationTree()) {
                result = ::AddStationFromXml(*tree, workspace, QString(), text);
            }
        });
        return result;
    }
};

} // namespace

int UtcOffsetTextToIndex(const QString& text)
{
    const QString signedText = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))
                                   ? text
                                   : QLatin1Char('+') + text;
    for (int index = 0; index <= 48; ++index) {
        const int minutes = (index - 24) * 30;
        const QString offset = QStringLiteral("%1%2:%3")
                                   .arg(minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                   .arg(std::abs(minutes) / 60, 2, 10, QLatin1Char('0'))
                                   .arg(std::abs(minutes) % 60, 2, 10, QLatin1Char('0'));
        if (offset == signedText) {
            return index;
        }
    }
    return -1;
}

QString AddStationFromXml(TStationTree& tree, int workspace, const QString& number, const QString& xml)
{
    if (workspace < 1 || workspace > MaxWorkspaces) {
        return QStringLiteral("-Invalid workspace");
    }
    QString station = TagValue(xml, QStringLiteral("STATION")).value_or(QString());
    const QString givenNumber = TextOf(station, "STATIONID", StationNumberLength + 1, number).toUpper();
    if (givenNumber.isEmpty()) {
        return QStringLiteral("- STATIONID missing");
    }
    QString stationNumber;
    if (!TryStationNumber(givenNumber, stationNumber)) {
        return QStringLiteral("-Invalid station number %1").arg(givenNumber);
    }
    const bool exists = StationExistsInWorkspace(tree, stationNumber, workspace);
    TMsParameter record;
    if (!exists ||
        !ReadStationParams(nullptr, WorkspacePaths[size_t(workspace)], stationNumber, workspace, record)) {
        InitStationParams(stationNumber, record);
    }
    record.Nr = stationNumber;
    ApplyStationTags(station, record);
    QString result = CreateOrUpdateStation(tree, workspace, record, exists);
    const QString folder = StationFolderPath(WorkspacePaths[size_t(workspace)], stationNumber);
    WriteObserverTexts(station, folder);
    if (result.startsWith(QLatin1Char('-')) && !exists) {
        return result;
    }
    while (const std::optional<QString> block = TakeBlock(station, QStringLiteral("SENSOR"))) {
        QString sensorNumber;
        const QString id = TextOf(*block, "SENSORID", SensorNumberLength + 1);
        if (id.isEmpty()) {
            continue;
        }
        if (!TrySensorNumber(id, sensorNumber)) {
            result = QStringLiteral("-Invalid sensor number %1").arg(id);
            continue;
        }
        TSsParameter p;
        if (FindSensorNode(tree, workspace, stationNumber, sensorNumber) == nullptr ||
            !ReadSensorParams(nullptr, folder, sensorNumber, workspace, p)) {
            InitSensorParams(sensorNumber, p);
        }
        p.Nr = sensorNumber;
        ApplySensorTags(*block, p);
        if (const QString sensorResult =
                CreateOrUpdateSensor(tree, workspace, stationNumber, sensorNumber, p, false);
            sensorResult.startsWith(QLatin1Char('-'))) {
            result = sensorResult;
        }
    }
    return result;
}

void RegisterStationXmlService(bool on)
{
    static TStationXmlService service;
    TService<IStationXmlService>::Register(on ? &service : nullptr);
}
