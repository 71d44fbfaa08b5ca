/*
 * Holds the decisions behind the communication window as functions that get what they need as
 * arguments and keep nothing between calls. Station type, link type and path kind are mapped to
 * defaults by switches. PrepareStart is the centre: it turns the window's choice into a run
 * record, or into an error or a hint to start the separate program. File lines come from
 * RemoteFileLines and return to PrepareStart as marked lines, from which FileNameOfLine takes the
 * names.
 */
#include "comm/manual/CommDialogRules.h"

#include "comm/link/KomObj.h"
#include "comm/link/RemoteFileList.h"
#include "comm/paths/CommPaths.h"
#include "core/base/LangTexts.h"
#include "core/base/TextHelpers.h"
#include "intake/import/IniText.h"
#include "platform/dbase/DbfFile.h"
#include "platform/table/Table.h"

#include <QFileInfo>
#include <QProcess>

namespace {

constexpr int DialNumberText = 5030;
constexpr int NoSensorText = 5032;
constexpr int DatesReversedText = 5033;
constexpr int NoFileText = 5031;

bool NeedsDialNumber(int kind)
{
    return kind == pkHayesModem || kind == pkIsdnTerminal || kind == pkHybridModem || kind == pkV23Modem ||
           kind == pkCentralStation || kind == pkIsdnCapi || kind == pkTapi;
}

// Types that keep the infrared path as it is; every other type reads it as a direct line.
bool KeepsInfraredPath(int type) { return type == 25 || type == 26 || type == 80 || type == 81; }

// The type counts only for Configuration, which leaves the first switch by break; the other modes
// return before the type is looked at.
int RunModeOf(TStartMode mode, int type)
{
    switch (mode) {
    case TStartMode::StoredData:
        return rmStoredData;
    case TStartMode::Instantaneous:
        return rmInstantaneousValues;
    case TStartMode::Configuration:
        break;
    }
    switch (type) {
    case 80:
        return rmSmallLogger80;
    case 81:
        return rmSmallLogger81;
    case 82:
        return rmSmallLogger82;
    default:
        return rmRemoteDisplay;
    }
}

}  // namespace

// Serial has nine characters, six for the right-aligned baud rate and three for data bits, parity
// and stop bits: " 192008N1" is 19200 and 8N1. PortConfigText cuts station settings at the same
// place, so the leading blanks must stay.
TTypeDefaults StationTypeDefaults(int type)
{
    TTypeDefaults d;
    switch (type) {
    case 25:
    case 80:
    case 81:
    case 82:
        d.Serial = QStringLiteral(" 192008N1");
        break;
    case 26:
        d.Serial = QStringLiteral(" 576008N1");
        break;
    case 900:
        d.Serial = QStringLiteral("  48007E1");
        break;
    default:
        break;
    }
    switch (type) {
    case 900: d.Protocol = 4; break;
    case 80: d.Protocol = 2; break;
    case 81:
    case 82: d.Protocol = 1; break;
    case 2000: d.Protocol = 5; break;
    case KopraPcType: d.Protocol = 3; break;
    case HandheldType: d.Protocol = 6; break;
    default: d.Protocol = 0; break;
    }
    d.FilePanel = type == KopraPcType || type == HandheldType;
    const auto kinds = [&d](int a, int b) {
        d.KindA = a;
        d.KindB = b;
    };
    // A type not listed here, HandheldType among them, keeps NoPathKind in both fields, and with
    // it the current path.
    switch (type) {
    case 0: case 1: case 20: case 9999: kinds(0, 1); break;
    case 21: case 22: kinds(1, 2); break;
    case 25: case 40: case 2000: kinds(1, 3); break;
    case 26: case 80: kinds(7, 9); break;
    case 81: kinds(7, 1); break;
    case 82: kinds(1, 2); break;
    case 400: kinds(4, 1); break;
    case 900: kinds(6, NoPathKind); break;
    case KopraPcType: kinds(5, NoPathKind); break;
    default: break;
    }
    return d;
}

std::optional<std::pair<int, int>> PathKindsOfLinkType(int linkType)
{
    switch (linkType) {
    case 0: return std::pair{0, NoPathKind};
    case 1:
    case 7: return std::pair{1, 3};
    case 2: return std::pair{2, 3};
    case 3: return std::pair{4, NoPathKind};
    case 4: return std::pair{6, NoPathKind};
    case 5: return std::pair{7, 9};
    default: return std::nullopt;
    }
}

int StationPathNumber(const TKomParameter& p, const TFindPathByKind& find)
{
    // Index 0 is a valid path; only a negative one leads to the search by link type. Link type 5,
    // for example, calls find with 7 and 9.
    if (p.PathIndex >= 0)
        return p.PathIndex;
    const auto kinds = PathKindsOfLinkType(p.StationLinkType);
    return kinds ? find(kinds->first, kinds->second) : FirstPredefinedPath;
}

QString PortConfigText(const TKomPortParameter& path, bool stationShown, int stationType, const QString& stationSerial)
{
    // Any data bit count other than 7 shows as 8 and any stop bit count other than 1 as 2. A null
    // parity is left out, as it would put a null character into the text.
    QString text = QStringLiteral("COM%1 :  %2Bd,%3%4%5")
                       .arg(path.COMNR)
                       .arg(path.BAUDRATE)
                       .arg(path.DATENBITS == 7 ? 7 : 8)
                       .arg(path.PARITY.isNull() ? QString() : QString(path.PARITY))
                       .arg(path.STOPBITS == 1 ? 1 : 2);
    if (stationShown && stationType != 0 && stationType != KopraPcType && stationType != HandheldType)
        text += QStringLiteral(" => ") + stationSerial.left(6).trimmed() + QStringLiteral("Bd,") + stationSerial.mid(6, 3);
    return text + QStringLiteral("  (") + CommPathKindNames().value(path.KOMTYP) + QLatin1Char(')');
}

// Works on a copy of the run record and writes it back at the very end, so p is unchanged after an
// error and when the separate operating program is chosen. The checks run in a fixed order and the
// first that fails decides the text.
TStartDecision PrepareStart(const TStartChoice& choice, TKomParameter& p)
{
    TStartDecision decision;
    const int type = p.StationType;
    const int kind = p.Path.KOMTYP;
    if (kind == pkCentralStation && choice.Mode != TStartMode::StoredData) {
        decision.Error = QStringLiteral("Für Kostrel Zentrale ist nur Daten einlesen möglich!");
        return decision;
    }
    // Comes before the dial number check, so the separate program can be started without a number;
    // OperatingProgramOf then passes "-" for it.
    if (choice.Mode == TStartMode::Configuration && (type == 25 || type == 26)) {
        decision.OperatingProgram = true;
        return decision;
    }
    const QString callNumber = choice.DialNumber.trimmed();
    if (choice.SensorPanel && NeedsDialNumber(kind) && callNumber.isEmpty()) {
        decision.Error = LangText(DialNumberText);
        return decision;
    }
    TKomParameter next = p;
    next.CallNumber = callNumber;
    if (choice.SensorPanel && choice.Mode != TStartMode::Configuration) {
        next.AllSensors = choice.AllSensors;
        if (!choice.AllSensors) {
            // Each line starts with the four-character sensor number, so "0001 / a" and "0002 / b"
            // give "00010002". With all sensors chosen the old Selection stays as it was.
            next.Selection.clear();
            for (const QString& line : choice.CheckedSensorLines)
                next.Selection += line.left(4);
            if (next.Selection.isEmpty()) {
                decision.Error = LangText(NoSensorText);
                return decision;
            }
        }
        if (choice.Mode == TStartMode::StoredData) {
            // Type 900 is read in full whatever the window says, and its dates are therefore not
            // compared. Equal dates pass the check below.
            next.AllData = choice.AllData || type == 900;
            next.DateFrom = choice.DateFrom;
            next.DateTo = choice.DateTo;
            if (!next.AllData && next.DateTo < next.DateFrom) {
                decision.Error = LangText(DatesReversedText);
                return decision;
            }
        }
    }
    // Applies only to a file panel whose list state is 1. In another state the run goes ahead
    // without a file selection and RemoteListFetched is not touched.
    if (!choice.SensorPanel && choice.FileListState == 1) {
        if (type == HandheldType) {
            decision.HandheldTransfer = true;
        } else {
            const QStringList& marked = choice.AllFiles ? choice.FileLines : choice.CheckedFileLines;
            if (marked.isEmpty()) {
                decision.Error = LangText(NoFileText);
                return decision;
            }
            next.AllSensors = choice.AllFiles;
            next.RemoteListFetched = true;
            next.Selection.clear();
            // Each name is ended by CR, the form SelectedRemoteNames splits again.
            for (const QString& line : marked)
                next.Selection += FileNameOfLine(line) + QLatin1Char('\r');
        }
    }
    if (kind == pkIrdaBivex && !KeepsInfraredPath(type))
        next.Path.KOMTYP = pkDirect;
    next.RunMode = RunModeOf(choice.Mode, type);
    p = next;
    return decision;
}

QString FileNameOfLine(const QString& line)
{
    const qsizetype open = line.indexOf(QLatin1String("/("));
    // The last ")" is taken, so a name may hold brackets itself: "/(A(1).DAT)" gives "A(1).DAT".
    const qsizetype close = line.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open + 2)
        return {};
    return line.mid(open + 2, close - open - 2);
}

std::optional<QStringList> RemoteFileLines(const QString& workspaceFolder)
{
    // The names are joined without a separator, so workspaceFolder must end with one.
    const QString list = workspaceFolder + RemoteListFileName;
    if (!QFileInfo::exists(list))
        return std::nullopt;
    QStringList lines;
    try {
        for (const TRemoteFileEntry& entry : ReadRemoteFileList(list))
            lines << RemoteFileListLine(entry);
    } catch (const EDbfError&) {
        // An unreadable table counts like a missing one, while a readable table without rows gives
        // an empty list.
        return std::nullopt;
    }
    lines.sort();
    return lines;
}

TOperatingProgram OperatingProgramOf(int type, const QString& dataFolder, const QString& stationNumber,
                                     const QString& dialNumber, const TKomPortParameter& path)
{
    TOperatingProgram program;
    TIniText ini;
    const QString iniFile = FindFileCaseInsensitive(dataFolder, QStringLiteral("V3KCFG.INI"));
    if (!iniFile.isEmpty())
        ini.LoadFromFile(iniFile);
    const QString key = type == 25 ? QStringLiteral("TALLIMAR") : QStringLiteral("LYRANTMINI");
    // "-" stands for no entry, whether the key is missing, the file was not found or "-" is
    // written there. The data folder is searched in that case only; an entry left empty gives no
    // program at all.
    QString commandLine = ini.ReadString(QStringLiteral("EXTPROGS"), key, QStringLiteral("-")).trimmed();
    if (commandLine == QLatin1String("-")) {
        const QString file = FindFileCaseInsensitive(dataFolder, type == 25 ? QStringLiteral("KVDTA0.EXE")
                                                                            : QStringLiteral("KVDLY0.EXE"));
        if (file.isEmpty() || !QFileInfo(file).isFile())
            return program;
        program.Program = file;
    } else {
        // Splitting respects double quotes, so a program path with blanks must be quoted in the
        // entry. The path found in the data folder is not split.
        QStringList parts = QProcess::splitCommand(commandLine);
        if (parts.isEmpty())
            return program;
        program.Program = parts.takeFirst();
        program.Arguments = parts;
    }
    // Station, dial number and port follow any configured arguments in this order. "-" holds the
    // place of an empty one, so the later ones keep their position.
    program.Arguments << (stationNumber.isEmpty() ? QStringLiteral("-") : MakeIdentifierText(stationNumber, 10));
    program.Arguments << (dialNumber.trimmed().isEmpty() ? QStringLiteral("-") : dialNumber.trimmed());
    program.Arguments << (path.KOMTYP == pkIsdnCapi ? QStringLiteral("CAPI") : QStringLiteral("COM%1").arg(path.COMNR));
    return program;
}

QString OperatingProgramMissingText(int type)
{
    return type == 25 ? QStringLiteral("Please use the separate  Tallimar OPERATING PROGRAM (KVDTA0.EXE)!")
                      : QStringLiteral("Please use the separate  Lyrant Mini OPERATING PROGRAM (KVDLY0.EXE)!");
}
