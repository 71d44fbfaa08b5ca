/*
 * Converts station and sensor records to and from the packed text cells of their rows. Each record
 * type has one layout, a table of cell, column, width, kind and member accessor; PackCells and
 * UnpackCells walk the same table in opposite directions, so both agree on where a field sits.
 * Entries may carry a condition on the record and are handled in table order, so a member that a
 * condition tests must already be set or come earlier in the table. The station's access key is
 * the exception to plain packing: it goes through a protected form.
 */
#include "core/stations/StationCells.h"

#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/TextHelpers.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/CellColumns.h"
#include "platform/settings/ProtectedText.h"

#include <QHash>
#include <functional>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace {

// How a field sits in its cell.
enum class TCellKind {
    Text,           // cut or padded to its width
    Int,            // right-aligned; a blank or bad column reads as the default
    Float,          // general decimal text; a bad column reads as the default and is logged
    TolerantFloat,  // as Float, read without logging
    Flag,           // "T" or "F"; anything but "T" reads as false
    FlagUnlessF,    // written as Flag; anything but "F" reads as true
    WholeCell,      // the member is the whole cell as it stands
    ProtectedKey,   // the logger access key in its protected form (see below)
};

using TCellTarget = std::variant<QString*, int*, float*, double*, bool*, unsigned char*>;

// One entry of a layout: where a value sits and how to reach its member in a record. Applies is
// asked each time against the record at hand; on reading, that record is only partly filled, so
// the order of entries matters.
template <class Record>
struct TCellField {
    QString Cell;
    int Column = 1;
    int Width = 1;
    TCellKind Kind = TCellKind::Text;
    // Used on reading only, for Int, Float and TolerantFloat; a double holds the int defaults
    // exactly.
    double Default = 0;
    std::function<TCellTarget(Record&)> Member;
    std::function<bool(const Record&)> Applies;  // empty: always
};

template <class Record>
using TCellLayout = std::vector<TCellField<Record>>;

// Makes an accessor from a member pointer. The pointer it returns leads into the record passed in
// and lives no longer than that; a member whose type is not in TCellTarget does not compile.
template <class Record, class Member>
std::function<TCellTarget(Record&)> MemberOf(Member Record::*member)
{
    return [member](Record& r) -> TCellTarget { return &(r.*member); };
}

template <class Record, class Array>
std::function<TCellTarget(Record&)> ItemOf(Array Record::*array, int i)
{
    return [array, i](Record& r) -> TCellTarget { return &(r.*array)[i]; };
}

// Every alternative of the variant must compile in the visitor, so a text target needs a branch
// too and gives 0. An int goes through double without loss.
double NumberAt(const TCellTarget& target)
{
    return std::visit(
        [](auto* m) -> double {
            if constexpr (std::is_same_v<std::remove_pointer_t<decltype(m)>, QString>)
                return 0;
            else
                return static_cast<double>(*m);
        },
        target);
}

// The member's own type decides the conversion: a Float column ends as float or double, whichever
// the record declares. A text target is left as it is.
template <class Value>
void StoreNumber(const TCellTarget& target, Value value)
{
    std::visit(
        [value](auto* m) {
            using T = std::remove_pointer_t<decltype(m)>;
            if constexpr (!std::is_same_v<T, QString>)
                *m = static_cast<T>(value);
        },
        target);
}

// ---- The logger access key is not kept in the clear: KOMMU1 columns 191-250 hold a marker and
// the protected form of the key (a secretbox, base64 without padding, which fits those 60 columns
// exactly); columns 65-68, where older rows keep the key in the clear, stay blank then. The key
// is protected with the installation's key in the program folder ("^"), so polling under any
// account of the installation reads it; keys protected with a user's own key ("~") are still read
// where that user's key exists.
constexpr int ProtectedKeyColumn = 191;
// The count for a four-byte key: 24 bytes of nonce, 16 of authentication tag and 4 of key make 44
// bytes, which is 59 base64 characters without the "=", and one marker character makes 60.
constexpr int ProtectedKeyWidth = 60;
constexpr int ClearKeyColumn = 65;
constexpr int ClearKeyWidth = 4;
// These prefixes belong to the texts that the protection functions return and take. The cell holds
// the one-character marker in their place, which saves four columns; the pairing is {sb1} with "~"
// and {sb2} with "^".
const QString userTextPrefix = QStringLiteral("{sb1}");
const QString installationTextPrefix = QStringLiteral("{sb2}");
const QChar userKeyMarker = QLatin1Char('~');
const QChar installationKeyMarker = QLatin1Char('^');

QString ProtectedKeyField(const QString& key, const QString& unopened, const QString& station)
{
    // A blank key means that there is none to protect. Returning the stored field writes a key
    // that could not be opened back unchanged instead of erasing it; if there was no such field,
    // the columns become blank.
    if (key.trimmed().isEmpty())
        return unopened;
    const std::optional<QString> text = ProtectTextForInstallation(key.left(ClearKeyWidth), ProgramDir());
    QString field;
    if (text && text->startsWith(installationTextPrefix)) {
        field = installationKeyMarker + text->mid(installationTextPrefix.size());
        // The padding is left out to fit the columns; ReadStationKey puts it back from the length.
        while (field.endsWith(QLatin1Char('=')))
            field.chop(1);
    }
    // A field that is too long is refused, not cut, because a shortened one could not be opened
    // again. The earlier unopened field, if there is one, is stored in its place.
    if (field.isEmpty() || field.size() > ProtectedKeyWidth) {
        LogProgramLine(QStringLiteral("Station %1: the logger access key could not be protected and is not stored.")
                           .arg(station));
        return unopened;
    }
    return field;
}

// At most one of the two carries something: when Unopened is filled, Key is blanks.
struct TStationKey {
    QString Key;
    QString Unopened;  // the stored field, when it cannot be opened here
};

TStationKey ReadStationKey(const QString& kommu1, const QString& station)
{
    const QString field = kommu1.mid(ProtectedKeyColumn - 1, ProtectedKeyWidth).trimmed();
    const bool userForm = field.startsWith(userKeyMarker);
    // Neither marker means a row without the protected form, so the key is taken from the clear
    // columns 65 to 68.
    if (!userForm && !field.startsWith(installationKeyMarker))
        return {GetTextColumn(kommu1, ClearKeyColumn, ClearKeyWidth), {}};
    QString base64 = field.mid(1);
    // Base64 needs a length that divides by 4: the 59 characters of a full field get one "=" back.
    while (base64.size() % 4 != 0)
        base64 += QLatin1Char('=');
    const std::optional<QString> key =
        UnprotectText((userForm ? userTextPrefix : installationTextPrefix) + base64, ProgramDir());
    if (!key) {
        LogProgramLine(QStringLiteral("Station %1: the logger access key cannot be opened with the key of this "
                                      "installation or user (stored elsewhere, or damaged); it reads as blank "
                                      "and is kept as stored until a new key is entered.")
                           .arg(station));
        // The blank key makes ProtectedKeyField return the field passed along here, so reading and
        // saving a station leaves it as it was.
        return {Blanks(ClearKeyWidth), field};
    }
    return {key->leftJustified(ClearKeyWidth, QLatin1Char(' ')), {}};
}

// ---- Packing and unpacking by layout

// A cell a record writes starts blank; a cell some applicable field of the layout names is
// written, the others are left out.
template <class Record>
QMap<QString, QString> PackCells(const TCellLayout<Record>& layout, const Record& p)
{
    // The members are only read here; the layout's accessors serve both directions.
    Record& record = const_cast<Record&>(p);
    QMap<QString, QString> cells;
    for (const TCellField<Record>& f : layout) {
        // A skipped entry does not create its cell, so a cell named only by such entries is absent
        // from the result, not blank.
        if (f.Applies && !f.Applies(p))
            continue;
        // Columns that no entry names stay blank. This is what clears columns 65 to 68 of KOMMU1
        // when an older row is saved again.
        if (!cells.contains(f.Cell))
            cells[f.Cell] = Blanks(PackedCellWidth);
        QString& cell = cells[f.Cell];
        const TCellTarget target = f.Member(record);
        switch (f.Kind) {
        case TCellKind::Text: PutTextColumn(cell, f.Column, f.Width, *std::get<QString*>(target)); break;
        case TCellKind::Int: PutIntColumn(cell, f.Column, f.Width, static_cast<int>(NumberAt(target))); break;
        case TCellKind::Float:
        case TCellKind::TolerantFloat: PutFloatColumn(cell, f.Column, f.Width, NumberAt(target)); break;
        case TCellKind::Flag:
        case TCellKind::FlagUnlessF: PutTextColumn(cell, f.Column, 1, QString(BoolToTF(*std::get<bool*>(target)))); break;
        // Replaces the whole text, so such an entry has to be the only one of its cell.
        case TCellKind::WholeCell: cell = *std::get<QString*>(target); break;
        case TCellKind::ProtectedKey:
            // The test is made at compile time: sensor records have no UnopenedKey, and the branch
            // would not compile for them.
            if constexpr (requires { p.UnopenedKey; })  // only station records carry the key
                PutTextColumn(cell, f.Column, f.Width,
                              ProtectedKeyField(*std::get<QString*>(target), p.UnopenedKey, p.Nr));
            break;
        }
    }
    return cells;
}

template <class Record>
void UnpackCells(const TCellLayout<Record>& layout, const QMap<QString, QString>& cells, Record& p,
                 const QString& context)
{
    QHash<QString, QString> padded;  // each cell blank-padded to its full width, once
    for (const TCellField<Record>& f : layout) {
        // A skipped member keeps the value it had before the call; no default is put in.
        if (f.Applies && !f.Applies(p))
            continue;
        // A cell missing from the map reads as blanks: ints and floats take their defaults, Flag
        // gives false and FlagUnlessF true.
        auto it = padded.find(f.Cell);
        if (it == padded.end())
            it = padded.insert(f.Cell, cells.value(f.Cell).leftJustified(PackedCellWidth, QLatin1Char(' ')));
        const QString& cell = it.value();
        const TCellTarget target = f.Member(p);
        switch (f.Kind) {
        case TCellKind::Text: *std::get<QString*>(target) = GetTextColumn(cell, f.Column, f.Width); break;
        case TCellKind::Int:
            StoreNumber(target, GetIntColumn(cell, f.Column, f.Width, static_cast<int>(f.Default)));
            break;
        // A blank column counts as a bad one here and is logged too; the text made from cell and
        // column tells which field it was.
        case TCellKind::Float:
            StoreNumber(target, GetFloatColumn(cell, f.Column, f.Width, f.Default, context,
                                               QStringLiteral("%1 column %2").arg(f.Cell).arg(f.Column)));
            break;
        case TCellKind::TolerantFloat:
            StoreNumber(target, GetFloatColumnTolerant(cell, f.Column, f.Width, f.Default));
            break;
        case TCellKind::Flag: *std::get<bool*>(target) = GetFlagColumn(cell, f.Column); break;
        case TCellKind::FlagUnlessF: *std::get<bool*>(target) = cell.mid(f.Column - 1, 1) != QLatin1String("F"); break;
        // Taken from the map and not from the padded copy, so the text comes back with the length
        // it was stored with.
        case TCellKind::WholeCell: *std::get<QString*>(target) = cells.value(f.Cell); break;
        case TCellKind::ProtectedKey:
            if constexpr (requires { p.UnopenedKey; }) {
                TStationKey key = ReadStationKey(cell, p.Nr);
                *std::get<QString*>(target) = std::move(key.Key);
                p.UnopenedKey = std::move(key.Unopened);
            }
            break;
        }
    }
}

// Conditions are ignored, so the list covers what a record of any usage may need; the names come
// in order of first appearance.
template <class Record>
QStringList CellNamesOf(const TCellLayout<Record>& layout)
{
    QStringList names;
    for (const TCellField<Record>& f : layout)
        if (!names.contains(f.Cell))
            names.append(f.Cell);
    return names;
}

// ---- The two layouts

using K = TCellKind;

// KARTE2 of both records: map positions x and y of the five maps.
template <class Record>
void AddMapPositions(TCellLayout<Record>& layout)
{
    // Each map takes 50 columns, x then y: map 2 has x at 51 and y at 76, and map 5 ends at column
    // 250.
    for (int i = 1; i <= 5; i++) {
        layout.push_back({"KARTE2", (i - 1) * 50 + 1, PackedFloatWidth, K::Float, 0, ItemOf(&Record::MapX, i), {}});
        layout.push_back({"KARTE2", (i - 1) * 50 + 26, PackedFloatWidth, K::Float, 0, ItemOf(&Record::MapY, i), {}});
    }
}

const TCellLayout<TMsParameter>& StationLayout()
{
    using R = TMsParameter;
    // Built on the first call and shared from then on; the initialisation of a local static runs
    // once even with several threads.
    static const TCellLayout<R> layout = [] {
        TCellLayout<R> l = {
            {"KARTE1", 1, 10, K::Int, 1, MemberOf(&R::MapSymbol), {}},
            {"KARTE1", 11, PackedFloatWidth, K::Float, 0, MemberOf(&R::Easting), {}},
            {"KARTE1", 36, PackedFloatWidth, K::Float, 0, MemberOf(&R::Northing), {}},
            {"KARTE1", 61, 10, K::Int, 0, MemberOf(&R::MapExtra1), {}},
            {"KARTE1", 71, 10, K::Int, 0, MemberOf(&R::MapExtra2), {}},
        };
        AddMapPositions(l);
        // Entries need not follow column order, but two fields of one cell that overlap would
        // overwrite each other. Columns 65 to 68 of KOMMU1 have no entry because ReadStationKey
        // reads them itself.
        l.insert(l.end(), {
            {"KOMMU1", 1, 30, K::Text, 0, MemberOf(&R::PhoneNumber), {}},
            {"KOMMU1", 31, 30, K::Text, 0, MemberOf(&R::CommText2), {}},
            {"KOMMU1", 61, 4, K::Text, 0, MemberOf(&R::Address), {}},
            {"KOMMU1", ProtectedKeyColumn, ProtectedKeyWidth, K::ProtectedKey, 0, MemberOf(&R::Key), {}},
            {"KOMMU1", 70, 10, K::Int, 0, MemberOf(&R::AlarmType), {}},
            {"KOMMU1", 80, 10, K::Int, 0, MemberOf(&R::OutputType), {}},
            {"KOMMU1", 90, 10, K::Int, 0, MemberOf(&R::ImageType), {}},
            {"KOMMU1", 100, 10, K::Int, 0, MemberOf(&R::CommType), {}},
            {"KOMMU1", 110, 10, K::Int, 25, MemberOf(&R::DeviceType), {}},
            {"KOMMU1", 120, 10, K::Int, 0, MemberOf(&R::ProtocolType), {}},
            {"KOMMU1", 130, 9, K::Text, 0, MemberOf(&R::SerialSettings), {}},
            {"KOMMU1", 140, 10, K::Int, -1, MemberOf(&R::CommExtra), {}},
            {"KOMMU1", 161, 10, K::Int, 16, MemberOf(&R::KVR7000CountryCode), {}},
            {"KOMMU1", 171, 10, K::Int, 0, MemberOf(&R::KVR7000Commune), {}},
            {"KOMMU1", 181, 10, K::Int, 0, MemberOf(&R::KVR7000Receiver), {}},
            {"KOMMU1", 150, 10, K::Int, -1, MemberOf(&R::TimeZone), {}},
            {"KOMMU1", 160, 1, K::Int, 0, MemberOf(&R::Hidden), {}},
            {"ORT", 1, 100, K::Text, 0, MemberOf(&R::Location), {}},
            {"NOTIZ", 1, PackedCellWidth, K::Text, 0, MemberOf(&R::Note), {}},
            {"TYP1", 1, 10, K::Int, 0, MemberOf(&R::UsageType), {}},
            {"TYP1", 11, 4, K::Text, 0, MemberOf(&R::MainSensor), {}},
            {"TYP1", 15, 40, K::Text, 0, MemberOf(&R::WaterName), {}},
            {"TYP1", 55, 80, K::Text, 0, MemberOf(&R::WaterSequence), {}},
            {"TYP1", 135, 5, K::Text, 0, MemberOf(&R::TopoMapNr), {}},
            {"TYP1", 140, 8, K::Text, 0, MemberOf(&R::MunicipalityCode), {}},
            {"TYP1", 148, 9, K::Text, 0, MemberOf(&R::CatchmentArea), {}},
            {"TYP1", 157, 50, K::Text, 0, MemberOf(&R::CatchmentText), {}},
            {"TYP1", 207, 13, K::Text, 0, MemberOf(&R::Nr2), {}},
            {"TYP1", 220, 13, K::Text, 0, MemberOf(&R::Upstream), {}},
            {"TYP1", 233, 13, K::Text, 0, MemberOf(&R::Downstream), {}},
            {"TYP2", 1, 60, K::Text, 0, MemberOf(&R::Operator), {}},
            {"TYP2", 61, 40, K::Text, 0, MemberOf(&R::DischargeInterventions), {}},
            {"TYP2", 101, 7, K::Text, 0, MemberOf(&R::RiverKm), {}},
            {"V3_1", 1, PackedCellWidth, K::WholeCell, 0, MemberOf(&R::IniText), {}},
        });
        return l;
    }();
    return layout;
}

// Usage type 1 fills TYP1 and TYP2 with status channels, types 2 and 3 with references. The
// conditions exclude each other, so the two sets can use the same columns.
bool UsesStatusChannels(const TSsParameter& p)
{
    return p.UsageType == 1;
}

bool UsesReferences(const TSsParameter& p)
{
    return p.UsageType == 2 || p.UsageType == 3;
}

// RedundantMode, in column 1 of V3_1, is itself unconditional and comes before the fields that
// depend on it, so it is known by the time this is asked on reading.
bool IsRedundant(const TSsParameter& p)
{
    return p.RedundantMode > 0;
}

// The count switches all MaxLimitLevels levels on together; a record with LimitCount 1 writes the
// columns of the other levels too.
bool HasLimits(const TSsParameter& p)
{
    return p.LimitCount > 0;
}

// Status channel k (1..16): name, text for 1, text for 0; eight channels per cell.
void AddStatusChannels(TCellLayout<TSsParameter>& l)
{
    for (int k = 1; k <= MaxStatusChannels; k++) {
        const char* cell = k <= 8 ? "TYP1" : "TYP2";
        // Channel 10 goes to TYP2 at 30 * (9 % 8) + 1 = 31: the name at 31 to 50, the text for 1
        // at 51, the text for 0 at 56.
        const int column = 30 * ((k - 1) % 8) + 1;
        const auto channel = [k](TSsParameter& p) -> TStatusChannel& { return p.StatusChannels[k]; };
        l.push_back({cell, column, 20, K::Text, 0,
                     [channel](TSsParameter& p) -> TCellTarget { return &channel(p).ChannelName; }, UsesStatusChannels});
        l.push_back({cell, column + 20, 5, K::Text, 0,
                     [channel](TSsParameter& p) -> TCellTarget { return &channel(p).ChannelText1; }, UsesStatusChannels});
        l.push_back({cell, column + 25, 5, K::Text, 0,
                     [channel](TSsParameter& p) -> TCellTarget { return &channel(p).ChannelText0; }, UsesStatusChannels});
    }
    // The channels of TYP1 end at column 240, which leaves 249 and 250 free for the count.
    l.push_back({"TYP1", 249, 2, K::Int, 16, MemberOf(&TSsParameter::StatusChannelCount), UsesStatusChannels});
}

// Reference records 1..5 in slices of TYP1 to TYP3, the active flag, and the site texts of TYP4
// (the 13th overlaps the end of the 12th).
void AddReferences(TCellLayout<TSsParameter>& l)
{
    // A record takes 122 columns (25 + 25 + 1 + 1 + 70), so two fit in a cell: 1 to 122 and 126 to
    // 247. The active flag at 250 lies behind both.
    static const std::pair<const char*, int> slices[] = {{"TYP1", 1}, {"TYP1", 126}, {"TYP2", 1}, {"TYP2", 126},
                                                         {"TYP3", 1}};
    for (int i = 1; i <= RefRecordCount; i++) {
        const auto [cell, first] = slices[i - 1];
        const auto record = [i](TSsParameter& p) -> TRefRecord& { return p.RefRecords[i]; };
        l.push_back({cell, first, PackedFloatWidth, K::Float, 0,
                     [record](TSsParameter& p) -> TCellTarget { return &record(p).RefDate; }, UsesReferences});
        l.push_back({cell, first + 25, PackedFloatWidth, K::Float, 100,
                     [record](TSsParameter& p) -> TCellTarget { return &record(p).RefValue; }, UsesReferences});
        l.push_back({cell, first + 50, 1, K::Int, 0,
                     [record](TSsParameter& p) -> TCellTarget { return &record(p).RefAux; }, UsesReferences});
        l.push_back({cell, first + 51, 1, K::Int, 0,
                     [record](TSsParameter& p) -> TCellTarget { return &record(p).RefOp; }, UsesReferences});
        l.push_back({cell, first + 52, 70, K::Text, 0,
                     [record](TSsParameter& p) -> TCellTarget { return &record(p).RefNote; }, UsesReferences});
    }
    l.push_back({"TYP1", 250, 1, K::Flag, 0, MemberOf(&TSsParameter::RefActive), UsesReferences});
    static const int siteColumns[] = {1, 4, 11, 18, 25, 37, 40, 45, 105, 185, 205, 225, 235};
    // Written in order, so the start of the 13th text replaces the end of the 12th, and on reading
    // the 12th shows that start at its end.
    for (int i = 1; i <= SiteTextCount; i++)
        l.push_back({"TYP4", siteColumns[i - 1], SiteTextWidths[static_cast<size_t>(i - 1)], K::Text, 0,
                     ItemOf(&TSsParameter::SiteTexts, i), UsesReferences});
}

const TCellLayout<TSsParameter>& SensorLayout()
{
    using R = TSsParameter;
    static const TCellLayout<R> layout = [] {
        TCellLayout<R> l = {
            {"KARTE1", 1, 10, K::Int, 1, MemberOf(&R::MapSymbol), {}},
            {"KARTE1", 11, PackedFloatWidth, K::Float, 0, MemberOf(&R::Easting), {}},
            {"KARTE1", 36, PackedFloatWidth, K::Float, 0, MemberOf(&R::Northing), {}},
            {"KARTE1", 61, PackedFloatWidth, K::Float, 0, MemberOf(&R::Height1), {}},
            {"KARTE1", 86, PackedFloatWidth, K::Float, 0, MemberOf(&R::Height2), {}},
            {"KARTE1", 111, 10, K::Int, 0, MemberOf(&R::MapExtra1), {}},
            {"KARTE1", 121, 10, K::Int, 0, MemberOf(&R::MapExtra2), {}},
        };
        AddMapPositions(l);
        l.insert(l.end(), {
            {"SS_1", 1, 10, K::Text, 0, MemberOf(&R::Unit), {}},
            {"SS_1", 11, 1, K::Int, 0, MemberOf(&R::Aperiodic), {}},
            {"SS_1", 12, 6, K::Int, 9000, MemberOf(&R::Interval), {}},
            {"SS_1", 18, 5, K::Int, 0, MemberOf(&R::AuxInt1), {}},
            {"SS_1", 23, 5, K::Int, 0, MemberOf(&R::AuxInt2), {}},
            {"SS_1", 28, 1, K::Flag, 0, MemberOf(&R::Average), {}},
            {"SS_1", 29, 1, K::Flag, 0, MemberOf(&R::Summate), {}},
            {"SS_1", 30, 1, K::Flag, 0, MemberOf(&R::Manual), {}},
            {"SS_1", 31, 1, K::Int, 0, MemberOf(&R::TimeOutput), {}},
            {"SS_1", 32, 1, K::Int, 0, MemberOf(&R::ExtraInfo), {}},
            {"SS_1", 33, 1, K::Int, 10, MemberOf(&R::ValueWidth), {}},
            {"SS_1", 34, 1, K::Int, 3, MemberOf(&R::Decimals), {}},
            {"SS_1", 35, 1, K::Int, 1, MemberOf(&R::Tolerance), {}},
            {"SS_1", 36, 1, K::Flag, 0, MemberOf(&R::ShowChanged), {}},
            {"SS_1", 37, 80, K::Text, 0, MemberOf(&R::PrintHeader), {}},
            {"SS_1", 117, 1, K::Int, 0, MemberOf(&R::GraphType), {}},
            {"SS_1", 118, 30, K::Text, 0, MemberOf(&R::YAxisText), {}},
            {"SS_1", 148, 1, K::Int, 0, MemberOf(&R::AuxInt3), {}},
            {"SS_1", 149, 1, K::Flag, 0, MemberOf(&R::OutputCalc), {}},
            {"SS_1", 150, PackedFloatWidth, K::Float, 1, MemberOf(&R::OutputFactor), {}},
            {"SS_1", 175, PackedFloatWidth, K::Float, 0, MemberOf(&R::OutputOffset), {}},
            {"SS_1", 200, 10, K::Text, 0, MemberOf(&R::OutputUnit), {}},
            {"SS_1", 210, 1, K::FlagUnlessF, 0, MemberOf(&R::ShowNotForStatistics), {}},
            {"SS_1", 211, 1, K::Int, 0, MemberOf(&R::Hidden), {}},
            {"SS_1", 212, 1, K::Int, 0, MemberOf(&R::WeatherCode), {}},
            {"SS_2", 1, PackedFloatWidth, K::Float, 50, MemberOf(&R::YMax), {}},
            {"SS_2", 26, PackedFloatWidth, K::Float, 0, MemberOf(&R::YMin), {}},
            {"SS_2", 51, PackedFloatWidth, K::Float, 100, MemberOf(&R::DaySumYMax), {}},
            {"SS_2", 76, PackedFloatWidth, K::Float, 0, MemberOf(&R::DaySumYMin), {}},
            {"SS_2", 101, PackedFloatWidth, K::Float, 1000, MemberOf(&R::MonthSumYMax), {}},
            {"SS_2", 126, PackedFloatWidth, K::Float, 0, MemberOf(&R::MonthSumYMin), {}},
            {"SS_2", 151, PackedFloatWidth, K::Float, 5000, MemberOf(&R::YearSumYMax), {}},
            {"SS_2", 176, PackedFloatWidth, K::Float, 0, MemberOf(&R::YearSumYMin), {}},
            {"SS_3", 1, 1, K::Flag, 0, MemberOf(&R::RawTransfer), {}},
            {"SS_3", 2, 1, K::Flag, 0, MemberOf(&R::RawTransferAuto), {}},
            {"SS_3", 3, PackedFloatWidth, K::Float, 1, MemberOf(&R::RawFactorA), {}},
            {"SS_3", 28, PackedFloatWidth, K::Float, 0, MemberOf(&R::RawOffsetB), {}},
            {"SS_3", 53, 1, K::Flag, 0, MemberOf(&R::Plausibility), {}},
            {"SS_3", 54, PackedFloatWidth, K::Float, 9999999, MemberOf(&R::PlausiMax), {}},
            {"SS_3", 79, PackedFloatWidth, K::Float, -9999999, MemberOf(&R::PlausiMin), {}},
            {"SS_3", 104, PackedFloatWidth, K::Float, 9999999, MemberOf(&R::PlausiGradient), {}},
        });
        // Four texts of 8 columns fill 129 to 160; the next entry starts at 161.
        for (int i = 1; i <= 4; i++)
            l.push_back({"SS_3", 129 + (i - 1) * 8, 8, K::Text, 0, ItemOf(&R::AuxText, i), {}});
        l.insert(l.end(), {
            {"SS_3", 161, 1, K::Int, 0, MemberOf(&R::StatusOptions), {}},
            {"SS_3", 162, 1, K::Flag, 0, MemberOf(&R::BinPackedUnipolar), {}},
            {"SS_3", 163, 1, K::Int, 0, MemberOf(&R::BinPackedDecimals), {}},
            {"SS_3", 164, 6, K::Int, 0, MemberOf(&R::OutOfRangeNotify), {}},
            {"NOTIZ", 1, PackedCellWidth, K::Text, 0, MemberOf(&R::Note), {}},
        });
        // Their conditions test UsageType, which no entry fills, so the caller must set it in the
        // record before unpacking; with other values of it TYP1 to TYP4 are left out.
        AddStatusChannels(l);
        AddReferences(l);
        // The redundancy and limit fields follow the mode and count that switch them on.
        l.insert(l.end(), {
            {"V3_1", 1, 1, K::Int, 0, MemberOf(&R::RedundantMode), {}},
            {"V3_1", 2, PackedFloatWidth, K::TolerantFloat, 1, MemberOf(&R::RedFactorA), IsRedundant},
            {"V3_1", 27, PackedFloatWidth, K::TolerantFloat, 0, MemberOf(&R::RedOffsetB), IsRedundant},
            {"V3_1", 52, PackedFloatWidth, K::TolerantFloat, 0, MemberOf(&R::RedDiff1), IsRedundant},
            {"V3_1", 77, 6, K::Int, 0, MemberOf(&R::RedTimeWin1), IsRedundant},
            {"V3_1", 83, PackedFloatWidth, K::TolerantFloat, 0, MemberOf(&R::RedDiff2), IsRedundant},
            {"V3_1", 108, 6, K::Int, 0, MemberOf(&R::RedTimeWin2), IsRedundant},
            {"V3_2", 1, 1, K::Int, 0, MemberOf(&R::LimitCount), {}},
        });
        // A level has its kind in one column and its value in the 25 after it: level 2 at 28 and
        // 29 to 53. Six levels end at 157; a seventh would run to 183, into the notify columns
        // that begin at 160.
        for (int j = 1; j <= MaxLimitLevels; j++) {
            l.push_back({"V3_2", (j - 1) * 26 + 2, 1, K::Int, 0, ItemOf(&R::LimitKind, j), HasLimits});
            l.push_back({"V3_2", (j - 1) * 26 + 3, PackedFloatWidth, K::TolerantFloat, 0, ItemOf(&R::LimitValue, j),
                         HasLimits});
            // Level 1 has up at 160 to 165 and down at 166 to 171; level 6 ends at 231, just
            // before NotifyAllLimits at 232.
            l.push_back({"V3_2", j * 12 + 148, 6, K::Int, 0, ItemOf(&R::LimitNotifyUp, j), HasLimits});
            l.push_back({"V3_2", j * 12 + 154, 6, K::Int, 0, ItemOf(&R::LimitNotifyDown, j), HasLimits});
        }
        l.push_back({"V3_2", 232, 1, K::Int, 0, MemberOf(&R::NotifyAllLimits), {}});
        l.push_back({"V3_2", 233, 1, K::Int, 0, MemberOf(&R::LimitExtra), {}});
        return l;
    }();
    return layout;
}

}  // namespace

QMap<QString, QString> PackStationCells(const TMsParameter& p)
{
    return PackCells(StationLayout(), p);
}

void UnpackStationCells(const QMap<QString, QString>& cells, TMsParameter& p)
{
    // The log lines name the station by Nr, which the cells do not hold, so it must be set before
    // the call.
    UnpackCells(StationLayout(), cells, p, QStringLiteral("Station %1").arg(p.Nr));
}

QMap<QString, QString> PackSensorCells(const TSsParameter& p)
{
    return PackCells(SensorLayout(), p);
}

// A caller can pass its own context for the log lines; an empty one falls back to the sensor
// number in p, which the cells do not fill.
void UnpackSensorCells(const QMap<QString, QString>& cells, TSsParameter& p, const QString& context)
{
    UnpackCells(SensorLayout(), cells, p, context.isEmpty() ? QStringLiteral("Sensor %1").arg(p.Nr) : context);
}

QStringList StationCellNames()
{
    return CellNamesOf(StationLayout());
}

QStringList SensorCellNames()
{
    return CellNamesOf(SensorLayout());
}
