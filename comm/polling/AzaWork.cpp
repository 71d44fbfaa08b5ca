/*
 * Calls the stations of one polling configuration in turn. RunAzaWork builds a TAzaWork, whose
 * Execute cuts the entries into groups of neighbours with the same station number, loads the
 * station's settings and makes one connection per group. All reads go through the one shared
 * connection object, so mode and sensor are set in its parameters before each read. The due bits
 * carry the outcome: a finished entry has them cleared, and what remains is gathered into StillDue
 * at the end.
 */
#include "comm/polling/AzaWork.h"

#include "comm/link/SensorReadMode.h"
#include "comm/polling/AzaRunObj.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/StationNumbers.h"
#include "core/stations/StationParams.h"

#include <cmath>
#include <exception>

namespace {

const QString CrLf = QStringLiteral("\r\n");
// Index of KVR7000 in ProtocolFamilyNames, which is also its value in TKomParameter::Protocol; it
// must move with that list.
constexpr int KvrFamily = 5;

bool ReadsSomething(const TAZAEntry& e)
{
    return e.ReadStoredData || e.ReadLastStoredValue || e.ReadInstantaneousValue;
}

QString ReadFailedText(const QString& what)
{
    QString text = LangText(5352);
    return text.replace(QLatin1Char('~'), what);
}

class TAzaWork {
public:
    TAzaWork(TAzaRunObj& run, const TAzaStationSource& stations, const QString& folder)
        : run(run), kom(run.Kom()), config(run.Config()), stations(stations), folder(folder)
    {
    }

    void Execute()
    {
        kom.JobEntry = 0;
        kom.Params.WorkspaceDir = folder;
        int q = 0;
        while (q < int(config.Entries.size())) {
            // Taken before the try block, so that even when loading the station throws, q still
            // moves past the whole group and the loop ends.
            int end = SameStationEnd(q);
            try {
                LoadStation(config.Entries[q]);
                // A KVR7000 station is read whole by its first entry; a further entry of it starts
                // a group of its own.
                if (kom.Params.Protocol == KvrFamily)
                    end = q + 1;
                CallGroup(q, end);
            } catch (const std::exception& e) {
                LogWorkFailure(QString::fromLocal8Bit(e.what()));
            }
            run.SetRunText(&TKomRuntimeText::StationText, QString());
            kom.SetStatus(QString(), 1);
            q = end;
        }
        // Rebuilt from all entries, also those of stations that were not called or not reached:
        // due bits 0, 2 and 4 give 6.
        config.StillDue = 0;
        bool limit = false;
        for (const TAZAEntry& e : config.Entries) {
            config.StillDue |= e.DueBits;
            limit = limit || ((e.ReadLastStoredValue || e.ReadInstantaneousValue) && e.LimitKind > 0 &&
                              e.LimitTriggered != 0);
        }
        run.SetLimitStatus(limit);
    }

private:
    // One past the last of the adjacent entries with the station number of entry q.
    int SameStationEnd(int q) const
    {
        // Only neighbours are joined: station numbers A, A, B, A make three groups, so A can be
        // called twice.
        int end = q + 1;
        while (end < int(config.Entries.size()) &&
               config.Entries[end].StationNumber.trimmed() == config.Entries[q].StationNumber.trimmed())
            ++end;
        return end;
    }

    void LoadStation(const TAZAEntry& first)
    {
        stations.LoadStation(first.StationNumber.trimmed(), kom.Params);
        run.SetRunText(&TKomRuntimeText::StationText,
                       first.StationNumber.trimmed() + QStringLiteral(" / ") + kom.Params.StationName);
    }

    // Calls the station of entries q..end-1 when one of them is due and reads something. Once
    // called, every entry of the group that is not left due by a failed stored-data read is done.
    void CallGroup(int q, int end)
    {
        const TAZAEntry& first = config.Entries[q];
        bool due = false;
        for (int i = q; i < end; ++i)
            due = due || (config.Entries[i].DueBits != 0 && ReadsSomething(config.Entries[i]));
        if (!due)
            return;
        const int printer = AzaEntryPrinter(first);
        bool connected = false;
        try {
            connected = kom.Connect();
        } catch (const std::exception&) {
            // An exception counts as no connection, so both cases end in the same protocol line.
            // The due bits stay as they are, which leaves the group in StillDue.
            connected = false;
        }
        if (!connected) {
            run.AppendProtocol(printer, AzaTimePrefix(NowDateTime()) +
                                            AzaStationLabel(first.StationNumber, kom.Params.StationName) +
                                            ReadFailedText(LangText(131)) + CrLf);
            return;
        }
        // One time for the whole group, taken before the first read. It becomes LastCall and the
        // read mark, so values the station stores while it is being read lie after the mark and
        // fall into the next range.
        const TDateTime t0 = NowDateTime();
        // The identification block heads the raw files of this link; one left from the station
        // before would head the wrong files.
        kom.Params.Answers.IdentBlock.clear();
        kom.Params.Answers.ValuesText.clear();
        for (int i = q; i < end; ++i)
            ReadEntry(i, t0, printer);
        const TAZAEntry& last = config.Entries[end - 1];
        const int type = kom.Params.StationType;
        if (last.ReadStoredData && type != 80 && type != 81 && type != 82 && kom.Params.Protocol != KvrFamily)
            ReadInfoBlock(end - 1, t0, printer);
        // Each closing step has its own Quietly, so a clock that cannot be set does not keep the
        // session from being ended or the line from being hung up.
        if (config.Params.SyncStationClock)
            Quietly([&] { kom.SetStationClock(last.SensorNumber, config.Params.DstCorrection); });
        Quietly([&] {
            const int tries = kom.Params.Protocol == 1 || kom.Params.Protocol == 2 ? 1 : 2;
            kom.Transact("A", "*", 0, tries);
        });
        if (kom.LinkUp)
            Quietly([&] { kom.HangUp(); });
    }

    // Failure lines of the group's reads go to the group's printer (its first entry's), values
    // read to each entry's own.
    void ReadEntry(int i, TDateTime t0, int printer)
    {
        TAZAEntry& e = config.Entries[i];
        kom.JobEntry = i;
        e.StationName = kom.Params.StationName;
        stations.LoadSensor(e.StationNumber.trimmed(), e);
        run.SetRunText(&TKomRuntimeText::SensorText, e.SensorNumber + QStringLiteral(" / ") + e.SensorName);
        e.LimitTriggered = 0;
        const bool kvr = kom.Params.Protocol == KvrFamily;
        if (e.DueBits != 0 && !kvr) {
            if (e.ReadLastStoredValue)
                Read(e, rmLastStoredValues, 5571, printer);
            if (e.ReadInstantaneousValue)
                Read(e, rmInstantaneousValues, 5572, printer);
        }
        // A KVR7000 entry takes this path whatever kinds of value it asks for, since the two reads
        // above are skipped for it.
        if ((e.DueBits != 0 && e.ReadStoredData) || kvr) {
            AzaStoredDataRange(run, e, t0, CurrentProgramOptions().Kom_AZA_MaxDayRange, kom.Params.DateFrom, kom.Params.DateTo);
            kom.ReadMeans = e.ReadModeDigit > 0;
            if (Read(e, rmStoredData, 5570, printer)) {
                e.DueBits = 0;
                // Only now is the data safe in its raw file, so the read mark may move.
                e.StoredReadOkUntil = t0;
                config.RawDataStored = config.RawDataStored || !kvr;
            }
        } else {
            // A failed last stored or instantaneous value is only noted in the protocol; unlike
            // failed stored data it leaves nothing in StillDue.
            e.DueBits = 0;
        }
        e.LastCall = t0;
        run.SetRunText(&TKomRuntimeText::ValueKindText, QString());
        run.SetRunText(&TKomRuntimeText::SensorText, QString());
        run.SaveState(i);
    }

    // One read through the connection; false (and a failure line) when it failed.
    bool Read(TAZAEntry& e, int mode, int kindText, int printer)
    {
        // Narrows the connection's parameters to one sensor and one mode, then reads. Success is
        // judged by ErrorCode alone: below 1 is good, and an exception is turned into keNoAnswer
        // so that both kinds of failure share the code below.
        run.SetRunText(&TKomRuntimeText::ValueKindText, LangText(kindText));
        kom.Params.RunMode = mode;
        kom.Params.Selection = e.SensorNumber;
        kom.Params.AllSensors = false;
        kom.Params.AllData = false;
        try {
            kom.ReadStation();
        } catch (const std::exception&) {
            kom.ErrorCode = keNoAnswer;
            kom.ErrorText.clear();
        }
        if (kom.ErrorCode < 1)
            return true;
        QString line = AzaTimePrefix(NowDateTime()) + AzaStationSensorText(e.StationNumber, e.SensorNumber) +
                       AzaNamesText(e.StationName, e.SensorName) + ReadFailedText(LangText(kindText));
        if (kom.ErrorCode < keNoAnswer)
            line += QStringLiteral(" (") + kom.ErrorText + QLatin1Char(')');
        run.AppendProtocol(printer, line + CrLf);
        return false;
    }

    void ReadInfoBlock(int i, TDateTime t0, int printer)
    {
        // Runs a stored-data read with INFO in place of the sensor number. Outside a one-off run,
        // if the entry's own read has just succeeded its mark stands at t0, so the range is today
        // alone, or at most yesterday and today before 01:30.
        TAZAEntry& e = config.Entries[i];
        kom.JobEntry = i;
        const QString sensor = e.SensorNumber;
        run.SetRunText(&TKomRuntimeText::ValueKindText, LangText(5574));
        kom.Params.RunMode = rmStoredData;
        kom.Params.Selection = QStringLiteral("INFO");
        AzaStoredDataRange(run, e, t0, CurrentProgramOptions().Kom_AZA_MaxDayRange, kom.Params.DateFrom, kom.Params.DateTo);
        try {
            kom.ReadStation();
        } catch (const std::exception&) {
            kom.ErrorCode = keNoAnswer;
        }
        if (kom.ErrorCode >= 1) {
            // Keeps the column widths of a sensor line. The names are cut just after the slash;
            // without one, indexOf gives -1 and the left part is empty.
            const QString names = AzaNamesText(e.StationName, e.SensorName);
            run.AppendProtocol(printer,
                               AzaTimePrefix(NowDateTime()) +
                                   AzaStationSensorText(e.StationNumber, sensor).left(11) +
                                   QStringLiteral("INFO").leftJustified(11, QLatin1Char(' ')) +
                                   names.left(names.indexOf(QLatin1Char('/')) + 1) + QLatin1Char(' ') +
                                   QStringLiteral("INFO").leftJustified(22, QLatin1Char(' ')) +
                                   ReadFailedText(LangText(5574)) + CrLf);
        }
        run.SetRunText(&TKomRuntimeText::ValueKindText, QString());
    }

    template <class F>
    static void Quietly(F&& step)
    {
        try {
            step();
        } catch (const std::exception&) {
            // Clock setting, end of session and hang-up failures do not spoil the reads made.
        }
    }

    void LogWorkFailure(const QString& what)
    {
        LogProgramLine(QStringLiteral("Automatic reading %1: %2").arg(run.Number()).arg(what));
        run.AppendProtocol(0, AzaTimePrefix(NowDateTime()) + what + CrLf);
    }

    TAzaRunObj& run;
    TKomObj& kom;
    TAZAObj& config;
    const TAzaStationSource& stations;
    QString folder;
};

}  // namespace

TAzaStationSource WorkspaceStationSource(const QString& workspaceFolder, int workspace)
{
    TAzaStationSource source;
    source.LoadStation = [workspaceFolder, workspace](const QString& station, TKomParameter& k) {
        TMsParameter p;
        InitStationParams(station, p);
        // The result only tells whether the station was found; the settings below are filled in
        // either way, starting from what InitStationParams put into p.
        const bool found = ReadStationParams(nullptr, workspaceFolder, station, workspace, p);
        k.StationNumber = p.Nr;
        k.StationName = p.Name;
        k.StationCallNumber = p.PhoneNumber.trimmed().left(30);
        k.CallNumber = k.StationCallNumber;
        k.StationCommText2 = p.CommText2.trimmed().left(30);
        k.StationAddress = p.Address.left(4);
        k.StationKey = p.Key.left(4);
        k.StationType = p.DeviceType;
        k.StationProtocol = p.ProtocolType;
        k.Protocol = p.ProtocolType;
        k.Kvr7000Setting1 = p.KVR7000CountryCode;
        k.Kvr7000Setting2 = p.KVR7000Commune;
        k.Kvr7000Setting3 = p.KVR7000Receiver;
        SetStationSerial(k, p.SerialSettings);
        return found;
    };
    source.LoadSensor = [workspaceFolder, workspace](const QString& station, TAZAEntry& e) {
        TSsParameter p;
        // When the sensor cannot be read, the entry keeps the name, unit and read-mode digit it
        // had.
        if (ReadSensorParams(nullptr, BuildStationDir(workspaceFolder, station), e.SensorNumber, workspace, p)) {
            e.SensorName = p.Name.left(40);
            e.Unit = p.Unit.left(10);
            e.ReadModeDigit = SensorReadModeDigit(p);
        }
    };
    return source;
}

void AzaStoredDataRange(const TAzaRunObj& run, const TAZAEntry& e, TDateTime t0, int maxDays, TDateTime& from,
                        TDateTime& to)
{
    if (run.HasOneOffRange()) {
        from = std::floor(run.OneOffFrom());
        to = std::max(from, std::floor(run.OneOffTo()));
        return;
    }
    // The mark is moved back 1.5 hours before its day is taken, so a read shortly after midnight
    // reaches into the day before. With t0 = 100.5, a mark of 98.5 gives 100 - 98 = 2 days and
    // from = 98; a mark of 98.04 (about 00:58) gives 3 days and from = 97.
    int days = int(std::floor(t0) - std::floor(e.StoredReadOkUntil - 1.5 / 24));
    if (std::floor(e.StoredReadOkUntil) <= 0)
        days = 3;
    // The cap holds for a new entry too: maxDays 2 turns its 3 days into 2. The day of t0 is
    // included, so 2 days back cover three calendar days.
    days = std::min(days, maxDays);
    from = std::floor(t0 - days);
    to = std::floor(t0);
}

void RunAzaWork(TAzaRunObj& run, const TAzaStationSource& stations, const QString& workspaceFolder)
{
    // Execute already handles failures of single stations; this catches what escapes it, so that
    // the port is closed below in that case too.
    try {
        TAzaWork(run, stations, workspaceFolder).Execute();
    } catch (const std::exception& e) {
        LogProgramLine(QStringLiteral("Automatic reading %1 ended: %2").arg(run.Number()).arg(e.what()));
        run.SetRunText(&TKomRuntimeText::StatusText, QString::fromLocal8Bit(e.what()));
    }
    if (run.Kom().PortOpen)
        run.Kom().ClosePort();
}
