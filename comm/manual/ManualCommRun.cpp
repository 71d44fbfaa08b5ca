/*
 * Carries one manual run from opening the port to hanging up, with the run mode choosing what
 * happens on the link. ClaimManualRunPort comes first and its result is handed to RunManualComm,
 * whose connection object takes the claim over. Stored data is read directly; the window modes put
 * a TLinkSession between the window and this thread, which serves it until it is closed. In debug
 * mode a small logger's dump file can replace the link, and its decoded content goes into the raw
 * data pool. ConvertManualReads is a separate step for files marked as manual.
 */
#include "comm/manual/ManualCommRun.h"

#include "comm/link/ComPortClaims.h"
#include "comm/link/ComPortOwners.h"
#include "comm/link/KomObj.h"
#include "comm/link/SensorReadMode.h"
#include "comm/manual/LinkSession.h"
#include "comm/smalllogger/SmallLoggerMemory.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramState.h"
#include "intake/pool/RawPoolConversion.h"
#include "intake/raw/RawFileIndex.h"
#include "platform/table/Table.h"
#include "shell/ShellState.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 DumpBytes = 0x8800;
constexpr int DumpNotDecodedText = 9571;
constexpr int DumpWithoutValuesText = 9575;
constexpr int DumpStoredText = 8180;
constexpr int CentralDayFamily = 4;

// Relies on the order of the type values: whatever lies between the two ends counts as a small
// logger. A type added there also needs a case in SmallLoggerDumpFile, which otherwise returns an
// empty name.
bool IsSmallLoggerType(int type) { return type >= SmallLoggerBrontal && type <= SmallLoggerCirrel; }

// The action of the run mode on an established link.
void RunAction(IManualCommOwner& owner, TKomObj& kom)
{
    switch (kom.Params.RunMode) {
    case rmStoredData:
        kom.ReadStation();
        return;
    case rmInstantaneousValues:
    case rmRemoteDisplay:
    case rmSmallLogger80:
    case rmSmallLogger81:
    case rmSmallLogger82: {
        // The session lives on this stack while the window holds a reference to it, so the window
        // must not touch it after closing it.
        TLinkSession session;
        const int mode = kom.Params.RunMode;
        const TLinkWindow window = mode == rmRemoteDisplay         ? TLinkWindow::RemoteDisplay
                                   : mode == rmInstantaneousValues ? TLinkWindow::Values
                                                                   : TLinkWindow::SmallLogger;
        // Without a window nobody would close the session, and Serve would wait forever.
        if (owner.OpenLinkWindow(window, session))
            session.Serve(kom);
        return;
    }
    default:
        return;
    }
}

// Hangs up and releases the port, whatever state the link was left in.
void EndLink(TKomObj& kom)
{
    // A failing hang-up is only logged, so that ClosePort below is still reached.
    try {
        if (kom.LinkUp)
            kom.HangUp();
    } catch (const std::exception& e) {
        LogProgramLine(QStringLiteral("Manual communication: hang-up failed: %1").arg(QString::fromUtf8(e.what())));
    }
    kom.ClosePort();
}

}  // namespace

QString SmallLoggerDumpFile(int stationType)
{
    QString name;
    switch (stationType) {
    case SmallLoggerBrontal: name = QStringLiteral("BRONTLOG.DAT"); break;
    case SmallLoggerQuintarra: name = QStringLiteral("QUINTLOG.DAT"); break;
    case SmallLoggerCirrel: name = QStringLiteral("CIRRELOG.DAT"); break;
    default: return {};
    }
    return FindFileCaseInsensitive(ProgramDir(), name);
}

QString ReplaySmallLoggerDump(const QString& file, const TKomParameter& p, bool immediateTransfer)
{
    QFile dump(file);
    if (!dump.open(QIODevice::ReadOnly))
        return LangText1(5339, file);
    // Reads at most 0x8800 (34816) bytes; a longer file is cut there and a shorter one gives a
    // shorter image.
    const QByteArray image = dump.read(DumpBytes);
    TMemoryAddresses addresses;
    if (!ReadMemoryAddresses(image, p.StationType, addresses))
        return LangText(DumpNotDecodedText);
    TSmallLoggerSource source = MemorySource(image, p.StationType, p.FirmwareVersion);
    // The lookup needs the station and sensor that MemorySource took from the image, and must come
    // before decoding because DecodeMemoryImage receives the whole source.
    source.AperiodicSensor =
        LoadSensorAperiodic(p.WorkspaceDir, source.Station, source.Sensor, GetWorkspaceOfPath(p.WorkspaceDir));
    const TDecodedMemory decoded = DecodeMemoryImage(image, source);
    if (decoded.Items.isEmpty())
        return LangText(DumpNotDecodedText);
    // Items were decoded but hold no days: this gets its own message, and nothing is stored.
    if (!decoded.HoldsDays)
        return LangText(DumpWithoutValuesText);
    TRawFileToStore raw;
    raw.Station = source.Station;
    raw.Sensor = source.Sensor;
    raw.From = decoded.DateFrom;
    raw.To = decoded.DateTo;
    raw.Content = decoded.Items.toLatin1();
    raw.Mark = immediateTransfer ? TRawFileMark::Manual : TRawFileMark::None;
    try {
        StoreRawDataFile(DefaultRawFolder(p.WorkspaceDir), raw);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return LangText(DumpStoredText) + QLatin1Char(' ') + source.Station + QStringLiteral(" / ") +
           source.Sensor + QStringLiteral("     ") + FormatDateUser(decoded.DateFrom) +
           QStringLiteral(" - ") + FormatDateUser(decoded.DateTo);
}

int ClaimManualRunPort(const TKomParameter& params)
{
    const int kind = params.Path.KOMTYP;
    const int port = params.Path.COMNR;
    // 0 stands for three cases: a path kind without a serial port, an invalid port number and a
    // refused claim. RunManualComm treats them alike and takes over no claim.
    if (kind == pkIsdnCapi || kind == pkTapi || !IsValidComPort(port))
        return 0;
    return ClaimComPort(port, ComPortInteractive) ? port : 0;
}

bool RunManualComm(IManualCommOwner& owner, int workspace, const TKomParameter& params, int claimedPort)
{
    TKomObj kom(workspace, &owner);
    // The claim changes hands before OpenPort asks for the port under the same ComPortInteractive
    // use.
    if (claimedPort > 0)
        kom.TakeOverPortClaim(claimedPort, ComPortInteractive);
    kom.Params = params;
    // Must follow the copy of params, which would overwrite it. The dump replay below sees this
    // version too, since it is given kom.Params.
    kom.Params.FirmwareVersion = QStringLiteral("V100");
    kom.JobEntry = -1;
    const auto cancelled = [&owner] {
        const std::atomic<bool>* flag = owner.CancelFlag();
        // An owner without a flag counts as never cancelled.
        return flag && flag->load();
    };

    if (CommDebugMode && IsSmallLoggerType(kom.Params.StationType)) {
        const QString dump = SmallLoggerDumpFile(kom.Params.StationType);
        if (!dump.isEmpty() && AskUser({.Text = QFileInfo(dump).fileName() + QStringLiteral(" file exists! Read this?"),
                                               .Icon = TQuestionIcon::Information})) {
            ShowMessage(ReplaySmallLoggerDump(dump, kom.Params, kom.ImmediateTransfer));
            owner.SetStatusText({});
            return false;
        }
    }

    try {
        // A port that is busy or cannot be opened was already shown as the port message. The
        // windows of the other modes report their own failures.
        if (kom.OpenPort(ComPortInteractive)) {
            const bool connected = kom.Connect();
            if (connected)
                RunAction(owner, kom);
            // ErrorCode matters only for the stored-data read; after a window mode it is ignored
            // here.
            const bool readFailed = connected && kom.Params.RunMode == rmStoredData && kom.ErrorCode > 0;
            // The central station's day read says how it ended also when its wait was cancelled.
            const bool toldAfterCancel = readFailed && kom.Params.Protocol == CentralDayFamily;
            // For example, a cancelled read with protocol 4 and an error text still shows its
            // message, while the same read with another protocol stays silent. A blank text is
            // never shown.
            if ((!connected || readFailed) && (!cancelled() || toldAfterCancel) && !kom.ErrorText.trimmed().isEmpty())
                ShowMessage(kom.ErrorText);
        }
    } catch (const std::exception& e) {
        // After a cancel, an exception is taken as its consequence and not shown.
        if (!cancelled())
            ShowMessage(QString::fromUtf8(e.what()));
    }
    // Stands after the try block so that a busy port, a failed connection and a caught exception
    // all pass through it.
    EndLink(kom);
    owner.SetStatusText({});
    return kom.RawFileWritten;
}

QString ConvertManualReads(int workspace)
{
    TRawPoolConversion run;
    run.Workspace = workspace;
    run.ManualRows = true;
    run.DeleteAfter = true;
    run.ExtraTargetsFile = FindFileCaseInsensitive(ProgramDataDir, QStringLiteral("V3RAWDATACFG.INI"));
    // A file that cannot be converted stays in the pool with its problem code.
    try {
        ConvertRawPool(run);
        // Empty text means success, so the caller tests the result and needs no handler for
        // std::exception.
        return {};
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}
