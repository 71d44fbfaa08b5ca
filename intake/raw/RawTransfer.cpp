/*
 * Reads a logger raw file item by item, stores its complete days and gathers the rest for a
 * rewritten file. Run sends each item to HandleKItem, which changes the decoding state, or to
 * HandleValueItem, which adds records to the open day. A date or a block's end leads to
 * FinishTransferDay, which checks the day and then merges, mirrors and writes it, or keeps it.
 * Warning gives up one day, Error ends the transfer, and the first code set stays in the result
 * unless KeepDay clears a P1. The raw file is replaced last, after the store is closed.
 */
#include "intake/raw/RawTransfer.h"

#include "core/base/FileWrites.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/db/WorkspaceRows.h"
#include "core/series/SensorDataStore.h"
#include "intake/raw/DateTimeText.h"
#include "intake/raw/RawDayBlock.h"
#include "intake/raw/RawDayStore.h"
#include "intake/raw/RawItems.h"
#include "intake/raw/RawKeptText.h"
#include "intake/raw/RawOracleExport.h"
#include "intake/raw/RawTransferTarget.h"
#include "intake/raw/RawValueRules.h"
#include "platform/files/FileReplace.h"
#include "platform/Invariant.h"

#include <QFile>
#include <cmath>
#include <memory>
#include <optional>

namespace {

constexpr int SecondsPerDay = 86400;
// Means that no K33 item has been read; HandleValueItem then adds no reference.
constexpr double NoReferenceOffset = -1e10;

// How the values of a day are placed in time.
enum class TStorageKind { Fill, PeriodicNoTimes, PeriodicTimes, AperiodicNoTimes, AperiodicTimes };

QString PlausibilityNumber(double value)
{
    // 12.50 becomes "12.5" and 100.00 becomes "100": the loop stops at the decimal point, which is
    // cut afterwards, so zeros before it stay.
    QString text = QString::number(std::round(value * 100.0) / 100.0, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

TPayload PayloadOf(const char* item)
{
    // The view points into the raw text and is good while that text stays unchanged.
    return TPayload(item + 3, PayloadLength);
}

// The outcome of one value item before it is stored.
struct TItemValue {
    float Value = 0;
    std::uint16_t Flags = 0;
    int Time = 0; // seconds of day
};

// One sensor block of the file: its sensor, its store and what its days did there. A file may
// hold one block per sensor; each is checked, stored and closed on its own.
struct TSensorBlock {
    bool FirstDayBegun = false; // from now on the block's items belong to days
    // Set by a K13 item of kind 6; FirstValueOfDay adds it to facts.StorageDelta.
    bool K13Delta = false;
    bool K13Aperiodic = false;
    // Set for sensor code 9102, where a day without records draws no P1.
    bool NoDayCheck = false;
    // The station and sensor checks have passed and Target and Store can be used. Without it value
    // items are refused and CloseStore does nothing.
    bool Checked = false;
    TRawTarget Target;
    bool StatusSensor = false;
    bool AperiodicSensor = false;
    bool RawConversion = false;
    TValueRules Rules;
    // True until the service has been asked, so an unchecked block mirrors nothing.
    bool OracleExcluded = true;
    std::unique_ptr<TRawDayStore> Store;
    bool MirrorSteps = false; // the store keeps the mirrored days before each commit
    // Whether edited stored values may be replaced: asked once per block.
    bool OverwriteAsked = false;
    bool OverwriteEdited = false;
    bool PlausibilityReported = false;
    // The days stored and the sensor's data period.
    bool AnyStored = false;
    double EarliestStored = 0, LatestStored = 0;
    double DataFrom = 0, DataTo = 0, DataNew = 0;
};

class TRawTransfer {
public:
    TRawTransfer(const TRawTransferRequest& request, TRawTransferResult& result)
        : req(request), res(result), workspaceFolder(WithTrailingSlash(WorkspaceFolder(request.Workspace))),
          oracle(TService<IRawOracleExportService>::Get())
    {
    }

    void Run();

private:
    // ---- Reading
    bool LoadText();
    void HandleKItem(const char* item);
    void HandleValueItem();
    void RememberForKeeping(const char* item);

    // ---- Station, sensor and store
    bool CheckStationAndSensor();
    void CloseStore();
    // After a block's end marker: closes its store; what follows belongs to the next block.
    void CloseBlock();

    // ---- Days
    void FinishTransferDay(bool final, const char* item);
    void BeginDay(const char* item);
    void FirstValueOfDay();
    void StoreRecord(float value, std::uint16_t flags, int seconds, bool countStatistics);
    void FillUpTo(int seconds);
    bool DayIsComplete() const;
    // Whether edited stored values may be replaced: asked once per block of an interactive
    // transfer, the answer holds for every later day of the block.
    bool MayOverwriteEditedValues();
    TStoredDay BuildDay();
    void WriteDay(const TStoredDay& day, bool replacesStored);
    // Keeps the open day: its items go to the rewritten raw file.
    void KeepDay();
    void ExportToOracle(const std::vector<TValueRecord>& exported);
    void AddAlarmEntry(int alarmType, const QString& message, int messageGroup);
    void ResetDay();

    // ---- Outcome
    void Error(const QString& code, const QString& message);
    // A message of the transfer: none when quiet; in an interactive transfer one that closes
    // itself after 5 s; an unattended transfer (jobs, import by extension) never shows a box, its
    // messages go to the program log and the alarm list.
    void Report(const QString& caption, const QString& text);
    static QString ErrorCaption(const QString& code);
    bool Unattended() const { return !req.Quiet && !req.Interactive; }
    void Warning(const QString& code, int seconds = -1);
    void ShowUnreadable(const QString& item, int position);
    void RewriteRawFile();
    void PlausibilityMessage(int textId, double value, double limit, double time);

    // Request and result are held by reference and must outlive this object, as they do in
    // TransferRawFile.
    const TRawTransferRequest& req;
    TRawTransferResult& res;
    QString workspaceFolder;
    IRawOracleExportService* oracle;
    // Stays empty when the request brings the text itself; RewriteRawFile then has no file to
    // replace.
    QString rawPath;
    QByteArray text;
    int pos = 0; // 0-based
    bool stop = false;
    // Whether items are gathered for the rewritten file. An error, a stop or an exception clears
    // it, and the raw file then stays as it is.
    bool keep = false;
    bool useTargets = false;

    // Decoding state; it carries over from one sensor block to the next
    TRawFileFacts facts;
    TRawFormat format;
    bool storageDeltaItem = false; // the last K53 item's switch
    // True from a K85 item of kind 1 to the end of its block. Outside, sensor numbers and dates
    // have no effect on the decoding.
    bool sensorBlock = false;
    // Set by K9, K18, K27 and K29 items; the next value item then derives step again and compares
    // it with the sensor's interval.
    bool intervalChanged = false;
    // Seconds between two values, 0 while no usable interval is known.
    int step = 0;
    int runningTime = 0;
    // The running time before a K29 item replaced it, -1 when none did. The next value item gives
    // a P6 with this time.
    int timeBeforeK29 = -1;
    float scale = 1.0f;
    double referenceOffset = NoReferenceOffset;
    int momMinRaw = 0, momMaxRaw = 0;
    TMomentaryValues momentary;
    bool type022 = false, type025 = false, type400or900 = false, type920 = false;

    // The sensor block being read
    TSensorBlock block;
    int blocksClosed = 0;
    bool restartStationNumber = false; // a K01 item after a closed block begins a new number

    // The open day
    bool dayOpen = false;
    bool dayWarning = false;
    double date = 0;
    bool dateKnown = false;
    TStorageKind kind = TStorageKind::PeriodicNoTimes;
    bool firstValue = true;
    float lastValue = 0;
    // With lastValue 0 these flags mark the records that FillUpTo puts before a day's first value.
    std::uint16_t lastFlags = vfPlaceholder;
    int lastTime = 0; // seconds of the previous item
    bool previousTimeSet = true;
    bool plausibilityChecked = false;
    float previousItemValue = 0;
    std::vector<TValueRecord> records;
    TDayFigures figures;
    bool errorValues = false;
    TKeptDayItems dayItems; // the day's items, for keeping it
    bool storedDayFound = false;
    TStoredDay storedDay;

    // The transfer
    bool anyKept = false;
    bool unreadableShown = false;
    TKeptRawText kept;
    std::vector<TOracleWrite> exportedWrites; // a day's values for the central database, reused

    // The export batch, begun for the first mirrored day; last, so it ends first.
    std::optional<TOracleBatchScope> oracleBatch;
};

// ---- Reading

bool TRawTransfer::LoadText()
{
    if (req.Text) {
        text = *req.Text;
        return true;
    }
    const QString name = req.FileName.trimmed();
    rawPath = WithTrailingSlash(req.RawFolder) + name;
    QFile file(rawPath);
    if (!PathNameProblem(name, 255).isEmpty() || !file.exists()) {
        res.Code = QStringLiteral("??");
        if (req.Interactive)
            Report(ErrorCaption(res.Code), LangText1(5329, rawPath) + QLatin1Char('\n') + LangText(5330));
        return false;
    }
    // LoadText runs before Run's try block, so this exception reaches the caller of
    // TransferRawFile.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    text = file.readAll();
    return true;
}

void TRawTransfer::Run()
{
    keep = req.KeepUntransferred;
    // Both target numbers need their full length; otherwise the station and sensor named in the
    // file apply.
    useTargets =
        req.TargetStation.size() == StationNumberLength && req.TargetSensor.size() == SensorNumberLength;
    res.KeptFrom = 0;
    if (WorkspaceFolder(req.Workspace).isEmpty()) { // never a station table in the current folder
        Error(QStringLiteral("UX"), QStringLiteral("No access to database while rawdata transfer"));
        return;
    }
    if (!LoadText())
        return;
    try {
        const int length = int(text.size());
        const char* data = text.constData();
        while (!stop && pos < length) {
            const char c = data[pos];
            // Line breaks and other control characters carry nothing between items. Without the
            // cast, characters above 127 would be negative where char is signed and be skipped
            // too.
            if (static_cast<unsigned char>(c) < 32) {
                ++pos;
            } else if (c == 'K') {
                // A cut K item ends the reading but does not set stop, so an open day is still
                // kept below.
                if (length - pos < KItemLength) {
                    ShowUnreadable(QString::fromLatin1(text.mid(pos)), pos + 1);
                    break;
                }
                const char* item = data + pos;
                // Moved on before the item is handled: the K23 case skips blanks from here, and
                // messages work out the item's 1-based start as pos - KItemLength + 1.
                pos += KItemLength;
                HandleKItem(item);
            } else {
                HandleValueItem();
            }
        }
        if (!stop && dayOpen) { // the text ended inside a day: it is kept, never dropped
            Report(QString(), LangText1(7201, QString::number(pos + 1)));
            if (!dayWarning)
                Warning(QStringLiteral("P4"));
            KeepDay();
            // The text broke off before the block's end marker, so the kept text is given one.
            if (keep)
                kept.EndBlock();
        }
        // CloseBlock has committed the blocks that ended. This covers one left open by the end of
        // the text, a stop or an error reported through Error.
        if (block.Store)
            block.Store->Commit();
    } catch (const std::exception& error) {
        // A failing table or file ends the transfer; what was committed stays stored and the
        // raw file stays as it is.
        keep = false;
        if (res.Code.isEmpty())
            res.Code = QStringLiteral("UX");
        Report(ErrorCaption(res.Code), QString::fromUtf8(error.what()));
        if (block.Store)
            block.Store->Rollback();
        if (oracleBatch)
            oracle->DropUnstored(); // the days the store rolled back
    }
    // The store closes while the export batch is still open, because its commit steps call the
    // export. The raw file is replaced only after that, when the days missing from the new text
    // have been committed.
    CloseStore();
    oracleBatch.reset();
    // Without a kept day the raw file is not touched, even if all its days were stored.
    if (keep && kept.HasKeptDays())
        RewriteRawFile();
}

void TRawTransfer::RememberForKeeping(const char* item)
{
    if (!keep)
        return;
    // Before its block's first day an item is kept as read; from then on it belongs to the day
    // being read. Format items are repeated before the next kept day either way.
    kept.RememberFormatItem(KItemCode(item), item);
    if (block.FirstDayBegun)
        dayItems.Append(item, KItemLength);
    else
        kept.AddLeadingItem(item);
}

void TRawTransfer::HandleKItem(const char* item)
{
    const TPayload p = PayloadOf(item);
    const int code = KItemCode(item);
    int number = 0;
    int seconds = 0;
    switch (code) {
    case kiStationNumber:
        // The number of the block before has to go first: AddStationNumberPart ignores further
        // parts once all 10 characters are there.
        if (restartStationNumber) { // a later block that names its own station
            restartStationNumber = false;
            facts.Station.clear();
        }
        AddStationNumberPart(facts.Station, p);
        if (useTargets)
            facts.Station = req.TargetStation;
        break;
    case kiSensorNumber:
        if (!sensorBlock)
            break;
        facts.Sensor = PayloadSensorNumber(p);
        {
            // The special codes are taken from the file's own number, so they hold even when the
            // request's target sensor replaces it below.
            const std::string_view sensorCode(p.data() + 1, 4);
            facts.StatusCode = sensorCode == "9700";
            facts.TotalisingCode = sensorCode == "9101";
            block.NoDayCheck = sensorCode == "9102";
        }
        if (p[0] == '1')
            Error(QStringLiteral("UA"), LangText(5332));
        if (useTargets && blocksClosed == 0) // the target sensor names the first block only
            facts.Sensor = req.TargetSensor;
        break;
    case kiMultiplier:
        // A number outside 1..32767 leaves the former multiplier in effect.
        if (PayloadNumber(p, 5, 5, number) && number >= 1 && number <= 32767)
            facts.Multiplier = number;
        intervalChanged = true;
        break;
    case kiFormat:
        ApplyFormatItem(format, p);
        break;
    case kiLoggerSettings:
        // Characters 7 to 9 choose the kind, and each kind reads its switches from other places;
        // kinds besides 1, 5 and 6 change nothing.
        if (PayloadNumber(p, 7, 3, number)) {
            if (number == 1 && (p[1] == '1' || p[5] == '1'))
                Error(QStringLiteral("UB"), LangText(5333));
            else if (number == 5) {
                if (p.substr(0, 2) != "00")
                    Error(QStringLiteral("UC"), LangText(5334));
                else if (p.substr(3, 3) != "100")
                    block.K13Aperiodic = true;
            } else if (number == 6) {
                // Kind 6 can only switch these on: a "0" does not undo what an earlier item has
                // set.
                block.K13Delta = block.K13Delta || p[3] == '1';
                block.K13Aperiodic = block.K13Aperiodic || p[4] == '1';
                format.Time = format.Time || p[5] == '1';
            }
        }
        break;
    case kiMomentaryMin:
        // The raw number is held as well, since BuildDay scales it with the decimals in effect
        // when the day ends.
        momMinRaw = PayloadNumber(p, 4, 6, number) ? number : 0;
        momentary.Min = float(momMinRaw);
        break;
    case kiMomentaryMax:
        momMaxRaw = PayloadNumber(p, 4, 6, number) ? number : 0;
        momentary.Max = float(momMaxRaw);
        break;
    case kiMomentaryMinTime:
    case kiMomentaryMaxTime: {
        int h = 0, m = 0, s = 0;
        // Seconds stand at 4-5, hours at 6-7 and minutes at 8-9. The result is in tenths of a
        // second: 12:30:00 is 45000 seconds, so 450000.
        if (PayloadNumber(p, 6, 2, h) && PayloadNumber(p, 8, 2, m) && PayloadNumber(p, 4, 2, s) && h >= 0 &&
            h <= 24 && m >= 0 && m < 60 && s >= 0 && s < 60)
            (code == kiMomentaryMinTime ? momentary.MinTime : momentary.MaxTime) = (h * 3600 + m * 60 + s) * 10;
        break;
    }
    case kiStorageInterval:
    case kiSampleInterval:
        if (PayloadTimeSeconds(p, seconds)) {
            // An interval that is not valid leaves the former one in effect, but the next value
            // item still checks the step again.
            if (IsValidStorageInterval(seconds))
                (code == kiStorageInterval ? facts.StorageInterval : facts.SampleInterval) = seconds;
            intervalChanged = true;
        }
        break;
    case kiDecimals:
        if (const int d = PayloadDecimals(p); d >= 0) {
            facts.Decimals = d;
            // BuildDay divides the raw momentary extremes by this: with 2 decimals the scale is
            // 100 and 1234 becomes 12.34.
            scale = float(std::pow(10.0, d));
        }
        break;
    case kiBlockMarker:
        if (!IsFinalBlockMarker(p)) {
            // A separator does not close the day; the next date does. The blanks are skipped
            // because Run would take one for the start of a value item.
            while (pos < text.size() && text.at(pos) == ' ')
                ++pos;
        } else if (sensorBlock) {
            FinishTransferDay(true, item); // the block ends; another may follow
            return;
        }
        break;
    case kiTimeOfDay:
        if (PayloadTimeSeconds(p, seconds)) {
            timeBeforeK29 = runningTime;
            runningTime = seconds;
            intervalChanged = true;
        }
        break;
    case kiDate:
        if (sensorBlock) {
            FinishTransferDay(false, item);
            if (stop)
                return;
        }
        break;
    case kiReferenceOffset: {
        double offset = 0;
        if (TryStrToFloatLocal(QString::fromLatin1(p.data(), PayloadLength).trimmed(), offset))
            referenceOffset = offset / scale;
        break;
    }
    case kiStorageDelta:
        if (!PayloadNumber(p, 5, 5, number)) {
            ShowUnreadable(QString::fromLatin1(item, KItemLength), pos - KItemLength + 1);
            Error(QStringLiteral("U8"), LangText(5336));
            return;
        }
        // The switch is stored twice: FirstValueOfDay may add K13Delta to facts.StorageDelta, and
        // CloseBlock goes back to storageDeltaItem. For station types 400 and 900 the item has no
        // effect.
        if (!type400or900)
            facts.StorageDelta = storageDeltaItem = number != 0;
        break;
    case kiStationType:
        facts.StationType = QString::fromLatin1(p.data(), 3);
        type022 = facts.StationType == QLatin1String("022");
        type025 = facts.StationType == QLatin1String("025");
        type400or900 = facts.StationType == QLatin1String("400") || facts.StationType == QLatin1String("900");
        type920 = facts.StationType == QLatin1String("920");
        break;
    case kiBlockKind:
        if (!PayloadNumber(p, 2, 4, number)) {
            ShowUnreadable(QString::fromLatin1(item, KItemLength), pos - KItemLength + 1);
            Error(QStringLiteral("U0"), LangText(5335));
            return;
        }
        // Kind 0 leaves the sensor block and kind 1 begins one. Once days have been read, kind 0
        // closes the block as a final K23 marker does.
        if (number == 0) {
            if (sensorBlock && block.FirstDayBegun) { // the block ends as at its end marker
                FinishTransferDay(true, item);
                return;
            }
            sensorBlock = false;
        } else if (number == 1) {
            if (block.FirstDayBegun) { // a new sensor inside a block that has not ended
                ShowUnreadable(QString::fromLatin1(item, KItemLength), pos - KItemLength + 1);
                Error(QStringLiteral("U8"), LangText(5336));
                return;
            }
            sensorBlock = true;
        } else {
            Error(QStringLiteral("U0"), LangText(5335));
            return;
        }
        break;
    // Other codes, and -1 for an unreadable one, leave the decoding alone but are remembered
    // below, so a rewritten file still has them.
    default:
        break;
    }
    // Comes after the switch so that a date item goes to the day it begins: FinishTransferDay has
    // by then written or kept the day before and cleared its items. Items that end a block return
    // earlier, because EndBlock writes the marker.
    if (!stop)
        RememberForKeeping(item);
}

// Turns one value item into a record of the open day. A warning gives up the whole day, not just
// this item: later items are still read for their width and for keeping, but add no records.
void TRawTransfer::HandleValueItem()
{
    const int itemStart = pos;
    // Before the first date of a checked block there is no day the value could belong to.
    if (!block.FirstDayBegun || !block.Checked) {
        ShowUnreadable(QString::fromLatin1(text.mid(pos, 12)), pos + 1);
        Error(QStringLiteral("U8"), LangText(5336));
        return;
    }
    const int length = ValueItemLength(format, type022 ? TDecimalTimeForm::Four : TDecimalTimeForm::Six);
    if (text.size() - pos < length) {
        pos = int(text.size()); // a cut item: the open day is kept at the end
        return;
    }
    const char* item = text.constData() + pos;
    pos += length;
    // Done before the checks below, so that a day given up at this item or a later one goes back
    // with all its items.
    if (keep)
        dayItems.Append(item, length);

    if (firstValue)
        FirstValueOfDay();
    if (intervalChanged) {
        intervalChanged = false;
        // The storage interval goes first; without one, sample interval times multiplier counts:
        // 60 s * 15 = 900 s. The sensor's Interval is in tenths of a second, so it must be 9000
        // then.
        if (facts.StorageInterval != -1) {
            step = facts.StorageInterval;
        } else {
            step = facts.SampleInterval * facts.Multiplier;
            if (!IsValidStorageInterval(step))
                step = 0;
        }
        if (!block.AperiodicSensor && block.Target.SensorParams.Interval != 10 * step)
            Warning(QStringLiteral("P5"));
        if (timeBeforeK29 != -1) {
            Warning(QStringLiteral("P6"), timeBeforeK29);
            timeBeforeK29 = -1;
        }
    }
    // The day starts at 0 and the step is added before the value is placed, so a value's time is
    // the end of its interval: with 900 s the first lies at 900 and the 96th at 86400.
    runningTime += step;
    if (dayWarning)
        return; // the rest of a day with a warning is read, not stored

    const TDecimalTimeForm form = type022 ? TDecimalTimeForm::Four : TDecimalTimeForm::Six;
    if (!ValueItemReadable(item, format, form)) {
        ShowUnreadable(QString::fromLatin1(item, length), itemStart + 1);
        Warning(QStringLiteral("P7"));
        return;
    }
    TValueFields fields;
    DecodeValueFields(item, format, form, fields);
    if (fields.HasTime && !fields.TimeValid) {
        Warning(QStringLiteral("P7"));
        return;
    }
    // Set anew for each item, because K items between two values can change the scale, the offset
    // and the status switch.
    block.Rules.Scale = scale;
    block.Rules.AddReference = type920 && referenceOffset != NoReferenceOffset;
    block.Rules.ReferenceOffset = referenceOffset;
    block.Rules.StatusIncluded = format.Status;
    TRuledValue ruled;
    if (!ApplyValueRules(block.Rules, fields.Raw, fields.Status, ruled)) {
        Error(QStringLiteral("U9"), LangText(5337));
        return;
    }
    errorValues = errorValues || ruled.LoggerError;
    // A time written in the item goes before the counted one.
    TItemValue v{ruled.Value, ruled.Flags, fields.HasTime ? fields.Seconds() : runningTime};
    // For station type 025 an item equal to the last one in value, flags and time is dropped. The
    // step added above is taken back, as if the item had not been there.
    if (type025 && records.size() > 0 && !firstValue &&
        (kind == TStorageKind::Fill || kind == TStorageKind::PeriodicTimes ||
         kind == TStorageKind::AperiodicTimes) &&
        v.Value == lastValue && v.Flags == lastFlags && v.Time == lastTime) {
        runningTime -= step;
        return;
    }
    firstValue = false;

    if (!block.StatusSensor && v.Flags == 0 && block.Target.SensorParams.Plausibility) {
        const TSsParameter& s = block.Target.SensorParams;
        double excess = 0, limit = 0;
        // The previous value is passed only once a value of this day has been checked, so a day's
        // first value is not measured against the day before. A broken limit raises an alarm; the
        // value is stored all the same.
        const int broken =
            CheckPlausibility({s.PlausiMax, s.PlausiMin, s.PlausiGradient}, v.Value,
                              plausibilityChecked ? &previousItemValue : nullptr, v.Flags, excess, limit);
        if (broken != 0)
            PlausibilityMessage(broken, excess, limit, date + v.Time / double(SecondsPerDay));
        plausibilityChecked = true;
    }
    previousItemValue = v.Value;

    const bool valid = !(v.Flags & vfNotForStatistics);
    switch (kind) {
    case TStorageKind::Fill:
        // The gap since the last item is filled with the last value. With a step of 900, a last
        // item at 900 and this one at 3600, records at 1800 and 2700 repeat the old value and 3600
        // gets the new one. An item less than one step later, or off the step's grid, gives the
        // day up.
        if (v.Time < lastTime + step) {
            Warning(QStringLiteral("P7"), v.Time);
            return;
        }
        if (step > 0 && (v.Time - lastTime) % step != 0) {
            Warning(QStringLiteral("P8"), v.Time);
            return;
        }
        runningTime = lastTime + step;
        FillUpTo(v.Time);
        runningTime = v.Time;
        StoreRecord(v.Value, v.Flags, v.Time, valid);
        break;
    case TStorageKind::PeriodicNoTimes:
    case TStorageKind::AperiodicNoTimes:
        StoreRecord(v.Value, v.Flags, runningTime, valid);
        break;
    case TStorageKind::PeriodicTimes:
        // The written time must match the counted one. Station types 400 and 900 may write the end
        // of the day as 0:00, which is taken as 86400.
        if (v.Time != runningTime) {
            if (v.Time == 0 && runningTime == SecondsPerDay && type400or900) {
                v.Time = SecondsPerDay;
            } else {
                Warning(QStringLiteral("P9"), v.Time);
                return;
            }
        }
        StoreRecord(v.Value, v.Flags, v.Time, valid);
        break;
    case TStorageKind::AperiodicTimes:
        // Times must rise between two neighbouring items that both count for statistics. An item
        // left out of the statistics is not tested, nor is the one after it.
        if (valid && previousTimeSet && v.Time <= lastTime) {
            if (v.Time == 0 && type400or900) {
                v.Time = SecondsPerDay;
            } else {
                Warning(QStringLiteral("P7"), v.Time);
                return;
            }
        }
        // The value is weighted with the seconds since the previous item: at 1800 after one at
        // 1200 it counts for 600.
        if (valid && previousTimeSet)
            figures.AddWeighted(v.Value, v.Time - lastTime);
        previousTimeSet = valid;
        StoreRecord(v.Value, v.Flags, v.Time, valid);
        break;
    }
    // Reached only by items that were stored, so a refused or dropped item does not shift the base
    // for the next comparison or filling.
    lastValue = v.Value;
    lastFlags = v.Flags;
    lastTime = v.Time;
}

// Records enter the day only through here, filled ones included, so the figures are built from the
// same values as the records. Times change from seconds to tenths: the day's end, 86400, becomes
// 864000. Status sensors add to the figures without extremes.
void TRawTransfer::StoreRecord(float value, std::uint16_t flags, int seconds, bool countStatistics)
{
    const std::int32_t tenths = seconds * 10;
    records.push_back({flags, value, tenths});
    if (!countStatistics)
        return;
    if (block.StatusSensor)
        figures.AddValidWithoutExtremes(value);
    else
        figures.AddValid(value, tenths);
}

void TRawTransfer::FillUpTo(int seconds)
{
    // The end time itself is left out, since the caller stores its own record there. A step of 0
    // would never reach it, so nothing is filled then.
    while (step > 0 && runningTime < seconds) {
        StoreRecord(lastValue, lastFlags, runningTime, !(lastFlags & vfNotForStatistics));
        runningTime += step;
    }
}

// ---- Station, sensor and store

bool TRawTransfer::CheckStationAndSensor()
{
    // Runs when a block's first date or its end arrives, as the items before it name the station,
    // the sensor and the format. The store is opened only after all checks have passed; a refusal
    // ends the transfer through Error.
    if (facts.Station.isEmpty() || facts.Sensor.isEmpty()) {
        Error(QStringLiteral("U1"), LangText(5315));
        return false;
    }
    facts.AperiodicData = format.Aperiodic || block.K13Aperiodic;
    facts.TimesIncluded = format.Time;
    // Values without times can be placed only by counting intervals, so one must be known.
    // Aperiodic data cannot be counted and has to bring its times.
    if (!format.Time && facts.StorageInterval == -1 && facts.SampleInterval == -1) {
        Error(QStringLiteral("U3"), LangText(5316));
        return false;
    }
    if (facts.AperiodicData && !format.Time) {
        Error(QStringLiteral("U4"), LangText(5317));
        return false;
    }
    const bool ask = !req.Quiet && req.Interactive;
    // Stays empty unless the transfer is interactive, not quiet and has a Confirm function, so
    // that others ask nothing.
    std::function<bool(const QString&)> confirmCreation;
    if (ask && req.Confirm)
        confirmCreation = [this](const QString& question) { return req.Confirm({.Text = question}); };
    block.Target = FindRawTarget(req.Workspace, workspaceFolder, facts, confirmCreation);
    if (!block.Target.Code.isEmpty()) {
        if (block.Target.Code == QLatin1String("UX") && !Unattended()) // unattended, the report enters it
            AddAlarmEntry(0, block.Target.Message, 0);
        Error(block.Target.Code, block.Target.Message);
        return false;
    }
    block.AperiodicSensor = block.Target.SensorParams.Aperiodic != 0;
    // Checked in one direction only: periodic data may go to an aperiodic sensor.
    if (facts.AperiodicData && !block.AperiodicSensor) {
        Error(QStringLiteral("U7"), LangText(5323));
        return false;
    }
    if (facts.StatusCode && block.Target.SensorParams.UsageType != 1) {
        Error(QStringLiteral("US"), LangText(5324));
        return false;
    }
    block.StatusSensor = block.Target.SensorParams.UsageType == 1;
    block.Store =
        std::make_unique<TRawDayStore>(block.Target.StationFolder, block.Target.Sensor, req.Workspace);
    // Changes the parameters held in the block; CloseStore writes them back together with the data
    // period.
    TSsParameter& s = block.Target.SensorParams;
    if (facts.SampleInterval != -1)
        s.AuxText[1] = SecondsToTimeText(facts.SampleInterval);
    if (facts.StorageInterval != -1)
        s.AuxText[2] = SecondsToTimeText(facts.StorageInterval);
    s.AuxText[3] = PadLeft(QString::number(facts.Multiplier), 8, u' ');
    block.DataFrom = s.DataFrom;
    block.DataTo = s.DataTo;
    block.DataNew = s.DataNew;
    block.Checked = true;
    if (!anyKept) { // an earlier block's kept days stay reported
        res.KeptTo = 0;
        res.KeptFrom = 0;
    }
    block.OracleExcluded =
        !oracle || oracle->IsExcluded(req.Workspace, block.Target.Station, block.Target.Sensor);
    return true;
}

void TRawTransfer::CloseStore()
{
    // CloseBlock leaves a fresh, unchecked block behind, so the further call at the end of Run
    // does nothing for a block already closed.
    if (!block.Checked)
        return;
    try {
        if (block.Store)
            block.Store->Close();
        TSsParameter& s = block.Target.SensorParams;
        s.DataFrom = block.DataFrom;
        s.DataTo = block.DataTo;
        s.DataNew = block.DataNew;
        WriteSensorParams(block.Target.StationFolder, block.Target.Sensor, s, req.Workspace);
        // The period ends at the midnight after the latest day: dependants recompute whole days up
        // to the end's midnight, so ending at the latest day itself would leave that day stale.
        if (block.AnyStored)
            MarkVirtualSensorsInvalid(workspaceFolder,
                                      block.Target.Station + QLatin1Char('/') + block.Target.Sensor,
                                      block.EarliestStored, block.LatestStored + 1);
    } catch (const std::exception& error) {
        // Run calls this outside its try block, so a failure is logged and put into the result
        // instead of being thrown on. An earlier code stays.
        if (res.Code.isEmpty())
            res.Code = QStringLiteral("UX");
        LogProgramLine(QStringLiteral("Raw data transfer of %1/%2: %3")
                           .arg(block.Target.Station, block.Target.Sensor, QString::fromUtf8(error.what())));
    }
}

// ---- Days

void TRawTransfer::FirstValueOfDay()
{
    // Settled at the day's first value, since K items between the date and that value can still
    // change the format and the way of storing.
    const TSsParameter& s = block.Target.SensorParams;
    // Factor 1 and offset 0 would leave each value as it is, and the states of a status sensor are
    // not converted.
    block.RawConversion = (s.RawFactorA != 1.0f || s.RawOffsetB != 0.0f) && !block.StatusSensor;
    block.Rules.StatusSensor = block.StatusSensor;
    block.Rules.RawConversion = block.RawConversion;
    block.Rules.Factor = s.RawFactorA;
    block.Rules.Offset = s.RawOffsetB;
    block.Rules.StatusInQualityBits = type022;
    block.Rules.StatusBit0NotForStatistics = (s.StatusOptions & 3) == 3;
    facts.StorageDelta = facts.StorageDelta || block.K13Delta;
    // The delta switch matters only for a periodic sensor; with an aperiodic one the kind depends
    // on the times alone.
    if (!block.AperiodicSensor)
        kind = facts.StorageDelta
                   ? TStorageKind::Fill
                   : (format.Time ? TStorageKind::PeriodicTimes : TStorageKind::PeriodicNoTimes);
    else
        kind = format.Time ? TStorageKind::AperiodicTimes : TStorageKind::AperiodicNoTimes;
}

// Closes the open day, if there is one, then ends the block or opens the day that item names. The
// day is either written or, with a warning, kept; ResetDay must come after both, as it clears the
// records and items they use.
void TRawTransfer::FinishTransferDay(bool final, const char* item)
{
    block.FirstDayBegun = true;
    if (!block.Checked && !CheckStationAndSensor())
        return;
    if (dayOpen) {
        const bool aperiodicData = format.Aperiodic || block.K13Aperiodic;
        // The reasons are tried in turn and at most one is given. The result shows it only if the
        // transfer has no code yet.
        if (records.empty() && !block.NoDayCheck)
            Warning(QStringLiteral("P1"));
        else if (aperiodicData && !block.AperiodicSensor)
            Warning(QStringLiteral("P0"));
        else if (!block.AperiodicSensor && block.Target.SensorParams.Interval != 10 * step)
            Warning(QStringLiteral("P5"));
        else if ((aperiodicData || facts.StorageDelta) && !format.Time)
            Warning(QStringLiteral("P2"));
        if (!dayWarning && kind == TStorageKind::Fill) {
            // The last value holds until midnight. FillUpTo stops short of its limit, so the + 1
            // is needed to get the closing record at 86400.
            runningTime = lastTime + step;
            FillUpTo(SecondsPerDay + 1);
        }
        if (!dayWarning && !DayIsComplete())
            Warning(QStringLiteral("P4"));
        if (!dayWarning) {
            const TStoredDay day = BuildDay();
            if (storedDayFound) {
                // The question about edited values is passed as a function and is put only if the
                // merge calls it. Mismatch keeps the new day; an outcome other than Mismatch and
                // Merged neither writes nor keeps it.
                const TMergeResult merged = MergeWithStoredDay(storedDay, day, block.AperiodicSensor,
                                                               [this] { return MayOverwriteEditedValues(); });
                if (merged.Outcome == TMergeOutcome::Mismatch) {
                    Warning(QStringLiteral("P3"));
                } else if (merged.Outcome == TMergeOutcome::Merged) {
                    ExportToOracle(merged.Changed); // in the batch before the store may commit the day
                    WriteDay(merged.Result, true);
                }
            } else {
                ExportToOracle(day.Records);
                WriteDay(day, false);
            }
        }
        if (dayWarning)
            KeepDay();
    }
    ResetDay();
    if (final) {
        if (keep)
            kept.EndBlock();
        CloseBlock();
        return;
    }
    // Asked only between days, so a stop does not cut one. Days already written are committed by
    // Run, and with keep cleared the raw file stays whole.
    if (req.Stopped && req.Stopped()) {
        stop = true;
        keep = false;
        res.Stopped = true;
        return;
    }
    BeginDay(item);
}

void TRawTransfer::CloseBlock()
{
    // Committed here, within Run's try block, so that a failure leads to the rollback there;
    // CloseStore would only log it.
    if (block.Store)
        block.Store->Commit();
    CloseStore();
    // A new block resets all per-sensor state at once, including the answer about edited values
    // and the commit steps' mark.
    block = TSensorBlock();
    ++blocksClosed;
    // What names the sensor and how it stores belongs to its block; the format items read so far
    // carry over, as the next block's values are written with them unless it gives its own.
    sensorBlock = false;
    restartStationNumber = true;
    facts.Sensor.clear();
    facts.StatusCode = false;
    facts.TotalisingCode = false;
    // Goes back to what the last K53 item said; a K13 switch of the closed block must not reach
    // the next one.
    facts.StorageDelta = storageDeltaItem;
}

bool TRawTransfer::MayOverwriteEditedValues()
{
    if (req.Interactive && !req.Quiet && !block.OverwriteAsked) {
        // Set before the question is put, so a "no" is not asked again for the next day. A
        // transfer that cannot ask returns false.
        block.OverwriteAsked = true;
        block.OverwriteEdited =
            req.Confirm &&
            // Yes overwrites edited values: a stray Enter must not answer it.
            req.Confirm({.Text = FormatDateUser(date) + QStringLiteral(" : ") + LangText(5326) + QLatin1Char('\n') +
                                 LangText(5327) + QLatin1Char('\n') + LangText(5328),
                         .NoByDefault = true});
    }
    return block.OverwriteEdited;
}

bool TRawTransfer::DayIsComplete() const
{
    const std::int32_t dayEnd = SecondsPerDay * 10;
    switch (kind) {
    case TStorageKind::Fill:
    case TStorageKind::PeriodicNoTimes:
    case TStorageKind::PeriodicTimes:
        // A periodic day needs one record per step and the last at midnight: with 900 s that is
        // 86400 / 900 = 96 records, ending at 864000 tenths. The test for step > 0 also guards the
        // division.
        return step > 0 && records.size() == size_t(SecondsPerDay / step) && !records.empty() &&
               records.back().Time == dayEnd;
    case TStorageKind::AperiodicNoTimes:
        return !records.empty() && records.back().Time == dayEnd;
    case TStorageKind::AperiodicTimes:
        break;
    }
    return true;
}

TStoredDay TRawTransfer::BuildDay()
{
    TMomentaryValues m = momentary;
    m.Valid = momentary.Valid && momentary.Complete();
    if (m.Valid) {
        // The extremes go through the same factor and offset as the values, so that both are in
        // the same unit.
        m.Min = float(momMinRaw) / scale;
        m.Max = float(momMaxRaw) / scale;
        if (block.RawConversion) {
            m.Min = block.Target.SensorParams.RawFactorA * m.Min + block.Target.SensorParams.RawOffsetB;
            m.Max = block.Target.SensorParams.RawFactorA * m.Max + block.Target.SensorParams.RawOffsetB;
        }
    }
    std::uint16_t flags = block.AperiodicSensor ? bfAperiodic : 0;
    if (errorValues)
        flags |= bfErrorValues | bfIncomplete;
    TStoredDay day;
    // The header takes the number of records and must be made before they are moved out below.
    day.Header = figures.Header(date, block.AperiodicSensor ? 0 : 10 * step, std::int32_t(records.size()),
                                kind == TStorageKind::AperiodicTimes, flags, m);
    day.Records = std::move(records); // the day's records are done with
    records.clear();
    // The move took the buffer along, so room for a day of the same size is set aside for the next
    // one.
    records.reserve(day.Records.size());
    return day;
}

void TRawTransfer::WriteDay(const TStoredDay& day, bool replacesStored)
{
    // A merge of stored and new values keeps one record per time of the day.
    CheckInvariant<ESensorStoreError>(day.Records.size() <= size_t(MaxBlockCount),
                                      "a transferred day block holds at most MaxBlockCount records");
    block.Store->WriteDay(date, day, replacesStored);
    // The block's first stored day replaces the former DataNew and an earlier one lowers it, so it
    // ends as the earliest day stored from this block.
    if (!block.AnyStored || block.DataNew == 0 || date < block.DataNew)
        block.DataNew = date;
    // 0 stands for a sensor without data so far. Otherwise the period only widens: 100 to 110 with
    // a new day 112 becomes 100 to 112.
    if (block.DataFrom == 0) {
        block.DataFrom = block.DataTo = date;
    } else {
        block.DataFrom = std::min(block.DataFrom, date);
        block.DataTo = std::max(block.DataTo, date);
    }
    block.EarliestStored = block.AnyStored ? std::min(block.EarliestStored, date) : date;
    block.LatestStored = block.AnyStored ? std::max(block.LatestStored, date) : date;
    block.AnyStored = true;
    ++res.DaysStored;
}

// Called before WriteDay, so that the values are in the batch when the store commits the day. A
// new day passes all its records, a merged one only the changed ones.
void TRawTransfer::ExportToOracle(const std::vector<TValueRecord>& exported)
{
    if (!oracle || block.OracleExcluded || !oracle->ExportEnabled())
        return;
    if (!oracleBatch)
        oracleBatch.emplace(*oracle, [this](const QString& error) { AddAlarmEntry(0, error, 0); });
    // A value refused is listed and the rest of the day still goes.
    exportedWrites.clear();
    // Record times are tenths of a second: 432000 is noon and gives date + 0.5. Delete keeps its
    // default, so these are writes.
    for (const TValueRecord& r : exported)
        exportedWrites.push_back({date + r.Time / double(TenthsPerDay), r.Value, r.Flags});
    oracle->WriteValues(req.Workspace, block.Target.Station, block.Target.Sensor, exportedWrites,
                        [this](const QString& error) { AddAlarmEntry(0, error, 0); });
    // Kept for the central database just before the store commits the day (with the days before
    // it, at the store's usual pace): a process that ends at any moment leaves no stored day
    // unmirrored (one mirrored twice is written twice alike).
    if (!block.MirrorSteps) {
        // Set once per store; the next block has a new store and a cleared MirrorSteps.
        block.Store->SetCommitSteps([this] { oracle->KeepBatch(); }, [this] { oracle->BatchStored(); });
        block.MirrorSteps = true;
    }
}

void TRawTransfer::AddAlarmEntry(int alarmType, const QString& message, int messageGroup)
{
    if (auto* alarms = TService<IAlarmListService>::Get()) {
        // The lock is held for the whole call on the shared alarm list. Without a registered
        // service the entry is dropped.
        std::lock_guard<std::recursive_mutex> guard(AlarmListLock);
        alarms->AddAlarmListEntry(alarmType, 0, NowDateTime(), req.Workspace, block.Target.Station,
                                  block.Target.Sensor, message, 0, messageGroup, 1);
    }
}

void TRawTransfer::KeepDay()
{
    if (keep)
        kept.KeepDay(dayItems);
    // The span of kept days is reported even when no text is gathered. Minimum and maximum are
    // used because the days of a file, or of its blocks, need not come in order.
    if (!anyKept) {
        res.KeptFrom = res.KeptTo = date;
    } else {
        res.KeptFrom = std::min(res.KeptFrom, date);
        res.KeptTo = std::max(res.KeptTo, date);
    }
    anyKept = true;
    // A day without records shows in the result only through the kept span. Clearing its code lets
    // the warning of a later day be reported.
    if (res.Code == QLatin1String("P1")) {
        res.Code.clear();
        res.WarningTime = MissingValue;
    }
}

void TRawTransfer::ResetDay()
{
    // The format, scale and intervals stay as they are, since they hold for the next day until an
    // item changes them.
    dayOpen = false;
    storedDayFound = false;
    storedDay = TStoredDay();
    records.clear();
    dayItems.Clear();
}

void TRawTransfer::BeginDay(const char* item)
{
    dayOpen = true;
    kept.BeginDay();
    dayWarning = false;
    firstValue = true;
    lastValue = 0;
    lastFlags = vfPlaceholder;
    lastTime = 0;
    previousTimeSet = true;
    plausibilityChecked = false;
    runningTime = 0;
    figures = TDayFigures();
    errorValues = false;
    momentary = TMomentaryValues();
    timeBeforeK29 = -1;
    // Payload characters 2 to 9 hold the date.
    date = ParseDotDate(QString::fromLatin1(item + 4, 8));
    dateKnown = date != MissingValue;
    // The day is opened all the same, so its items are gathered and go back to the raw file, but
    // the warning keeps it from being stored. With dateKnown false no warning time is made from
    // the date 0.
    if (!dateKnown) {
        date = 0;
        Warning(QStringLiteral("PB"));
        return;
    }
    if (req.Progress) {
        // A range of a single day would divide by 0, so its span counts as 1. From 100 to 110, day
        // 105 reports 50 percent.
        const double span = req.To - req.From == 0 ? 1 : req.To - req.From;
        req.Progress(date, int(std::lround((date - req.From) / span * 100)));
    }
    switch (block.Store->ReadStoredDay(date, storedDay)) {
    case TRawDayStore::TStoredState::Found:
        storedDayFound = true;
        break;
    // The warning sends the new day to the kept text, so a stored day that cannot be read is not
    // written over.
    case TRawDayStore::TStoredState::Unreadable:
        Warning(QStringLiteral("PC"));
        break;
    case TRawDayStore::TStoredState::None:
        break;
    }
}

// ---- Outcome

void TRawTransfer::Error(const QString& code, const QString& message)
{
    // Ends the whole transfer, while Warning gives up one day. When a code is already set, neither
    // this code nor its message is added.
    stop = true;
    keep = false;
    if (!res.Code.isEmpty())
        return;
    res.Code = code;
    Report(ErrorCaption(code), message);
}

QString TRawTransfer::ErrorCaption(const QString& code)
{
    return LangText(5076) + QStringLiteral(": ") + code;
}

void TRawTransfer::Report(const QString& caption, const QString& text)
{
    if (req.Quiet)
        return;
    if (req.Interactive) {
        ShowSelfClosingMessage(caption, text, 5);
        return;
    }
    const QString message = caption.isEmpty() ? text : caption + QLatin1Char('\n') + text;
    // There is no path when the request brought the text; the request's file name is logged then.
    LogProgramLine(QStringLiteral("Raw data transfer of %1: %2")
                       .arg(rawPath.isEmpty() ? req.FileName : rawPath, message));
    AddAlarmEntry(0, message, 0);
}

void TRawTransfer::Warning(const QString& code, int seconds)
{
    // Set even if the result already has a code, because this flag is what makes FinishTransferDay
    // keep the day.
    dayWarning = true;
    if (!res.Code.isEmpty())
        return;
    res.Code = code;
    if (dateKnown)
        res.WarningTime = date + (seconds > 0 ? seconds / double(SecondsPerDay) : 0);
}

void TRawTransfer::ShowUnreadable(const QString& item, int position)
{
    // One message per transfer: a garbled stretch would otherwise give one per item.
    if (unreadableShown)
        return;
    unreadableShown = true;
    Report(QString(), LangText2(7200, item, QString::number(position)));
}

void TRawTransfer::PlausibilityMessage(int textId, double value, double limit, double time)
{
    // One alarm per sensor block, however many values break a limit.
    if (block.PlausibilityReported)
        return;
    block.PlausibilityReported = true;
    AddAlarmEntry(
        300, LangText3(textId, PlausibilityNumber(value), PlausibilityNumber(limit), DateTimeToStr(time)),
        block.Target.SensorParams.OutOfRangeNotify);
}

void TRawTransfer::RewriteRawFile()
{
    if (rawPath.isEmpty())
        return;
    // Written beside the old file and renamed over it once complete on disk: the raw file is
    // never gone before what it held is safely kept.
    int error = 0;
    ReplaceFileContents(rawPath, kept.Text(), &error);
    // A failed replacement is only reported: the result code does not change, and the days already
    // stored stay stored.
    if (error != 0) {
        const QString message = LangText2(7202, rawPath, WriteFailureReason(error));
        if (!Unattended()) // an unattended report logs it
            LogProgramLine(message);
        Report(QString(), message);
    }
}

} // namespace

TRawTransferResult TransferRawFile(const TRawTransferRequest& request)
{
    TRawTransferResult result;
    // A fresh object for each call, so no decoding state passes from one file to the next.
    TRawTransfer(request, result).Run();
    return result;
}
