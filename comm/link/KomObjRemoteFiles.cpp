// Raw files copied from a data-logging PC (protocol family 3): the station's own raw-file index
// is fetched in one run and offered in the communication window; the next run copies the chosen
// files by 1K XMODEM into the pool and, when the user agrees, deletes them on the station and
// sends the shortened index back.

#include "comm/link/KomObj.h"

#include "comm/link/LinkClock.h"
#include "comm/link/RemoteFileList.h"
#include "comm/link/XmodemFile.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "intake/raw/RawFileIndex.h"
#include "platform/dbase/DbfFile.h"
#include "platform/port/PexaPort.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr char CAN = 0x18;
constexpr int WakeTries = 60;
constexpr int WakeListenMs = 500;
constexpr int AnswerPollMs = 100;
// A station may take a second to begin its answer; once bytes flow, half a second of silence ends
// the wait.
constexpr int FirstAnswerMs = 1000;
constexpr int NextAnswerMs = 500;
constexpr int XmodemTimeoutMs = 10000;
constexpr int SpeedSettleMs = 300;
constexpr int ListSettleMs = 4000;
constexpr int MissingFileSeconds = 5;
constexpr int NotAcceptedText = 5344;
constexpr int NotWrittenText = 5345;
constexpr int NotAvailableText = 5348;
constexpr int DeleteCopiedText = 5357;
// A station line that never ends is cut off here.
constexpr qsizetype LongestAnswer = 4096;

// Each file is first received under this one name and removed once it has been handled, so only
// one working copy exists at a time.
const QString CopiedFileName = QStringLiteral("EDxxx");

}  // namespace

QString TKomObj::RemoteListPath() const { return Params.WorkspaceDir + RemoteListFileName; }

// A station that is awake answers a bare CR with "ERROR".
bool TKomObj::WakeFileStation()
{
    // CAN is the cancel character of XMODEM, so a station still waiting in a transfer can leave it
    // before the wake-up starts.
    WriteRaw(QByteArray(1, CAN));
    Pause(100);
    for (int i = 1; i <= WakeTries && NotCancelled(); ++i) {
        SetStatus(QString(i, QLatin1Char('.')), 1);
        WriteRaw("\r");
        QByteArray answer;
        // The full half second is listened to after every CR, so sixty tries take at least 30
        // seconds before the station is given up.
        for (int waited = 0; waited < WakeListenMs && NotCancelled(); waited += AnswerPollMs) {
            Pause(AnswerPollMs);
            answer += ReadText();
        }
        if (answer.contains("ERROR"))
            return true;
    }
    return false;
}

// Reads the station's answer lines byte by byte, so what follows the deciding line (a receiver's
// first request of a transfer) stays on the line. 1 for "OK", -1 for "ERROR FILE", 0 for silence.
int TKomObj::AwaitFileAnswer()
{
    const TLinkClock& clock = LinkClock();
    QElapsedTimer silence;
    silence.start();
    int silenceMs = FirstAnswerMs;
    QByteArray line;
    while (NotCancelled() && clock.Elapsed(silence) < silenceMs) {
        char c;
        if (!port || port->BytesWaiting() <= 0 || port->Vread(&c, 1) != 1) {
            Pause(AnswerPollMs);
            continue;
        }
        // Every byte restarts the silence limit, so a long answer is not cut off while it is still
        // coming.
        silence.start();
        silenceMs = NextAnswerMs;
        if (c != '\r') {
            if (line.size() < LongestAnswer)
                line += c;
            continue;
        }
        // Lines with neither text are dropped and the wait goes on, which passes over an echo or a
        // greeting.
        if (line.contains("ERROR FILE"))
            return -1;
        if (line.contains("OK"))
            return 1;
        line.clear();
    }
    return 0;
}

// Sends a command with its "ZFTP/" prefix and returns true only for "OK". Silence leads to another
// try, but "ERROR FILE" ends the loop at once because repeating a refused command would not help.
// A negative count means five tries.
bool TKomObj::FileCommand(const QString& command, int tries, bool wake)
{
    if (tries < 0)
        tries = 5;
    if (wake && !WakeFileStation())
        return false;
    SetStatus({}, 1);
    const QByteArray text = "ZFTP/" + command.toLatin1() + '\r';
    int answer = 0;
    for (int i = 0; i < tries && answer == 0 && NotCancelled(); ++i) {
        ClearInput();
        // Slow mode sends character by character with a pause after each; fast mode writes the
        // command in one piece.
        if (FastCommands) {
            WriteRaw(text);
            Drain(100);
        } else {
            for (char c : text) {
                WriteRaw(QByteArray(1, c));
                Drain(10);
                Pause(10);
            }
        }
        answer = AwaitFileAnswer();
    }
    const bool accepted = answer > 0;
    SetStatus(accepted ? QStringLiteral("OK") : QStringLiteral("ERROR"), 2);
    return accepted;
}

// Moves one file in either direction: 'R' receives it into localFile, any other direction sends
// it. When receiving over a file transfer line a higher speed is agreed on first and the line set
// back to 19200 afterwards, whether or not the transfer worked.
bool TKomObj::TransferRemoteFile(const QString& remoteName, const QString& localFile, char direction)
{
    FastCommands = false;
    const bool receiving = direction == 'R';
    bool speedChanged = false;
    // 115200 is tried first, then 57600. Only the higher speed also turns on fast command writing.
    if (receiving && Params.Path.KOMTYP == pkFileTransferLine) {
        if (FileCommand(QStringLiteral("BD115200"), 2, true)) {
            FastCommands = true;
            SetLine(QStringLiteral("SPEED=115200"));
            speedChanged = true;
        } else if (FileCommand(QStringLiteral("BD57600"), 3, true)) {
            SetLine(QStringLiteral("SPEED=57600"));
            speedChanged = true;
        }
        if (speedChanged)
            Pause(SpeedSettleMs);
    }
    // The letter is seen from the station's side: it transmits with T what is received here, and
    // receives with R what is sent.
    const QString command = (receiving ? QStringLiteral("X1K/T/") : QStringLiteral("X1K/R/")) + remoteName;
    bool done = false;
    // After a speed change the station has just answered, so the wake-up is left out.
    if (FileCommand(command, 5, !speedChanged)) {
        done = TransferFileXmodem(localFile, direction, XmodemTimeoutMs);
    } else if (NotCancelled()) {
        // The code is set without a text because the message is shown here; FetchRemoteList sees
        // it and adds no second failure.
        ErrorCode = keNoAnswer;
        ShowMessage(LangText1(NotAcceptedText, command));
    }
    if (speedChanged)
        SetLine(QStringLiteral("SPEED=19200"));
    return done;
}

// Runs the transfer itself, with the byte count as status and the owner's cancel flag passed
// along. A failed receive removes the partial file, a failed send reports how many bytes got
// through.
bool TKomObj::TransferFileXmodem(const QString& file, char direction, int timeoutMs)
{
    if (!port)
        return false;
    const bool receiving = direction == 'R';
    // The transfer pauses the line's software flow control itself.
    const TXmodemOutcome outcome = XmodemTransferFile(
        port.get(), file, direction, timeoutMs, owner ? owner->CancelFlag() : nullptr,
        [this](qint64 bytes, int) { SetStatus(QString::number(bytes), 2); });
    if (outcome.Success)
        return true;
    // A partial copy must never be taken for the file.
    if (receiving)
        QFile::remove(file);
    else
        ShowMessage(QFileInfo(file).fileName() + QStringLiteral(" - ") + LangText(NotWrittenText) + QLatin1Char(' ') +
                    QString::number(outcome.Bytes));
    return false;
}

// The first run fetches the list and the next copies the files chosen from it; RemoteListFetched
// tells which one this is.
void TKomObj::ReadRemoteFileStation()
{
    if (Params.RemoteListFetched)
        ReadRemoteFiles();
    else
        FetchRemoteList();
}

void TKomObj::FetchRemoteList()
{
    const QString list = RemoteListPath();
    QFile::remove(list);  // a list of an earlier run must not be offered for this one
    if (!TransferRemoteFile(RemoteIndexName, list, 'R')) {
        // A cancelled run is no failure, and an error already recorded by the transfer is kept.
        if (NotCancelled() && ErrorCode == 0)
            Fail(keNoAnswer, LangText1(NotAvailableText, RemoteIndexName));
        return;
    }
    try {
        // Read only to prove that the list can be parsed; the entries are dropped here and read
        // again by the copying run.
        ReadRemoteFileList(list);
    } catch (const EDbfError&) {
        QFile::remove(list);
        Fail(keNoAnswer, QStringLiteral("List file corrupt!"));
    }
}

// Copies the selected files one after another and stores each in the pool. A file that cannot be
// fetched is announced in a message that closes itself, so the others still get their turn.
void TKomObj::ReadRemoteFiles()
{
    QList<TRemoteFileEntry> entries;
    try {
        entries = ReadRemoteFileList(RemoteListPath());
    } catch (const EDbfError&) {
        Fail(keNoAnswer, QStringLiteral("List file corrupt!"));
        return;
    }
    const QString copy = Params.WorkspaceDir + CopiedFileName;
    QStringList stored;
    for (const QString& name : SelectedRemoteNames(Params.Selection)) {
        if (!NotCancelled())
            break;
        const auto row = std::find_if(entries.cbegin(), entries.cend(),
                                      [&](const TRemoteFileEntry& e) { return e.Name == name; });
        // A selected name that is not in the list has no station, sensor or period to store it
        // under, so it is skipped.
        if (row == entries.cend())
            continue;
        SetStatus(row->Station + QStringLiteral(" / ") + row->Sensor + QStringLiteral(" / ") +
                      FormatDateUser(row->From) + QStringLiteral(" - ") + FormatDateUser(row->To) +
                      QStringLiteral(" / (") + name + QLatin1Char(')'),
                  1);
        if (TransferRemoteFile(name, copy, 'R')) {
            TRawFileToStore file;
            file.Station = row->Station;
            file.Sensor = row->Sensor;
            file.From = row->From;
            file.To = row->To;
            file.CopyFrom = copy;
            // The name is noted only after the pool accepted the file; the user is later asked to
            // delete just these.
            if (StoreRawFile(file))
                stored << name;
            QFile::remove(copy);
        } else if (NotCancelled()) {
            ShowSelfClosingMessage(QStringLiteral("VANTOR3"), LangText1(NotAvailableText, name), MissingFileSeconds);
        }
    }
    // Only what is safely in the pool may go on the station.
    if (!stored.isEmpty() && NotCancelled() && AskUser({.Text = LangText(DeleteCopiedText), .NoByDefault = true})) {
        // The selection is narrowed to the stored files, because DeleteRemoteFiles works through
        // whatever it holds.
        Params.Selection = stored.join(QLatin1Char('\r')) + QLatin1Char('\r');
        DeleteRemoteFiles();
    }
}

// Deletes the selected files on the station, removes their rows from the local list and sends that
// list back as the station's new index.
void TKomObj::DeleteRemoteFiles()
{
    const QString list = RemoteListPath();
    try {
        TDbfFile table(list);
        const int nameField = table.FieldIndex(QStringLiteral("ED_DDATEI"));
        bool deleted = false;
        for (const QString& name : SelectedRemoteNames(Params.Selection)) {
            if (!NotCancelled())
                break;
            for (int r = 0; r < table.RecordCount(); ++r) {
                // Rows already marked are passed over, so a name that occurs twice finds its next
                // remaining row.
                if (table.IsDeleted(r) || table.Text(r, nameField).trimmed() != name)
                    continue;
                SetStatus(QStringLiteral("DEL / ") + name, 1);
                // The row goes only after the station confirmed the deletion; otherwise the index
                // would lose a file that still exists there.
                if (FileCommand(QStringLiteral("DEL/") + name, 5, true)) {
                    table.Delete(r);
                    deleted = true;
                }
                break;
            }
        }
        // Packing drops the marked rows from the table before it is sent. It also happens after a
        // cancel, so the local list matches what was really deleted.
        table.Pack();
        // An unchanged list need not be sent, and after a cancel nothing more goes out.
        if (!deleted || !NotCancelled())
            return;
    } catch (const EDbfError& e) {
        Fail(keNoAnswer, QString::fromUtf8(e.what()));
        return;
    }
    if (!FastCommands)
        Pause(ListSettleMs);
    // The table object ended with the try block above, so the list is no longer held by it when
    // the transfer reads the file.
    TransferRemoteFile(RemoteIndexName, list, 'W');
}
