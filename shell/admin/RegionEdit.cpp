/*
 * Checks, stores and displays a region's number and name. CheckRegionEntry returns a message or an
 * empty text, StoreRegion writes the GB_DATEI row and, for a new region, first creates its
 * membership table, and ApplyRegionToTree shows the result in the tree. StoreRegion writes the
 * number exactly as given, so callers pass it through PadRegionNumber beforehand, the form in
 * which CheckRegionEntry looks for duplicates.
 */
#include "shell/admin/RegionEdit.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/stations/StationTree.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "platform/table/Table.h"

#include <stdexcept>

namespace {

constexpr int InvalidCharacterText = 404;
constexpr int NumberEmptyText = 406;
constexpr int NameEmptyText = 414;
constexpr int NumberExistsText = 403;
constexpr int AllMemberTablesUsedText = 7400;

bool AllowedRegionCharacter(QChar c)
{
    // Plain ASCII ranges on purpose: QChar's own letter test would also let accented letters
    // through. A blank is refused too, even at the ends of the number.
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '(' || u == ')' ||
           u == '-' || u == '_';
}

}  // namespace

QString PadRegionNumber(const QString& number)
{
    // Numbers longer than RegionNumberLength are not cut, and an empty one becomes all zeros.
    return number.trimmed().rightJustified(RegionNumberLength, QLatin1Char('0'));
}

QString CheckRegionEntry(const QString& name, const QString& number, const QString& oldNumber,
                         const std::function<bool(const QString& paddedNumber)>& numberInUse)
{
    // Each test overwrites the message of the one before, so the last that fails is the one shown:
    // with both fields empty, the user reads about the name.
    QString message;
    QChar invalid;
    // The loop runs on after a hit, so the last refused character is named: "1!2?" reports the
    // question mark.
    for (const QChar c : number)
        if (!AllowedRegionCharacter(c))
            invalid = c;
    if (!invalid.isNull())
        message = LangText(InvalidCharacterText) + QStringLiteral(" : ") + invalid;
    if (number.isEmpty())
        message = LangText(NumberEmptyText);
    if (name.trimmed().isEmpty())
        message = LangText(NameEmptyText);
    const QString padded = PadRegionNumber(number);
    // An unchanged number is not looked up, since the region would find itself and could never be
    // renamed.
    if (padded != oldNumber && numberInUse && numberInUse(padded))
        message = LangText(NumberExistsText);
    return message;
}

QString FirstFreeRegionMemberTable(const QStringList& usedNames)
{
    for (int n = 0; n < MaxRegionMemberTables; ++n) {
        // Two digits, counted from 00, and gaps are filled: with GBM_00 and GBM_02 in use the
        // result is GBM_01.
        const QString candidate = QStringLiteral("GBM_%1").arg(n, 2, 10, QLatin1Char('0'));
        if (!usedNames.contains(candidate, Qt::CaseInsensitive))
            return candidate;
    }
    return {};
}

bool StoreRegion(int workspace, const QString& oldNumber, const QString& number, const QString& name)
{
    const QString folder = WorkspaceFolder(workspace);
    auto table = OpenWorkspaceTable(folder, QStringLiteral("GB_DATEI"), workspace);
    if (!table)
        return false;
    // An old number means an existing region: only number and name change, and GB_MDATEI stays, so
    // the region keeps its members.
    if (!oldNumber.isEmpty()) {
        if (table->Locate({QStringLiteral("GB_NR")}, {oldNumber})) {
            table->Edit();
            table->FieldByName("GB_NR").SetAsString(number);
            table->FieldByName("GB_TEXT").SetAsString(name);
            table->Post();
        }
        return true;
    }
    // The names in use are gathered from all rows, because any of them may hold the next
    // candidate.
    QStringList used;
    for (table->First(); !table->Eof(); table->Next())
        used << table->FieldByName("GB_MDATEI").AsString().trimmed();
    const QString memberTable = FirstFreeRegionMemberTable(used);
    if (memberTable.isEmpty()) {
        ShowMessage(LangText(AllMemberTablesUsedText));
        return false;
    }
    // The membership table first: a row never names a table that is not there.
    try {
        CreateRegionMemberTable(folder, memberTable, workspace);
    } catch (const std::exception& error) {
        ShowMessage(QString::fromStdString(error.what()));
        return false;
    }
    table->Append();
    table->FieldByName("GB_NR").SetAsString(number);
    table->FieldByName("GB_TEXT").SetAsString(name);
    table->FieldByName("GB_MDATEI").SetAsString(memberTable);
    table->Post();
    return true;
}

TTreeNode* ApplyRegionToTree(TTreeNode* node, bool isNew, const QString& number, const QString& name)
{
    TStationTree& tree = *node->Tree();
    const bool byName = TreeSortedByName();
    // For a new region node is the parent it is added under, otherwise the region's own node.
    TTreeNode* regionNode = node;
    if (isNew) {
        auto region = std::make_shared<TGebiet>();
        region->WorkspaceNumber = node->Data() ? node->Data()->Number : QString();
        regionNode = tree.AddChild(node, BuildNodeText(name, number, byName));
        regionNode->SetData(region);
        regionNode->SetImageIndex(RegionImage);
        regionNode->SetSelectedIndex(RegionImage);
    } else {
        regionNode->SetText(BuildNodeText(name, number, byName));
    }
    // Runs for both cases: a new node has had its data attached above, without name and number so
    // far.
    if (regionNode->Data()) {
        regionNode->Data()->Name = name;
        regionNode->Data()->Number = number;
    }
    // Sorting comes last, when text, name and number are all in place, and covers the siblings
    // because a new name or number may move the node among them.
    tree.SortChildren(regionNode->Parent(), byName ? CompareNodesByName : CompareNodesByNumber, false);
    return regionNode;
}
