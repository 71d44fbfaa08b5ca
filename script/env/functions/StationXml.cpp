/*
 * Turns an XML station description into a station record, a file of observer texts and sensor
 * records, and keeps the station tree in step. The station comes first because its sensors are
 * stored in its folder; then come the observer texts, then the SENSOR blocks, cut one after the
 * other from a local copy of the STATION text. A value that does not fit travels as ERefusedTag
 * and is caught per station step or per sensor, so the rest still goes in. Other failures travel
 * as result texts beginning with "-", a later one replacing an earlier one.
 */
#include "script/env/functions/StationXml.h"

#include "core/base/LangTexts.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "intake/import/ImportByExtension.h"
#include "platform/files/FileReplace.h"
#include "script/env/functions/FunctionHelpers.h"
#include "script/env/functions/StationXmlTags.h"
#include "script/env/functions/StationXmlVirtual.h"
#include "shell/admin/SensorDefinitionChanges.h"
#include "shell/dialogs/SensorDialogModel.h"
#include "shell/dialogs/StationDialogModel.h"

#include <QDir>
#include <QStringEncoder>
#include <climits>
#include <functional>
#include <optional>

namespace {

// The station's communication text (the record's second communication text) holds a satellite
// platform's identity and line speed.
constexpr int CommTextWidth = 30;

constexpr int AperiodicText = 317;
constexpr int DoesNotFitText = 9220;
constexpr int StationStoredText = 9221;
constexpr int IntervalOfDataText = 9222;
constexpr int SensorNotStoredText = 9223;

// Appends what the tag adds to the communication text, refusing rather than cutting a part that
// does not fit the record.
void ExtendCommText(QString& text, const char* tag, const QString& part)
{
    // "PLATFORM ID:" takes 12 of the 30 places and CR LF with "BAUDRATE:" another 11, so a
    // 4-character id and a 3-digit rate (12 + 4 + 11 + 3) just fit.
    if (text.size() + part.size() > CommTextWidth) {
        throw ERefusedTag(QString::fromLatin1(tag),
                          LangText2(DoesNotFitText, part.trimmed(), QString::number(CommTextWidth)));
    }
    text += part;
}

// "PLATFORM ID:" + id becomes the communication text; a baud rate adds CR LF + "BAUDRATE:" + rate.
void ApplyPlatformTags(const QString& block, TMsParameter& p)
{
    // Without an id tag the rate is appended to the text already in the record; an id tag starts
    // the text afresh.
    QString text = p.CommText2.trimmed();
    if (const std::optional<QString> id = XmlTagValue(block, QStringLiteral("STATIONPLATFORMID"))) {
        text.clear();
        ExtendCommText(text, "STATIONPLATFORMID", QStringLiteral("PLATFORM ID:") + id->trimmed());
        // Stored before the rate is tried: when the rate is refused, the new id still stays in the
        // record.
        p.CommText2 = text;
    }
    if (const std::optional<QString> rate = XmlTagValue(block, QStringLiteral("STATIONPLATFORMBAUDRATE"))) {
        ExtendCommText(text, "STATIONPLATFORMBAUDRATE", QStringLiteral("\r\nBAUDRATE:") + rate->trimmed());
        p.CommText2 = text;
    }
}

// Empty when every station tag was taken, else the refusal of the last one that was not (the
// station is written without it).
QString ApplyStationTags(const QString& block, TMsParameter& p)
{
    QString refusal;
    // Runs one step and keeps its refusal, so that the steps after it are still carried out.
    const auto take = [&refusal](const std::function<void()>& apply) {
        try {
            apply();
        } catch (const ERefusedTag& e) {
            refusal = e.Message();
        }
    };
    take([&] { p.Name = XmlText(block, "STATIONNAME", 40, p.Nr); });
    if (const std::optional<QString> utc = XmlTagValue(block, QStringLiteral("STATIONUTC"))) {
        p.TimeZone = UtcOffsetTextToIndex(utc->trimmed());
    }
    // Must come before the device type, which derives the communication type from the phone number
    // now in the record.
    take([&] { p.PhoneNumber = XmlText(block, "STATIONPHONENO1", 30, p.PhoneNumber); });
    if (XmlText(block, "DEVICETYPE", INT_MAX).toUpper() == QLatin1String("ZUV TALLIMAR")) {
        p.DeviceType = 25;
        p.CommType = p.PhoneNumber.trimmed().isEmpty() ? 0 : 1; // dialled when it has a number
        p.ProtocolType = 0;
        p.SerialSettings = QStringLiteral(" 192008N1");
    }
    take([&] { ApplyPlatformTags(block, p); });
    return refusal;
}

// Raises ERefusedTag for a value that cannot be taken; the sensor is then left as it is.
void ApplySensorTags(const QString& block, TSsParameter& p)
{
    // p is filled field by field, so a refusal further down leaves it half changed; the caller
    // passes a working copy and drops it then. Where a fixed default is given, a missing tag
    // resets the field instead of keeping the stored value: without RIGHTDIGITS a sensor goes to 2
    // decimals.
    p.Name = XmlText(block, "SENSORNAME", 40, p.Nr);
    p.Interval = XmlInteger(block, "INTERVAL", 0);
    p.Aperiodic = p.Interval == 0 ? 1 : 0;
    p.Unit = XmlText(block, "UNIT", 10);
    p.Decimals = XmlInteger(block, "RIGHTDIGITS", 2);
    p.PrintHeader = XmlText(block, "HEADLINE", 80);
    p.YAxisText = XmlText(block, "AXISLABEL", 30);
    p.GraphType = XmlInteger(block, "GRAPHTYPE", 0);
    p.YMin = XmlFloat(block, "YMIN", 0);
    p.YMax = XmlFloat(block, "YMAX", 50);
    p.UsageType =
        XmlKeyword(block, "APPLICATIONTYPE",
                  {{"SURFACEWATER", 2}, {"GROUNDWATER", 3}, {"METEOROLOGY", 4}, {"QUALITY", 5}}, p.UsageType);
    p.WeatherCode =
        static_cast<unsigned char>(XmlKeyword(block, "METEOTYPE", {{"METAR", 1}, {"NWS", 2}}, p.WeatherCode));
    const QString status = XmlTagValue(block, QStringLiteral("STATUS")).value_or(QString());
    // The cap holds channel numbers within MaxStatusChannels however many the description claims.
    // A missing STATUS block reads as 0 channels and leaves those already in p alone.
    const int channels = std::min(XmlInteger(status, "CHANNELS", 0), MaxStatusChannels);
    if (channels > 0) {
        // Status channels overrule APPLICATIONTYPE, so this has to follow the keyword above.
        p.UsageType = 1;
        p.StatusChannelCount = channels;
        for (int n = 1; n <= channels; ++n) {
            const QByteArray digits = QByteArray::number(n);
            p.StatusChannels[n].ChannelName = XmlText(status, ("CHANNELNAME" + digits).constData(), 20);
            p.StatusChannels[n].ChannelText1 = XmlText(status, ("ON" + digits).constData(), 5);
            p.StatusChannels[n].ChannelText0 = XmlText(status, ("OFF" + digits).constData(), 5);
        }
    }
    ApplyVirtualTags(block, p);
}

// The storage interval as the sensor dialog lists it.
QString IntervalText(const TSsParameter& p)
{
    if (p.Aperiodic)
        return LangText(AperiodicText);
    const int index = SensorIntervalIndex(p.Interval);
    // The interval counts tenths of a second: 25, when the list has no entry for it, reads "2.5
    // sec".
    return index >= 0 ? SensorIntervalTexts()[index] : QStringLiteral("%1 sec").arg(p.Interval / 10.0);
}

// The result of a sensor block that was left as it is.
QString SensorNotStored(const ERefusedTag& refusal, const QString& sensor)
{
    return refusal.Message() + QLatin1Char(' ') + LangText1(SensorNotStoredText, sensor);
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
    }
    // The tree is refreshed only after the record is written, so a failed write leaves an existing
    // station's node as it was.
    if (!WriteStationParams(WorkspacePaths[size_t(workspace)], p.Nr, p, workspace)) {
        return QStringLiteral("-Station %1 not written").arg(p.Nr);
    }
    RefreshTreeStation(&tree, workspace, p);
    return QStringLiteral("+");
}

// "" or why ObserverTexts.txt could not be written ("-..."): the station stays as it is.
QString WriteObserverTexts(const QString& block, const QString& folder)
{
    QString observer = XmlTagValue(block, QStringLiteral("STATIONOBSERVER")).value_or(QString());
    QStringList lines;
    while (const std::optional<QString> text = TakeXmlBlock(observer, QStringLiteral("OBSERVERTEXT"))) {
        lines << text->trimmed();
    }
    // Without observer texts the file is not touched, so an earlier one remains.
    if (lines.isEmpty()) {
        return {};
    }
    const QString path = folder + QStringLiteral("/ObserverTexts.txt");
    QStringEncoder encoder("windows-1252");
    const QString error =
        ReplaceFileContents(path, encoder.encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    return error.isEmpty() ? QString() : QStringLiteral("-File %1 not written: %2").arg(path, error);
}

class TStationXmlService : public IStationXmlService {
public:
    QString AddStationFromXml(int workspace, const QString& text) override
    {
        // This answer stands when there is no main tree. The lambda writes to the local result by
        // reference, so InUserInterfaceThread has to have finished it before returning.
        QString result = QStringLiteral("-No station tree");
        InUserInterfaceThread([&] {
            if (TStationTree* tree = MainStationTree()) {
                // The :: picks the free function instead of this method. The empty number makes a
                // STATIONID in the text compulsory.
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
        // Index 26 gives 60 minutes and "+01:00", index 23 gives -30 and "-00:30". The sign is
        // written apart from the hours because -30 / 60 is 0 and would lose it. "+05:45" lies
        // between two steps and ends in -1.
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
    // A changeable copy, since the sensor loop cuts its blocks out of it. The search for the exact
    // <STATION> does not stop at <STATIONID>.
    QString station = XmlTagValue(xml, QStringLiteral("STATION")).value_or(QString());
    const QString givenNumber = XmlText(station, "STATIONID", INT_MAX, number).toUpper();
    if (givenNumber.isEmpty()) {
        return QStringLiteral("- STATIONID missing");
    }
    QString stationNumber;
    if (!TryStationNumber(givenNumber, stationNumber)) {
        return QStringLiteral("-Invalid station number %1").arg(givenNumber);
    }
    const bool exists = StationExistsInWorkspace(tree, stationNumber, workspace);
    TMsParameter record;
    // A station in the tree whose record cannot be read starts from the defaults like a new one,
    // but still counts as existing, so its folder is not made again.
    if (!exists ||
        !ReadStationParams(nullptr, WorkspacePaths[size_t(workspace)], stationNumber, workspace, record)) {
        InitStationParams(stationNumber, record);
    }
    record.Nr = stationNumber;
    const QString refused = ApplyStationTags(station, record);
    QString result = CreateOrUpdateStation(tree, workspace, record, exists);
    const bool stationFailed = result.startsWith(QLatin1Char('-'));
    if (!stationFailed && !refused.isEmpty()) {
        result = refused;
    }
    const QString folder = StationFolderPath(WorkspacePaths[size_t(workspace)], stationNumber);
    // An observer error replaces a refused station tag as the answer, but not the failure of the
    // station itself.
    if (const QString observerError = WriteObserverTexts(station, folder);
        !observerError.isEmpty() && !stationFailed) {
        result = observerError;
    }
    // Sensors of a new station are not tried when the station failed; an existing station goes on
    // to them with the folder it already had.
    if (stationFailed && !exists) {
        return result;
    }
    int sensorsStored = 0;
    while (const std::optional<QString> block = TakeXmlBlock(station, QStringLiteral("SENSOR"))) {
        QString sensorNumber;
        const QString id = XmlText(*block, "SENSORID", INT_MAX);
        if (id.isEmpty()) {
            continue;
        }
        if (!TrySensorNumber(id, sensorNumber)) {
            result = QStringLiteral("-Invalid sensor number %1").arg(id);
            continue;
        }
        TSsParameter p;
        // Both the tree node and a readable record are needed; otherwise the sensor starts from
        // the defaults and the interval check below does not apply.
        const bool existing = FindSensorNode(tree, workspace, stationNumber, sensorNumber) != nullptr &&
                              ReadSensorParams(nullptr, folder, sensorNumber, workspace, p);
        if (!existing) {
            InitSensorParams(sensorNumber, p);
        }
        const TSsParameter stored = p;
        p.Nr = sensorNumber;
        try {
            ApplySensorTags(*block, p);
            // Stored values keep the interval and data type they were stored with.
            if (existing && ChangesIntervalOfStoredData({&tree, workspace, stationNumber, sensorNumber}, stored, p)) {
                throw ERefusedTag(QStringLiteral("INTERVAL"),
                                  LangText2(IntervalOfDataText, IntervalText(stored), IntervalText(p)));
            }
        } catch (const ERefusedTag& e) {
            result = SensorNotStored(e, sensorNumber);
            continue;
        }
        if (const QString sensorResult =
                CreateOrUpdateSensor(tree, workspace, stationNumber, sensorNumber, p, false);
            sensorResult.startsWith(QLatin1Char('-'))) {
            result = sensorResult;
        } else {
            ++sensorsStored;
        }
    }
    // A refused station tag is the answer: it says what was stored beside what was not.
    if (!refused.isEmpty() && result == refused) {
        // Reached only when no later failure has replaced the refusal; otherwise that failure
        // stands alone as the answer.
        result += QStringLiteral("; ") +
                  LangText3(StationStoredText, stationNumber, record.CommText2.trimmed(), QString::number(sensorsStored));
    }
    return result;
}

void RegisterStationXmlService(bool on)
{
    // Static, so the registered pointer stays valid after this function returns.
    static TStationXmlService service;
    TService<IStationXmlService>::Register(on ? &service : nullptr);
}
