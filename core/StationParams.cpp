/*
 * Converts station and sensor parameters to and from text cells with fixed columns, and keeps
 * those cells in table rows. Column helpers place or read one field, the pack and unpack functions
 * apply them to a whole record, and the read and write functions join this with finding and
 * posting the row. Columns count from 1, and each pack function and its unpack partner must agree
 * on them. Reading fills in defaults first, so a missing table or row still leaves a complete
 * record. Virtual definitions, redundancy and limit texts of a sensor are handled by separate
 * calls around its row.
 */
#include "core/StationParams.h"

#include "core/DatabaseSessions.h"
#include "core/MessageService.h"
#include "core/StationNumbers.h"
#include "core/StationTree.h"
#include "core/TextHelpers.h"
#include "core/WorkspaceLoader.h"
#include "core/WorkspaceRows.h"
#include "platform/settings/ProtectedText.h"
#include "platform/table/Table.h"

#include <QDir>
#include <QLocale>
#include <charconv>
#include <cmath>

// ---- Station folder

QString BuildStationDir(const QString& workspaceFolder, const QString& station)
{
    // A longer number names the folder of its first 10 characters.
    return StationFolderPath(workspaceFolder, station.trimmed().toUpper().left(StationNumberLength)) + "/";
}

// ---- Column packers

void PutTextColumn(QString& cell, int column, int width, const QString& text)
{
    // A column or width below 1 leaves the cell as it is.
    if (column < 1 || width < 1)
        return;
    // A short cell is first padded up to the end of the field. Column 5 with width 3 pads a cell
    // of 2 characters to 7, so that positions 4 to 6 exist when they are replaced.
    if (cell.size() < column - 1 + width)
        cell = cell.leftJustified(column - 1 + width, QLatin1Char(' '));
    // The text is cut or padded to exactly the width, so the fields behind it never shift.
    cell.replace(column - 1, width, text.left(width).leftJustified(width, QLatin1Char(' ')));
}

// Writes the number right-aligned. One that needs more characters than the field has becomes all
// nines instead of being cut to a wrong but plausible number: 12345 in width 3 gives "999". A
// minus sign counts as a character.
void PutIntColumn(QString& cell, int column, int width, int value)
{
    QString text = QString::number(value);
    if (text.size() > width)
        text = QString(width, QLatin1Char('9'));
    PutTextColumn(cell, column, width, text.rightJustified(width, QLatin1Char(' ')));
}

// Gives a number up to 15 significant digits without trailing zeros, with "." in any locale.
// Decimal exponents from -5 to 14 give plain notation, others the E form: 1234.5 stays "1234.5",
// 1e15 becomes "1E15". Not-a-number and infinity become words, which TryParseCellFloat refuses
// when the cell is read back.
QString FloatToGeneralText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");
    // 15 significant digits, rounded, with the exponent of the rounded value.
    // to_chars ignores the C locale, which the application sets from the user's environment.
    char buffer[40];
    // Precision 14 means one digit before the point and 14 after it. The sign is added at the end,
    // so the longest text, such as 1.79769313486232e+308, has 21 characters and fits the buffer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 14);
    const QString text = QString::fromLatin1(buffer, end.ptr - buffer);
    const int e = text.indexOf(QLatin1Char('e'));
    QString digits = text.left(e).remove(QLatin1Char('.'));
    const int exponent = text.mid(e + 1).toInt();
    // At least one digit stays, because the branches below build on it.
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);

    QString result;
    if (exponent >= 15 || exponent < -5) {
        result = digits.left(1);
        if (digits.size() > 1)
            result += QLatin1Char('.') + digits.mid(1);
        result += QLatin1Char('E') + QString::number(exponent);
    } else if (exponent >= 0) {
        // With exponent 3, the digits "12" are filled up to "1200", while "12345" is split after
        // four digits into "1234.5".
        if (digits.size() <= exponent + 1)
            result = digits.leftJustified(exponent + 1, QLatin1Char('0'));
        else
            result = digits.left(exponent + 1) + QLatin1Char('.') + digits.mid(exponent + 1);
    } else {
        // For 0.00012 the digits are "12" and the exponent is -4, so three zeros follow the point.
        result = QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
    }
    return value < 0 ? QLatin1Char('-') + result : result;
}

// Right-aligned like an integer, but a text that is too long loses its last characters instead of
// turning into nines. FloatToGeneralText gives at most 22 characters, so this happens only in
// narrower fields.
void PutFloatColumn(QString& cell, int column, int width, double value)
{
    PutTextColumn(cell, column, width, FloatToGeneralText(value).rightJustified(width, QLatin1Char(' '), true));
}

// ---- Column readers

QString GetTextColumn(const QString& cell, int column, int width)
{
    // The result has exactly the given width, even where the cell ends early; only an invalid
    // column or width gives an empty string.
    if (column < 1 || width < 1)
        return QString();
    return cell.mid(column - 1, width).leftJustified(width, QLatin1Char(' '));
}

// Blank, damaged or overflowing text gives the default without a log line. A stored 0 is a valid
// number and does not fall back to the default.
int GetIntColumn(const QString& cell, int column, int width, int defaultValue)
{
    bool ok = false;
    const int value = cell.mid(column - 1, width).trimmed().toInt(&ok, 10);
    return ok ? value : defaultValue;
}

// Only a capital "T" counts as set, so a blank or missing column reads as false.
bool GetFlagColumn(const QString& cell, int column)
{
    return cell.mid(column - 1, 1) == QLatin1String("T");
}

// Leaves value untouched when it returns false, which lets GetFloatColumn hand in its default
// beforehand. Blank text, infinity and not-a-number all count as failures.
bool TryParseCellFloat(const QString& text, double& value)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Cells written where "," was the decimal separator read the same.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    // The C locale matches the "." put in above, whatever the user's settings are. "12,5" reads as
    // 12.5, but "1.234,5" ends up with two points and fails.
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// The silent counterpart of GetFloatColumn: it takes no record or field name, and this function
// writes no log line when the default is used.
double GetFloatColumnTolerant(const QString& cell, int column, int width, double defaultValue)
{
    return StrToFloatTolerant(cell.mid(column - 1, width), defaultValue);
}

// Returns the default for an unreadable field and logs which record and field it was. A blank
// field counts as unreadable as well.
double GetFloatColumn(const QString& cell, int column, int width, double defaultValue, const QString& context,
                      const QString& field)
{
    double value = defaultValue;
    if (TryParseCellFloat(cell.mid(column - 1, width), value))
        return value;
    // Passing the texts in one arg call fills all places at once, so a "%1" inside the cell's own
    // text is not taken for a placeholder.
    LogProgramLine(QStringLiteral("%1: %2 holds \"%3\", which is not a number; %4 is used instead.")
                       .arg(context, field, cell.mid(column - 1, width).trimmed(), FloatToGeneralText(defaultValue)));
    return defaultValue;
}

// Turns an index of half-hour steps into a fraction of a day, with 24 as zero: 26 gives one hour,
// or 1/24, and 0 gives -0.5. The answer -1 for a negative index lies below every real offset, so
// it can be told apart from them.
double TimeZoneIndexToDays(int index)
{
    if (index < 0)
        return -1;
    return (index - 24) * 0.5 / 24.0;
}

// ---- Station cells

namespace {
QString EmptyCell()
{
    return Blanks(PackedCellWidth);
}

void PutFlagColumn(QString& cell, int column, bool value)
{
    PutTextColumn(cell, column, 1, QString(BoolToTF(value)));
}

// Each pair takes 50 columns, with x in the first half and y in the second: pair 3 starts at 101
// and 126, and the last y at 226. GetMapPositions reads the same places.
void PutMapPositions(QString& cell, const TOneBasedArray<float, 5>& x, const TOneBasedArray<float, 5>& y)
{
    for (int i = 1; i <= 5; i++) {
        PutFloatColumn(cell, (i - 1) * 50 + 1, PackedFloatWidth, x[i]);
        PutFloatColumn(cell, (i - 1) * 50 + 26, PackedFloatWidth, y[i]);
    }
}

// Reads the float fields of one record, naming the record and field of a bad cell.
class TFloatReader {
public:
    explicit TFloatReader(QString context) : context(std::move(context)) {}
    // Parses in double precision and narrows afterwards, so bad text is handled and logged in one
    // place, in Double.
    float Single(const QString& cell, const char* cellName, int column, float defaultValue) const
    {
        return static_cast<float>(Double(cell, cellName, column, defaultValue));
    }
    double Double(const QString& cell, const char* cellName, int column, double defaultValue) const
    {
        return GetFloatColumn(cell, column, PackedFloatWidth, defaultValue, context,
                              QStringLiteral("%1 column %2").arg(QLatin1String(cellName)).arg(column));
    }

private:
    // Names the record in log lines, for example "Station" and its number.
    QString context;
};

void GetMapPositions(const QString& cell, const TFloatReader& reader, TOneBasedArray<float, 5>& x,
                     TOneBasedArray<float, 5>& y)
{
    for (int i = 1; i <= 5; i++) {
        x[i] = reader.Single(cell, "KARTE2", (i - 1) * 50 + 1, 0);
        y[i] = reader.Single(cell, "KARTE2", (i - 1) * 50 + 26, 0);
    }
}

// A missing or short cell becomes a full-width blank one. The readers then give their defaults, so
// the unpack functions need no test for absent columns.
QString CellOf(const QMap<QString, QString>& cells, const char* name)
{
    return cells.value(QLatin1String(name)).leftJustified(PackedCellWidth, QLatin1Char(' '));
}
}  // namespace

// The logger access key is not kept in the clear: KOMMU1 columns 191-250 hold "~" and the
// protected form of the key (a secretbox under the user's key, base64 without padding, which
// fits those 60 columns exactly); columns 65-68, where older rows keep the key in the clear, stay
// blank then.
namespace {
constexpr int ProtectedKeyColumn = 191;
constexpr int ProtectedKeyWidth = 60;
const QString protectedTextPrefix = QStringLiteral("{sb1}");
const QChar protectedKeyMarker = QLatin1Char('~');

// Returns the text for the protected key columns, or an empty string, which the caller writes as
// blanks. When the key cannot be protected it is logged and left out; it never falls back to the
// clear columns.
QString ProtectedKeyField(const QString& key, const QString& station)
{
    if (key.trimmed().isEmpty())
        return QString();
    const std::optional<QString> text = ProtectText(key.left(4));
    QString field;
    if (text && text->startsWith(protectedTextPrefix)) {
        // The marker stands in for the prefix to save space, and ReadStationKey puts the prefix
        // back before opening the text.
        field = protectedKeyMarker + text->mid(protectedTextPrefix.size());
        // Base64 padding can be worked out from the length, so it need not take up columns.
        while (field.endsWith(QLatin1Char('=')))
            field.chop(1);
    }
    // A text that is too long is dropped as a whole, since PutTextColumn would cut it and the rest
    // could not be opened.
    if (field.isEmpty() || field.size() > ProtectedKeyWidth) {
        LogProgramLine(QStringLiteral("Station %1: the logger access key could not be protected and is not stored.")
                           .arg(station));
        return QString();
    }
    return field;
}

// Reads the key from whichever form the row holds. The result is padded to four characters, as a
// key read from the clear columns would be.
QString ReadStationKey(const QString& kommu1, const QString& station)
{
    const QString field = kommu1.mid(ProtectedKeyColumn - 1, ProtectedKeyWidth).trimmed();
    // Without the marker the row either holds its key in the clear or has none; the second case
    // reads as four blanks.
    if (!field.startsWith(protectedKeyMarker))
        return GetTextColumn(kommu1, 65, 4);
    QString base64 = field.mid(1);
    // Restores the padding cut off when the key was stored, up to a multiple of four: 59
    // characters get one "=" back.
    while (base64.size() % 4 != 0)
        base64 += QLatin1Char('=');
    const std::optional<QString> key = UnprotectText(protectedTextPrefix + base64);
    if (!key) {
        LogProgramLine(QStringLiteral("Station %1: the logger access key cannot be opened with this user's key "
                                      "(stored by another user, or damaged); it reads as blank.")
                           .arg(station));
        return Blanks(4);
    }
    return key->leftJustified(4, QLatin1Char(' '));
}
}  // namespace

// Builds each cell from blanks, so a write also clears columns that no field uses. TYP3 and V3_2
// are not in the result, and WriteCells therefore leaves those two columns of the row alone.
QMap<QString, QString> PackStationCells(const TMsParameter& p)
{
    QMap<QString, QString> cells;

    QString karte1 = EmptyCell();
    PutIntColumn(karte1, 1, 10, p.MapSymbol);
    PutFloatColumn(karte1, 11, PackedFloatWidth, p.Easting);
    PutFloatColumn(karte1, 36, PackedFloatWidth, p.Northing);
    PutIntColumn(karte1, 61, 10, p.MapExtra1);
    PutIntColumn(karte1, 71, 10, p.MapExtra2);
    cells["KARTE1"] = karte1;

    QString karte2 = EmptyCell();
    PutMapPositions(karte2, p.MapX, p.MapY);
    cells["KARTE2"] = karte2;

    QString kommu1 = EmptyCell();
    PutTextColumn(kommu1, 1, 30, p.PhoneNumber);
    PutTextColumn(kommu1, 31, 30, p.CommText2);
    PutTextColumn(kommu1, 61, 4, p.Address);
    PutTextColumn(kommu1, ProtectedKeyColumn, ProtectedKeyWidth, ProtectedKeyField(p.Key, p.Nr));
    PutIntColumn(kommu1, 70, 10, p.AlarmType);
    PutIntColumn(kommu1, 80, 10, p.OutputType);
    PutIntColumn(kommu1, 90, 10, p.ImageType);
    PutIntColumn(kommu1, 100, 10, p.CommType);
    PutIntColumn(kommu1, 110, 10, p.DeviceType);
    PutIntColumn(kommu1, 120, 10, p.ProtocolType);
    PutTextColumn(kommu1, 130, 9, p.SerialSettings);
    PutIntColumn(kommu1, 140, 10, p.CommExtra);
    // These three numbers lie behind the time zone and the hidden digit, which are written after
    // them: 150-159, 160, then 161-190. The ranges do not overlap, so the order of the calls does
    // not matter. The protected key begins right behind them at 191.
    PutIntColumn(kommu1, 161, 10, p.KVR7000CountryCode);
    PutIntColumn(kommu1, 171, 10, p.KVR7000Commune);
    PutIntColumn(kommu1, 181, 10, p.KVR7000Receiver);
    PutIntColumn(kommu1, 150, 10, p.TimeZone);
    PutIntColumn(kommu1, 160, 1, p.Hidden);
    cells["KOMMU1"] = kommu1;

    // Only the first 100 columns carry the location; the blanks fill the cell up to 250.
    cells["ORT"] = p.Location.left(100).leftJustified(100, QLatin1Char(' ')) + Blanks(150);
    cells["NOTIZ"] = p.Note.left(PackedCellWidth).leftJustified(PackedCellWidth, QLatin1Char(' '));

    QString typ1 = EmptyCell();
    PutIntColumn(typ1, 1, 10, p.UsageType);
    PutTextColumn(typ1, 11, 4, p.MainSensor);
    PutTextColumn(typ1, 15, 40, p.WaterName);
    PutTextColumn(typ1, 55, 80, p.WaterSequence);
    PutTextColumn(typ1, 135, 5, p.TopoMapNr);
    PutTextColumn(typ1, 140, 8, p.MunicipalityCode);
    PutTextColumn(typ1, 148, 9, p.CatchmentArea);
    PutTextColumn(typ1, 157, 50, p.CatchmentText);
    PutTextColumn(typ1, 207, 13, p.Nr2);
    PutTextColumn(typ1, 220, 13, p.Upstream);
    PutTextColumn(typ1, 233, 13, p.Downstream);
    cells["TYP1"] = typ1;

    QString typ2 = EmptyCell();
    PutTextColumn(typ2, 1, 60, p.Operator);
    PutTextColumn(typ2, 61, 40, p.DischargeInterventions);
    PutTextColumn(typ2, 101, 7, p.RiverKm);
    cells["TYP2"] = typ2;

    // Goes in as it is, neither padded nor cut, unlike the other cells.
    cells["V3_1"] = p.IniText;
    return cells;
}

// Needs p.Nr to be set already, because the log lines for bad numbers and for the key name the
// station by it. Texts keep their padding blanks, so callers get them at full column width.
void UnpackStationCells(const QMap<QString, QString>& cells, TMsParameter& p)
{
    const TFloatReader reader(QStringLiteral("Station %1").arg(p.Nr));

    const QString karte1 = CellOf(cells, "KARTE1");
    p.MapSymbol = GetIntColumn(karte1, 1, 10, 1);
    p.Easting = reader.Single(karte1, "KARTE1", 11, 0);
    p.Northing = reader.Single(karte1, "KARTE1", 36, 0);
    p.MapExtra1 = GetIntColumn(karte1, 61, 10, 0);
    p.MapExtra2 = GetIntColumn(karte1, 71, 10, 0);

    GetMapPositions(CellOf(cells, "KARTE2"), reader, p.MapX, p.MapY);

    const QString kommu1 = CellOf(cells, "KOMMU1");
    p.PhoneNumber = GetTextColumn(kommu1, 1, 30);
    p.CommText2 = GetTextColumn(kommu1, 31, 30);
    p.Address = GetTextColumn(kommu1, 61, 4);
    p.Key = ReadStationKey(kommu1, p.Nr);
    p.AlarmType = GetIntColumn(kommu1, 70, 10, 0);
    p.OutputType = GetIntColumn(kommu1, 80, 10, 0);
    p.ImageType = GetIntColumn(kommu1, 90, 10, 0);
    p.CommType = GetIntColumn(kommu1, 100, 10, 0);
    p.DeviceType = GetIntColumn(kommu1, 110, 10, 25);
    p.ProtocolType = GetIntColumn(kommu1, 120, 10, 0);
    p.SerialSettings = GetTextColumn(kommu1, 130, 9);
    p.CommExtra = GetIntColumn(kommu1, 140, 10, -1);
    p.KVR7000CountryCode = GetIntColumn(kommu1, 161, 10, 16);
    p.KVR7000Commune = GetIntColumn(kommu1, 171, 10, 0);
    p.KVR7000Receiver = GetIntColumn(kommu1, 181, 10, 0);
    // A blank zone becomes -1, for which TimeZoneIndexToDays also answers -1.
    p.TimeZone = GetIntColumn(kommu1, 150, 10, -1);
    p.Hidden = GetIntColumn(kommu1, 160, 1, 0);

    p.Location = GetTextColumn(CellOf(cells, "ORT"), 1, 100);
    p.Note = GetTextColumn(CellOf(cells, "NOTIZ"), 1, PackedCellWidth);

    const QString typ1 = CellOf(cells, "TYP1");
    p.UsageType = GetIntColumn(typ1, 1, 10, 0);
    p.MainSensor = GetTextColumn(typ1, 11, 4);
    p.WaterName = GetTextColumn(typ1, 15, 40);
    p.WaterSequence = GetTextColumn(typ1, 55, 80);
    p.TopoMapNr = GetTextColumn(typ1, 135, 5);
    p.MunicipalityCode = GetTextColumn(typ1, 140, 8);
    p.CatchmentArea = GetTextColumn(typ1, 148, 9);
    p.CatchmentText = GetTextColumn(typ1, 157, 50);
    p.Nr2 = GetTextColumn(typ1, 207, 13);
    p.Upstream = GetTextColumn(typ1, 220, 13);
    p.Downstream = GetTextColumn(typ1, 233, 13);

    const QString typ2 = CellOf(cells, "TYP2");
    p.Operator = GetTextColumn(typ2, 1, 60);
    p.DischargeInterventions = GetTextColumn(typ2, 61, 40);
    p.RiverKm = GetTextColumn(typ2, 101, 7);

    p.IniText = cells.value("V3_1");
}

// ---- Sensor cells

namespace {
// Channel 1 is "Ch. A" and channel 16 is "Ch. P", padded to the 20 columns of a channel name.
QString ChannelDefaultName(int k)
{
    return (QStringLiteral("Ch. ") + QChar(QLatin1Char('A').unicode() + k - 1)).leftJustified(20, QLatin1Char(' '));
}

// Slice offsets of reference record i (1..5): cell name and first column.
std::pair<const char*, int> RefSlice(int i)
{
    // A record takes 122 columns: date 25, value 25, two single digits and a note of 70. Two
    // therefore fit into one cell, at 1-122 and 126-247, which leaves column 250 of TYP1 for the
    // active flag.
    static const std::pair<const char*, int> slices[] = {{"TYP1", 1}, {"TYP1", 126}, {"TYP2", 1}, {"TYP2", 126},
                                                         {"TYP3", 1}};
    return slices[i - 1];
}

// First column of site text i (1..13) in TYP4; the 13th overlaps the end of the 12th.
int SiteTextColumn(int i)
{
    // Used with SiteTextWidths by both pack and unpack, so a changed column affects stored rows as
    // well as new ones.
    static const int columns[] = {1, 4, 11, 18, 25, 37, 40, 45, 105, 185, 205, 225, 235};
    return columns[i - 1];
}

// The usage decides what the TYP cells mean: status channels for 1, reference records and site
// texts for 2 and 3. With another usage they are neither packed nor unpacked, so a write leaves
// the row's old contents there.
bool UsesStatusChannels(int usage)
{
    return usage == 1;
}

bool UsesReferences(int usage)
{
    return usage == 2 || usage == 3;
}
}  // namespace

// Packs only the columns that are cells; the dates, the virtual type and the usage have typed
// columns of their own, which WriteSensorParams fills. Any change of a column here needs the same
// change in UnpackSensorCells.
QMap<QString, QString> PackSensorCells(const TSsParameter& p)
{
    QMap<QString, QString> cells;

    QString karte1 = EmptyCell();
    PutIntColumn(karte1, 1, 10, p.MapSymbol);
    PutFloatColumn(karte1, 11, PackedFloatWidth, p.Easting);
    PutFloatColumn(karte1, 36, PackedFloatWidth, p.Northing);
    PutFloatColumn(karte1, 61, PackedFloatWidth, p.Height1);
    PutFloatColumn(karte1, 86, PackedFloatWidth, p.Height2);
    PutIntColumn(karte1, 111, 10, p.MapExtra1);
    PutIntColumn(karte1, 121, 10, p.MapExtra2);
    cells["KARTE1"] = karte1;

    QString karte2 = EmptyCell();
    PutMapPositions(karte2, p.MapX, p.MapY);
    cells["KARTE2"] = karte2;

    QString ss1 = EmptyCell();
    PutTextColumn(ss1, 1, 10, p.Unit);
    PutIntColumn(ss1, 11, 1, p.Aperiodic);
    PutIntColumn(ss1, 12, 6, p.Interval);
    PutIntColumn(ss1, 18, 5, p.AuxInt1);
    PutIntColumn(ss1, 23, 5, p.AuxInt2);
    PutFlagColumn(ss1, 28, p.Average);
    PutFlagColumn(ss1, 29, p.Summate);
    PutFlagColumn(ss1, 30, p.Manual);
    // The one-column numbers from here on can hold 0 to 9 only; PutIntColumn writes anything else
    // as 9.
    PutIntColumn(ss1, 31, 1, p.TimeOutput);
    PutIntColumn(ss1, 32, 1, p.ExtraInfo);
    PutIntColumn(ss1, 33, 1, p.ValueWidth);
    PutIntColumn(ss1, 34, 1, p.Decimals);
    PutIntColumn(ss1, 35, 1, p.Tolerance);
    PutFlagColumn(ss1, 36, p.ShowChanged);
    PutTextColumn(ss1, 37, 80, p.PrintHeader);
    PutIntColumn(ss1, 117, 1, p.GraphType);
    PutTextColumn(ss1, 118, 30, p.YAxisText);
    PutIntColumn(ss1, 148, 1, p.AuxInt3);
    PutFlagColumn(ss1, 149, p.OutputCalc);
    PutFloatColumn(ss1, 150, PackedFloatWidth, p.OutputFactor);
    PutFloatColumn(ss1, 175, PackedFloatWidth, p.OutputOffset);
    PutTextColumn(ss1, 200, 10, p.OutputUnit);
    PutFlagColumn(ss1, 210, p.ShowNotForStatistics);
    PutIntColumn(ss1, 211, 1, p.Hidden);
    PutIntColumn(ss1, 212, 1, p.WeatherCode);
    cells["SS_1"] = ss1;

    QString ss2 = EmptyCell();
    // The order fixes the columns, 25 for each value from 1 to 176, and must match the pointer
    // list in UnpackSensorCells.
    const float axes[] = {p.YMax,         p.YMin,         p.DaySumYMax,  p.DaySumYMin,
                          p.MonthSumYMax, p.MonthSumYMin, p.YearSumYMax, p.YearSumYMin};
    for (int i = 0; i < 8; i++)
        PutFloatColumn(ss2, i * 25 + 1, PackedFloatWidth, axes[i]);
    cells["SS_2"] = ss2;

    QString ss3 = EmptyCell();
    PutFlagColumn(ss3, 1, p.RawTransfer);
    PutFlagColumn(ss3, 2, p.RawTransferAuto);
    PutFloatColumn(ss3, 3, PackedFloatWidth, p.RawFactorA);
    PutFloatColumn(ss3, 28, PackedFloatWidth, p.RawOffsetB);
    PutFlagColumn(ss3, 53, p.Plausibility);
    PutFloatColumn(ss3, 54, PackedFloatWidth, p.PlausiMax);
    PutFloatColumn(ss3, 79, PackedFloatWidth, p.PlausiMin);
    PutFloatColumn(ss3, 104, PackedFloatWidth, p.PlausiGradient);
    // The four texts start at 129, 137, 145 and 153 and end at 160, just before the status
    // options.
    for (int i = 1; i <= 4; i++)
        PutTextColumn(ss3, 129 + (i - 1) * 8, 8, p.AuxText[i]);
    PutIntColumn(ss3, 161, 1, p.StatusOptions);
    PutFlagColumn(ss3, 162, p.BinPackedUnipolar);
    PutIntColumn(ss3, 163, 1, p.BinPackedDecimals);
    PutIntColumn(ss3, 164, 6, p.OutOfRangeNotify);
    cells["SS_3"] = ss3;

    cells["NOTIZ"] = p.Note.left(PackedCellWidth).leftJustified(PackedCellWidth, QLatin1Char(' '));

    if (UsesStatusChannels(p.UsageType)) {
        QString typ[2] = {EmptyCell(), EmptyCell()};
        // Each channel takes 30 columns, eight to a cell. Channel 10 goes to the second cell,
        // TYP2, at column 31: its name at 31, the two texts at 51 and 56.
        for (int k = 1; k <= MaxStatusChannels; k++) {
            QString& cell = typ[(k - 1) / 8];
            const int column = 30 * ((k - 1) % 8) + 1;
            PutTextColumn(cell, column, 20, p.StatusChannels[k].ChannelName);
            PutTextColumn(cell, column + 20, 5, p.StatusChannels[k].ChannelText1);
            PutTextColumn(cell, column + 25, 5, p.StatusChannels[k].ChannelText0);
        }
        // Eight channels end at column 240, so the count has room at 249-250 of the first cell.
        PutIntColumn(typ[0], 249, 2, p.StatusChannelCount);
        cells["TYP1"] = typ[0];
        cells["TYP2"] = typ[1];
    } else if (UsesReferences(p.UsageType)) {
        // The cells are laid out blank before the loop because records 1 and 2 share TYP1, and 3
        // and 4 share TYP2; each record must fill its slice without clearing its neighbour.
        cells["TYP1"] = EmptyCell();
        cells["TYP2"] = EmptyCell();
        cells["TYP3"] = EmptyCell();
        for (int i = 1; i <= RefRecordCount; i++) {
            const auto [cellName, first] = RefSlice(i);
            QString& cell = cells[cellName];
            const TRefRecord& r = p.RefRecords[i];
            PutFloatColumn(cell, first, PackedFloatWidth, r.RefDate);
            PutFloatColumn(cell, first + 25, PackedFloatWidth, r.RefValue);
            PutIntColumn(cell, first + 50, 1, r.RefAux);
            PutIntColumn(cell, first + 51, 1, r.RefOp);
            PutTextColumn(cell, first + 52, 70, r.RefNote);
        }
        // Written into the finished TYP1, behind its second record, which ends at 247.
        PutFlagColumn(cells["TYP1"], 250, p.RefActive);
        QString typ4 = EmptyCell();
        // Ascending order matters: text 13 starts inside the range of text 12, and being written
        // last it stays whole.
        for (int i = 1; i <= SiteTextCount; i++)
            PutTextColumn(typ4, SiteTextColumn(i), SiteTextWidths[static_cast<size_t>(i - 1)], p.SiteTexts[i]);
        cells["TYP4"] = typ4;
    }

    QString v31 = EmptyCell();
    PutIntColumn(v31, 1, 1, p.RedundantMode);
    // With the mode at 0 the rest of the cell stays blank, so switching redundancy off also clears
    // its stored numbers.
    if (p.RedundantMode > 0) {
        PutFloatColumn(v31, 2, PackedFloatWidth, p.RedFactorA);
        PutFloatColumn(v31, 27, PackedFloatWidth, p.RedOffsetB);
        PutFloatColumn(v31, 52, PackedFloatWidth, p.RedDiff1);
        PutIntColumn(v31, 77, 6, p.RedTimeWin1);
        PutFloatColumn(v31, 83, PackedFloatWidth, p.RedDiff2);
        PutIntColumn(v31, 108, 6, p.RedTimeWin2);
    }
    cells["V3_1"] = v31;

    QString v32 = EmptyCell();
    PutIntColumn(v32, 1, 1, p.LimitCount);
    if (p.LimitCount > 0) {
        // Kind and value take 26 columns a level, the two notify numbers 12. Level 2 has its kind
        // at 28, its value from 29 and its notify numbers at 172 and 178. The layout holds six
        // levels, with values ending at 157 and notify numbers at 231; a seventh would run into
        // both the notify numbers and column 232.
        for (int j = 1; j <= MaxLimitLevels; j++) {
            PutIntColumn(v32, (j - 1) * 26 + 2, 1, p.LimitKind[j]);
            PutFloatColumn(v32, (j - 1) * 26 + 3, PackedFloatWidth, p.LimitValue[j]);
            PutIntColumn(v32, j * 12 + 148, 6, p.LimitNotifyUp[j]);
            PutIntColumn(v32, j * 12 + 154, 6, p.LimitNotifyDown[j]);
        }
    }
    // Stored outside the condition, so these two digits are kept even when the sensor has no
    // limits.
    PutIntColumn(v32, 232, 1, p.NotifyAllLimits);
    PutIntColumn(v32, 233, 1, p.LimitExtra);
    cells["V3_2"] = v32;
    return cells;
}

// Needs p.UsageType beforehand, because the usage is not in the cells but decides how the TYP
// cells are read. Fields of the layouts not in use keep the values they had, normally those from
// InitSensorParams. An empty context is replaced by the sensor's number.
void UnpackSensorCells(const QMap<QString, QString>& cells, TSsParameter& p, const QString& context)
{
    const TFloatReader reader(context.isEmpty() ? QStringLiteral("Sensor %1").arg(p.Nr) : context);

    const QString karte1 = CellOf(cells, "KARTE1");
    p.MapSymbol = GetIntColumn(karte1, 1, 10, 1);
    p.Easting = reader.Single(karte1, "KARTE1", 11, 0);
    p.Northing = reader.Single(karte1, "KARTE1", 36, 0);
    p.Height1 = reader.Single(karte1, "KARTE1", 61, 0);
    p.Height2 = reader.Single(karte1, "KARTE1", 86, 0);
    p.MapExtra1 = GetIntColumn(karte1, 111, 10, 0);
    p.MapExtra2 = GetIntColumn(karte1, 121, 10, 0);

    GetMapPositions(CellOf(cells, "KARTE2"), reader, p.MapX, p.MapY);

    const QString ss1 = CellOf(cells, "SS_1");
    p.Unit = GetTextColumn(ss1, 1, 10);
    p.Aperiodic = GetIntColumn(ss1, 11, 1, 0);
    p.Interval = GetIntColumn(ss1, 12, 6, 9000);
    p.AuxInt1 = GetIntColumn(ss1, 18, 5, 0);
    p.AuxInt2 = GetIntColumn(ss1, 23, 5, 0);
    p.Average = GetFlagColumn(ss1, 28);
    p.Summate = GetFlagColumn(ss1, 29);
    p.Manual = GetFlagColumn(ss1, 30);
    p.TimeOutput = GetIntColumn(ss1, 31, 1, 0);
    p.ExtraInfo = GetIntColumn(ss1, 32, 1, 0);
    p.ValueWidth = GetIntColumn(ss1, 33, 1, 10);
    p.Decimals = GetIntColumn(ss1, 34, 1, 3);
    p.Tolerance = GetIntColumn(ss1, 35, 1, 1);
    p.ShowChanged = GetFlagColumn(ss1, 36);
    p.PrintHeader = GetTextColumn(ss1, 37, 80);
    p.GraphType = GetIntColumn(ss1, 117, 1, 0);
    p.YAxisText = GetTextColumn(ss1, 118, 30);
    p.AuxInt3 = GetIntColumn(ss1, 148, 1, 0);
    p.OutputCalc = GetFlagColumn(ss1, 149);
    p.OutputFactor = reader.Single(ss1, "SS_1", 150, 1);
    p.OutputOffset = reader.Single(ss1, "SS_1", 175, 0);
    p.OutputUnit = GetTextColumn(ss1, 200, 10);
    // Anything but "F" counts as true, so a row in which this column is blank shows the values.
    // GetFlagColumn would read the blank as false.
    p.ShowNotForStatistics = ss1.mid(209, 1) != QLatin1String("F");
    p.Hidden = GetIntColumn(ss1, 211, 1, 0);
    p.WeatherCode = static_cast<unsigned char>(GetIntColumn(ss1, 212, 1, 0));

    const QString ss2 = CellOf(cells, "SS_2");
    float* axes[] = {&p.YMax,         &p.YMin,         &p.DaySumYMax,  &p.DaySumYMin,
                     &p.MonthSumYMax, &p.MonthSumYMin, &p.YearSumYMax, &p.YearSumYMin};
    // Used for blank or unreadable fields, as maximum and minimum in turn: 50 and 0 for the
    // values, then wider ranges for day, month and year sums.
    const float axisDefaults[] = {50, 0, 100, 0, 1000, 0, 5000, 0};
    for (int i = 0; i < 8; i++)
        *axes[i] = reader.Single(ss2, "SS_2", i * 25 + 1, axisDefaults[i]);

    const QString ss3 = CellOf(cells, "SS_3");
    p.RawTransfer = GetFlagColumn(ss3, 1);
    p.RawTransferAuto = GetFlagColumn(ss3, 2);
    p.RawFactorA = reader.Single(ss3, "SS_3", 3, 1);
    p.RawOffsetB = reader.Single(ss3, "SS_3", 28, 0);
    p.Plausibility = GetFlagColumn(ss3, 53);
    p.PlausiMax = reader.Single(ss3, "SS_3", 54, 9999999);
    p.PlausiMin = reader.Single(ss3, "SS_3", 79, -9999999);
    p.PlausiGradient = reader.Single(ss3, "SS_3", 104, 9999999);
    for (int i = 1; i <= 4; i++)
        p.AuxText[i] = GetTextColumn(ss3, 129 + (i - 1) * 8, 8);
    p.StatusOptions = GetIntColumn(ss3, 161, 1, 0);
    p.BinPackedUnipolar = GetFlagColumn(ss3, 162);
    p.BinPackedDecimals = GetIntColumn(ss3, 163, 1, 0);
    p.OutOfRangeNotify = GetIntColumn(ss3, 164, 6, 0);

    p.Note = GetTextColumn(CellOf(cells, "NOTIZ"), 1, PackedCellWidth);

    if (UsesStatusChannels(p.UsageType)) {
        const QString typ[2] = {CellOf(cells, "TYP1"), CellOf(cells, "TYP2")};
        // A blank count reads as 16, the number of channels the two cells have room for.
        p.StatusChannelCount = GetIntColumn(typ[0], 249, 2, 16);
        for (int k = 1; k <= MaxStatusChannels; k++) {
            const QString& cell = typ[(k - 1) / 8];
            const int column = 30 * ((k - 1) % 8) + 1;
            p.StatusChannels[k].ChannelName = GetTextColumn(cell, column, 20);
            p.StatusChannels[k].ChannelText1 = GetTextColumn(cell, column + 20, 5);
            p.StatusChannels[k].ChannelText0 = GetTextColumn(cell, column + 25, 5);
        }
    } else if (UsesReferences(p.UsageType)) {
        p.RefActive = GetFlagColumn(CellOf(cells, "TYP1"), 250);
        for (int i = 1; i <= RefRecordCount; i++) {
            const auto [cellName, first] = RefSlice(i);
            const QString cell = CellOf(cells, cellName);
            TRefRecord& r = p.RefRecords[i];
            // The date stays in double precision, while the value beside it is narrowed to a
            // float.
            r.RefDate = reader.Double(cell, cellName, first, 0);
            r.RefValue = reader.Single(cell, cellName, first + 25, 100);
            r.RefAux = GetIntColumn(cell, first + 50, 1, 0);
            r.RefOp = GetIntColumn(cell, first + 51, 1, 0);
            r.RefNote = GetTextColumn(cell, first + 52, 70);
        }
        const QString typ4 = CellOf(cells, "TYP4");
        for (int i = 1; i <= SiteTextCount; i++)
            p.SiteTexts[i] = GetTextColumn(typ4, SiteTextColumn(i), SiteTextWidths[static_cast<size_t>(i - 1)]);
    }

    const QString v31 = CellOf(cells, "V3_1");
    p.RedundantMode = GetIntColumn(v31, 1, 1, 0);
    // With the mode at 0 the other columns are blank. Skipping them keeps the record's defaults.
    if (p.RedundantMode > 0) {
        // The redundancy and limit numbers use the silent reader, so unlike the cells above they
        // do not name the record and field in the log when a default steps in.
        p.RedFactorA = static_cast<float>(GetFloatColumnTolerant(v31, 2, PackedFloatWidth, 1));
        p.RedOffsetB = static_cast<float>(GetFloatColumnTolerant(v31, 27, PackedFloatWidth, 0));
        p.RedDiff1 = static_cast<float>(GetFloatColumnTolerant(v31, 52, PackedFloatWidth, 0));
        p.RedTimeWin1 = GetIntColumn(v31, 77, 6, 0);
        p.RedDiff2 = static_cast<float>(GetFloatColumnTolerant(v31, 83, PackedFloatWidth, 0));
        p.RedTimeWin2 = GetIntColumn(v31, 108, 6, 0);
    }

    const QString v32 = CellOf(cells, "V3_2");
    p.LimitCount = GetIntColumn(v32, 1, 1, 0);
    // The count only switches the limits on: with any count above 0 all levels are read, just as
    // all are written.
    if (p.LimitCount > 0) {
        for (int j = 1; j <= MaxLimitLevels; j++) {
            p.LimitKind[j] = GetIntColumn(v32, (j - 1) * 26 + 2, 1, 0);
            p.LimitValue[j] = static_cast<float>(GetFloatColumnTolerant(v32, (j - 1) * 26 + 3, PackedFloatWidth, 0));
            p.LimitNotifyUp[j] = GetIntColumn(v32, j * 12 + 148, 6, 0);
            p.LimitNotifyDown[j] = GetIntColumn(v32, j * 12 + 154, 6, 0);
        }
    }
    p.NotifyAllLimits = GetIntColumn(v32, 232, 1, 0);
    p.LimitExtra = GetIntColumn(v32, 233, 1, 0);
}

// ---- Tables

namespace {
TFieldDef Alpha(const char* name, int size, bool required = false)
{
    return TFieldDef{QLatin1String(name), TFieldType::String, size, required};
}

TFieldDef Typed(const char* name, TFieldType type)
{
    return TFieldDef{QLatin1String(name), type, 0, false};
}

// Serves both for creating the station table and for reading it; in a new table the cells follow
// NR and NAME in this order.
const char* const StationCellNames[] = {"KARTE1", "KARTE2", "KOMMU1", "ORT", "NOTIZ", "TYP1", "TYP2", "TYP3", "V3_1", "V3_2"};
// Serves for reading only. SensorTableFields lists its columns itself, since typed columns stand
// between the cells, so a new cell has to be added in both places.
const char* const SensorCellNames[] = {"KARTE1", "KARTE2", "SS_1", "SS_2", "SS_3", "NOTIZ",
                                       "TYP1",   "TYP2",   "TYP3", "TYP4", "V3_1", "V3_2"};

// Returns 1 when it has made the table and 0 when there was one already, whose columns are not
// compared with the wanted fields. A folder that cannot be created ends in an exception.
int CreateTableIn(const QString& folder, const char* name, const std::vector<TFieldDef>& fields, int workspace)
{
    TTable table;
    table.DatabaseName = folder;
    // Comes after DatabaseName is set, because without a workspace number the session is worked
    // out from that folder.
    AssignFolderSession(table, workspace);
    table.TableName = QLatin1String(name);
    if (table.Exists())
        return 0;
    if (!QDir().mkpath(folder))
        throw EDatabaseError(EDatabaseError::TKind::AccessDenied,
                             QStringLiteral("Folder %1 cannot be created").arg(folder));
    table.FieldDefs = fields;
    table.CreateTable();
    return 1;
}

// Leaves out columns the table does not have, so a table with fewer columns can still be read;
// CellOf turns the gaps into blanks.
QMap<QString, QString> ReadCells(TTable& table, const char* const* names, size_t count)
{
    QMap<QString, QString> cells;
    for (size_t i = 0; i < count; i++)
        if (TField* field = table.FindField(QLatin1String(names[i])))
            cells[QLatin1String(names[i])] = field->AsString();
    return cells;
}

// Touches only the columns named in the map. The row must already be in edit or insert state, as
// OpenAtRow leaves it when opened for writing.
void WriteCells(TTable& table, const QMap<QString, QString>& cells)
{
    for (auto it = cells.begin(); it != cells.end(); ++it)
        table.FieldByName(it.key()).SetAsString(it.value());
}

// Opens the table of folder and moves to the row whose NR equals number ignoring case; false when
// the table is missing. For writing, a missing row is appended and the row is put in edit state;
// for reading, false when there is no such row.
bool OpenAtRow(TTable& table, const QString& folder, const char* name, const QString& number, int workspace,
               bool forWrite)
{
    table.DatabaseName = folder;
    AssignFolderSession(table, workspace);
    table.TableName = QLatin1String(name);
    if (!table.Exists())
        return false;
    // Set before opening, so that reading opens the table read-only.
    table.ReadOnly = !forWrite;
    table.Open();
    const bool found = table.Locate({QStringLiteral("NR")}, {number}, loCaseInsensitive);
    if (!forWrite)
        return found;
    if (found) {
        table.Edit();
    } else {
        table.Append();
        // Only a new row gets its number here; a row found in other letter case keeps its own
        // spelling.
        table.FieldByName("NR").SetAsString(number);
    }
    return true;
}

// Posts the edited row; a failure cancels the edit before the error goes on to the caller.
template <class Fill>
void PostRow(TTable& table, Fill fill)
{
    try {
        fill();
        table.Post();
    } catch (...) {
        // The state is asked first, so that Cancel is called only while an edit or insert is still
        // pending.
        if (table.State() == TTableState::Edit || table.State() == TTableState::Insert)
            table.Cancel();
        throw;
    }
}

QString SensorContext(const QString& stationFolder, const QString& sensor)
{
    return QStringLiteral("Sensor %1 in %2").arg(sensor, QDir::toNativeSeparators(stationFolder));
}
}  // namespace

// Chooses the session for the table's folder. A workspace number above 0 is used directly;
// otherwise the folder is looked up as a workspace and then as a station folder. If neither fits,
// the table keeps the session it has.
void AssignFolderSession(TTable& table, int workspace)
{
    int w = workspace;
    if (w <= 0)
        w = GetWorkspaceOfPath(table.DatabaseName);
    if (w <= 0)
        w = GetWorkspaceOfStationDir(table.DatabaseName);
    if (w > 0)
        AssignTableSession(table, WorkspaceSessionKind, w);
}

std::vector<TFieldDef> StationTableFields()
{
    std::vector<TFieldDef> fields = {Alpha("NR", 10, true), Alpha("NAME", 40, true)};
    for (const char* name : StationCellNames)
        fields.push_back(Alpha(name, PackedCellWidth));
    return fields;
}

// The dates and the two type numbers have real column types instead of packed text.
std::vector<TFieldDef> SensorTableFields()
{
    return {Alpha("NR", 10, true),
            Alpha("NAME", 40, true),
            Alpha("KARTE1", PackedCellWidth),
            Alpha("KARTE2", PackedCellWidth),
            Typed("DATEN_VON", TFieldType::Date),
            Typed("DATEN_BIS", TFieldType::Date),
            Typed("DATEN_NEU", TFieldType::Date),
            Alpha("SS_1", PackedCellWidth),
            Alpha("SS_2", PackedCellWidth),
            Alpha("SS_3", PackedCellWidth),
            Alpha("NOTIZ", PackedCellWidth),
            Typed("TYP_VIRTUELL", TFieldType::Smallint),
            Typed("TYP_EINSATZ", TFieldType::Smallint),
            Alpha("TYP1", PackedCellWidth),
            Alpha("TYP2", PackedCellWidth),
            Alpha("TYP3", PackedCellWidth),
            Alpha("TYP4", PackedCellWidth),
            Alpha("V3_1", PackedCellWidth),
            Alpha("V3_2", PackedCellWidth)};
}

int CreateStationTable(const QString& workspaceFolder, int workspace)
{
    return CreateTableIn(workspaceFolder, "MS_DATEI", StationTableFields(), workspace);
}

int CreateSensorTable(const QString& stationFolder, int workspace)
{
    return CreateTableIn(stationFolder, "SS_DATEI", SensorTableFields(), workspace);
}

// Sets every text to its full column width, so a default record looks like one read from the
// table. The number is cut to 10 characters and capitalised, and also serves as the name until a
// real one is read.
void InitStationParams(const QString& number, TMsParameter& p)
{
    p = TMsParameter();
    p.Nr = number.left(10).toUpper();
    p.Name = p.Nr.leftJustified(40, QLatin1Char(' '));
    p.PhoneNumber = Blanks(30);
    p.CommText2 = Blanks(30);
    p.Address = QStringLiteral("0000");
    p.Key = QStringLiteral("0000");
    // Nine characters with the leading blank, which exactly fill the field at column 130.
    p.SerialSettings = QStringLiteral(" 192008N1");
    p.Location = Blanks(100);
    p.Note = Blanks(250);
    p.MainSensor = QStringLiteral("0010");
    p.WaterName = Blanks(40);
    p.WaterSequence = Blanks(80);
    p.RiverKm = Blanks(7);
    p.TopoMapNr = Blanks(5);
    p.MunicipalityCode = Blanks(8);
    p.CatchmentArea = Blanks(9);
    p.CatchmentText = Blanks(50);
    p.Nr2 = Blanks(13);
    p.Upstream = Blanks(13);
    p.Downstream = Blanks(13);
    p.Operator = Blanks(60);
    p.DischargeInterventions = Blanks(40);
    p.IniText = Blanks(250);
}

// Reads the row the given table stands on or, with a null table, opens the station table and looks
// for the number. A given table is not moved, so the caller must have placed it; the number then
// only serves for the defaults. False means there was no table or row, and p then holds the
// defaults.
bool ReadStationParams(TTable* table, const QString& workspaceFolder, const QString& number, int workspace,
                       TMsParameter& p)
{
    const QString nr = number.left(10).toUpper();
    InitStationParams(nr, p);
    TTable own;
    TTable* t = table;
    if (!t) {
        if (!OpenAtRow(own, workspaceFolder, "MS_DATEI", nr, workspace, false))
            return false;
        t = &own;
    }
    // Set before unpacking, which names the station in its log lines.
    p.Nr = t->FieldByName("NR").AsString().toUpper();
    p.Name = t->FieldByName("NAME").AsString();
    UnpackStationCells(ReadCells(*t, StationCellNames, std::size(StationCellNames)), p);
    return true;
}

// Finds the row by number, not by p.Nr, and adds it if it is missing; false means there is no
// table. The table's own errors go on to the caller after PostRow has cancelled the edit.
bool WriteStationParams(const QString& workspaceFolder, const QString& number, const TMsParameter& p, int workspace)
{
    const QString nr = number.left(10).toUpper();
    TTable table;
    if (!OpenAtRow(table, workspaceFolder, "MS_DATEI", nr, workspace, true))
        return false;
    PostRow(table, [&] {
        table.FieldByName("NAME").SetAsString(p.Name);
        WriteCells(table, PackStationCells(p));
    });
    return true;
}

// Works like InitStationParams, but with a number of four characters. It also fills the status
// channels, reference notes and site texts, because a sensor's usage leaves some of these unread
// and they must still have their proper widths.
void InitSensorParams(const QString& number, TSsParameter& p)
{
    p = TSsParameter();
    p.Nr = number.left(4).toUpper();
    p.Name = p.Nr.leftJustified(40, QLatin1Char(' '));
    p.Unit = Blanks(10);
    p.PrintHeader = Blanks(80);
    p.YAxisText = Blanks(30);
    p.OutputUnit = Blanks(10);
    for (int i = 1; i <= 4; i++)
        p.AuxText[i] = Blanks(8);
    p.Note = Blanks(250);
    for (int k = 1; k <= MaxStatusChannels; k++) {
        p.StatusChannels[k].ChannelName = ChannelDefaultName(k);
        p.StatusChannels[k].ChannelText1 = QStringLiteral("  1  ");
        p.StatusChannels[k].ChannelText0 = QStringLiteral("  0  ");
    }
    for (int i = 1; i <= RefRecordCount; i++)
        p.RefRecords[i].RefNote = Blanks(70);
    for (int i = 1; i <= SiteTextCount; i++)
        p.SiteTexts[i] = Blanks(SiteTextWidths[static_cast<size_t>(i - 1)]);
    p.RedStation = Blanks(10);
    p.RedSensor = Blanks(4);
}

// Follows the same rules for table, number and result as ReadStationParams. The station folder is
// needed even with a given table, because the definition, the redundancy and the limit texts are
// read through it.
bool ReadSensorParams(TTable* table, const QString& stationFolder, const QString& number, int workspace,
                      TSsParameter& p)
{
    const QString nr = number.left(4).toUpper();
    InitSensorParams(nr, p);
    TTable own;
    TTable* t = table;
    if (!t) {
        if (!OpenAtRow(own, stationFolder, "SS_DATEI", nr, workspace, false))
            return false;
        t = &own;
    }
    p.Nr = t->FieldByName("NR").AsString().left(4).toUpper();
    p.Name = t->FieldByName("NAME").AsString();
    p.DataFrom = t->FieldByName("DATEN_VON").AsDateTime();
    p.DataTo = t->FieldByName("DATEN_BIS").AsDateTime();
    p.DataNew = t->FieldByName("DATEN_NEU").AsDateTime();
    p.VirtualType = t->FieldByName("TYP_VIRTUELL").AsInteger();
    // Must come before the cells are unpacked, as it selects the layout of the TYP cells.
    p.UsageType = t->FieldByName("TYP_EINSATZ").AsInteger();
    const QString context = SensorContext(stationFolder, p.Nr);
    UnpackSensorCells(ReadCells(*t, SensorCellNames, std::size(SensorCellNames)), p, context);

    // The result may be null, in which case there is no definition to read.
    p.VirtualDef = CreateVirtualDefinition(p.VirtualType);
    if (p.VirtualDef) {
        // A row whose number cannot name a table keeps the default definition, so that it does
        // not make the station's other sensors unreadable.
        QString checkedNumber;
        if (TrySensorNumber(p.Nr, checkedNumber))
            ReadVirtualDefinition(stationFolder, p.Nr, *p.VirtualDef);
        else
            LogProgramLine(QStringLiteral("%1: the number cannot name a definition table; the default is used.")
                               .arg(context));
    }
    // The mode and the limit count come from the cells, so these extra reads can only follow the
    // unpacking. A sensor without redundancy or limits is spared them.
    if (p.RedundantMode > 0)
        ReadRedundantSensorRow(stationFolder, p);
    if (p.LimitCount > 0)
        ReadLimitTexts(stationFolder, p);
    return true;
}

// Writes the virtual definition first, then the row, then redundancy and limit texts. If an
// exception leaves one of these steps, the later ones are not carried out, while the earlier ones
// are not taken back.
bool WriteSensorParams(const QString& stationFolder, const QString& number, const TSsParameter& p, int workspace)
{
    const QString nr = number.left(4).toUpper();
    TTable table;
    table.DatabaseName = stationFolder;
    table.TableName = QStringLiteral("SS_DATEI");
    // Tested before anything is written, so that no definition is stored for a station that has no
    // sensor table.
    if (!table.Exists())
        return false;

    if (p.VirtualType >= vtFormula && p.VirtualType <= vtTimeCorrection) {
        // A definition of another kind would not match the type stored in the row, so it is logged
        // and not written, while the row itself is still saved.
        if (p.VirtualDef && p.VirtualDef->VirtualType() == p.VirtualType)
            WriteVirtualDefinition(stationFolder, nr, *p.VirtualDef);
        else
            LogProgramLine(QStringLiteral("%1: virtual kind %2 without a matching definition; its table is kept.")
                               .arg(SensorContext(stationFolder, nr))
                               .arg(p.VirtualType));
    }

    // The result is not used: for writing, false only means a missing table, and the table was
    // found above.
    OpenAtRow(table, stationFolder, "SS_DATEI", nr, workspace, true);
    PostRow(table, [&] {
        table.FieldByName("NAME").SetAsString(p.Name);
        WriteCells(table, PackSensorCells(p));
        table.FieldByName("DATEN_VON").SetAsDateTime(p.DataFrom);
        table.FieldByName("DATEN_BIS").SetAsDateTime(p.DataTo);
        table.FieldByName("DATEN_NEU").SetAsDateTime(p.DataNew);
        table.FieldByName("TYP_VIRTUELL").SetAsInteger(p.VirtualType);
        table.FieldByName("TYP_EINSATZ").SetAsInteger(p.UsageType);
    });
    // With the mode at 0 nothing is written here, and ReadSensorParams does not look there either.
    if (p.RedundantMode > 0)
        WriteRedundantSensorRow(stationFolder, p, false, false, false);
    if (p.LimitCount > 0)
        WriteLimitTexts(stationFolder, p);
    return true;
}

// After this, writing a sensor of a virtual kind logs the absent definition and leaves its table
// alone.
void FreeVirtualDefinition(TSsParameter& p)
{
    p.VirtualDef.reset();
}

// Picks the highest-numbered record that has both a date and an operation; the dates themselves
// are not compared. If records 1, 2 and 4 have dates but 4 has operation 0, record 2 is used. An
// operation of 0 tells the caller that no reference applies, either because references are
// switched off or because no record is complete.
void GetActiveReference(const TSsParameter& p, int& refOp, float& refValue)
{
    refOp = 0;
    refValue = 0;
    if (!p.RefActive)
        return;
    for (int i = RefRecordCount; i >= 1; i--) {
        const TRefRecord& record = p.RefRecords[i];
        if (record.RefDate != 0 && record.RefOp != 0) {
            refOp = record.RefOp;
            refValue = record.RefValue;
            return;
        }
    }
}
