/*
 * Carries out one collection run: finds the station's row, talks to the logger and turns the
 * answer into XML and data lines. The parameter file decides the path: if it is missing the run
 * ends, if it is an empty placeholder the logger's parameters are fetched, otherwise it is loaded
 * and used to process the data. Two scope objects reset the port's receive mode and the running
 * status on return and on exceptions. The registered status display is shared between threads
 * under a mutex.
 */
#include "KvrCollection.h"

#include "KvrParameterSet.h"
#include "KvrReceiver.h"
#include "KvrRegistry.h"
#include "core/base/FileWrites.h"
#include "core/base/ProgramFolder.h"
#include "platform/port/PexaPort.h"

#include <QFileInfo>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace {

void Tell(const std::function<void(const QString&)>& sink, const QString& text)
{
    if (sink)
        sink(text);
}

// The port reads its own data during a run and goes back to buffered reading after it.
class TReceiveModeScope {
public:
    explicit TReceiveModeScope(TPexaPort& port) : Port(port) { Port.ReceiveMode = 0; }
    // Sets 1 whatever the mode was before the run. Copying is deleted because the end of a copy
    // would switch the mode too early.
    ~TReceiveModeScope() { Port.ReceiveMode = 1; }
    TReceiveModeScope(const TReceiveModeScope&) = delete;
    TReceiveModeScope& operator=(const TReceiveModeScope&) = delete;

private:
    TPexaPort& Port;
};

// The status window knows a run is talking to the logger from the first transfer on, and on
// every way out that it is done.
class TRunningScope {
public:
    // Keeps a reference only, so the status must outlive the scope.
    explicit TRunningScope(const TKvrRunStatus& status) : Status(status)
    {
        if (Status.Running)
            Status.Running(true);
    }
    ~TRunningScope()
    {
        if (Status.Running)
            Status.Running(false);
    }
    TRunningScope(const TRunningScope&) = delete;
    TRunningScope& operator=(const TRunningScope&) = delete;

private:
    const TKvrRunStatus& Status;
};

std::mutex DisplayMutex;
std::function<TKvrRunStatus()> Display;

}  // namespace

void ReplaceKvrTextFile(const QString& path, const QStringList& lines)
{
    // The last line is ended as well; an empty list gives a file with a single CR LF.
    const QByteArray text = (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    if (const QString error = ReplaceFileSaying(path, text); !error.isEmpty())
        throw std::runtime_error(error.toStdString());
}

void SetKvrStatusDisplay(std::function<TKvrRunStatus()> display)
{
    const std::lock_guard lock(DisplayMutex);
    Display = std::move(display);
}

TKvrRunStatus KvrStatusDisplay()
{
    const std::lock_guard lock(DisplayMutex);
    // The display is called with the mutex held, so it must not call SetKvrStatusDisplay or
    // KvrStatusDisplay itself.
    return Display ? Display() : TKvrRunStatus{};
}

TKvrCollection CollectKvrStation(TPexaPort& port, const TKvrCollectRequest& request, const TKvrRunStatus& status,
                                 std::function<qint64()> tick)
{
    // Declared first and therefore destroyed last: buffered reading returns only after the
    // receiver is gone and Running(false) has been told.
    const TReceiveModeScope receiveMode(port);
    const std::optional<TKvrParamRow> row = LoadParamRow(request.Workspace, request.StationNumber);
    // Leaves before the running scope exists, so the status window hears nothing of a run without
    // a station.
    if (!row || !QFileInfo::exists(row->ParameterFile))
        return {};
    const TKvrPeriod period = KvrTransferPeriod(row->ReadKind, request.Start, request.End, NowDateTime());
    const TRunningScope running(status);
    TKvrReceiver receiver(port, row->Link, request.Own, request.Station, std::move(tick), status.Transfer,
                          request.Cancelled);
    TKVR7000P parameters(ProgramDir());
    if (IsEmptyPlaceholder(row->ParameterFile)) {
        // A logger's first run only reads its parameters; data follow from the next run on.
        TKvrCollection result;
        // Set in advance: if the read fails, the placeholder stays empty and the next run comes
        // through this branch again.
        result.Outcome = TKvrRunOutcome::ParametersFailed;
        if (receiver.ReadParameters(parameters)) {
            // The raw parameters are saved before the report. ParametersRead is set only after
            // both writes, as a failing report raises an exception.
            parameters.SaveRaw(row->ParameterFile);
            ReplaceKvrTextFile(row->ParameterFile + QStringLiteral(".txt"), parameters.Report());
            Tell(status.Information, QStringLiteral("Téléchargement terminé des paramétres avec succés\r\n"
                                                    "Désormais des données peuvent être collectées"));
            result.Outcome = TKvrRunOutcome::ParametersRead;
        }
        return result;
    }
    if (!parameters.LoadFromFile(row->ParameterFile))
        return {};
    // The sign of the read kind plays no part here, but KvrTransferPeriod above receives it
    // unchanged.
    switch (std::abs(row->ReadKind)) {
    case KvrCollectionFile: {
        Tell(status.Caption, QStringLiteral("Lecture fichier collecte"));
        const TKvrReadResult read = receiver.ReadCollectionFile();
        // An empty payload is not processed; the run goes on to BuildOutputs, and the lines it
        // returns decide the outcome.
        if (!read.Payload.isEmpty())
            parameters.ProcessCollectionFile(read.Payload);
        break;
    }
    case KvrSlidingFile:
    case KvrMassMemory: {
        const bool sliding = std::abs(row->ReadKind) == KvrSlidingFile;
        Tell(status.Caption, sliding ? period.Note + QStringLiteral("Lecture fichier glissant")
                                     : QStringLiteral("Lecture memoire de masse"));
        const TKvrReadResult read = receiver.ReadMeasurements(sliding ? TKvrFile::Sliding : TKvrFile::MassMemory, period);
        if (!read.Payload.isEmpty())
            parameters.ProcessMeasurements(read.Payload);
        break;
    }
    default: break;
    }
    TKvrCollection result;
    // Station number and name reach BuildOutputs in the same list that is written as the XML file
    // further down.
    result.Xml = QStringList{request.StationNumber, row->Name};
    result.Lines = parameters.BuildOutputs(result.Xml);
    // Only the data lines count: XML without lines is NoData and leaves the previous XML file in
    // place.
    result.Outcome = result.Lines.isEmpty() ? TKvrRunOutcome::NoData : TKvrRunOutcome::DataRead;
    Tell(status.Information, result.Lines.isEmpty() ? QStringLiteral("Collecte de données a échouée")
                                                    : period.Note + QStringLiteral("Collecte de données terminée avec succès"));
    // The file only describes the last collection: the values the logger sent go to the import
    // whether or not it could be written.
    if (!result.Xml.isEmpty() && !result.Lines.isEmpty()) {
        try {
            ReplaceKvrTextFile(row->XmlFile, result.Xml);
        } catch (const std::runtime_error& e) {
            result.FileError = QString::fromUtf8(e.what());
        }
    }
    return result;
}
