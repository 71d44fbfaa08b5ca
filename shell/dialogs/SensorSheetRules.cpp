/*
 * Holds the rules of the sensor sheets as free functions that keep no state: each works on the
 * texts, address lists or tree nodes it is given. The destination functions translate between a
 * list index and the id in an entry's Object, with -1 as the index and 0 as the id for none. The
 * two drag functions belong together, as the label may only be asked for a node that was accepted.
 */
#include "shell/dialogs/SensorSheetRules.h"

#include "core/base/LangTexts.h"
#include "core/base/TextHelpers.h"
#include "core/stations/StationTree.h"
#include "shell/dialogs/VirtualSensorRules.h"

namespace {

constexpr int PartnerMissingText = 761;
constexpr int DifferenceText = 763;
constexpr int ZeroWindowText = 764;
constexpr int InvalidTimeText = 705;
constexpr int MaxValueDecimals = 11;

const QString zeroWindow = QStringLiteral("00:00:00");

bool TwoDigitsBelow(const QString& text, int limit)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= 0 && value < limit;
}

}  // namespace

bool ValidTimeWindow(const QString& text)
{
    // The length is tested first, so the fixed positions exist. Hours run to 99: "99:59:59"
    // passes, while "1:00:00" fails by its length.
    return text.size() == 8 && text[2] == QLatin1Char(':') && text[5] == QLatin1Char(':') &&
           TwoDigitsBelow(text.mid(0, 2), 100) && TwoDigitsBelow(text.mid(3, 2), 60) &&
           TwoDigitsBelow(text.mid(6, 2), 60);
}

QString RedundancyProblem(const TRedundancyTexts& texts)
{
    // The first problem found is the one named.
    if (!SourceLabelSet(texts.Partner))
        return LangText(PartnerMissingText);
    // The first difference must be above 0; the second may be 0.
    if (!(texts.Diff1 > 0) || texts.Diff2 < 0)
        return LangText(DifferenceText);
    // A window refused when its field was left never reaches the record.
    if (!ValidTimeWindow(texts.Window1) || !ValidTimeWindow(texts.Window2))
        return LangText(InvalidTimeText);
    if (texts.Window1 == zeroWindow)
        return LangText(ZeroWindowText);
    // Only a second difference typed as "0" leaves its time window unused.
    if (texts.Diff2Text.trimmed() != QLatin1String("0") && texts.Window2 == zeroWindow)
        return LangText(ZeroWindowText);
    return {};
}

int StatusOptionsOf(bool readWithStatus, bool markNotForStatistics)
{
    // The mark counts only together with reading: the results are 0, 1 or 3, and a mark alone
    // gives 0.
    return readWithStatus ? (markNotForStatistics ? 3 : 1) : 0;
}

int DestinationIndex(const TObjectItemList& addresses, int destination)
{
    if (destination <= 0)
        return -1;
    for (qsizetype i = 0; i < addresses.size(); ++i)
        if (!addresses[i].Object.isNull() && addresses[i].Object.toInt() == destination)
            return int(i);
    return -1;
}

int DestinationOfEntry(const TObjectItemList& addresses, int index)
{
    // An index of -1, as DestinationIndex returns for none, comes back as 0.
    if (index < 0 || index >= addresses.size())
        return 0;
    return qMax(0, addresses[index].Object.toInt());
}

QString DestinationName(const TObjectItemList& addresses, int destination)
{
    const int index = DestinationIndex(addresses, destination);
    return index < 0 ? QString() : addresses[index].Text.trimmed();
}

std::optional<int> DestinationNamed(const TObjectItemList& addresses, const QString& name)
{
    const QString wanted = name.trimmed();
    // An empty name is a valid choice of no destination and gives 0, while an unknown name gives
    // no value at all. If two entries share a name, the first one counts.
    if (wanted.isEmpty())
        return 0;
    for (const TObjectItem& entry : addresses)
        if (entry.Object.toInt() != 0 && entry.Text.trimmed() == wanted)
            return entry.Object.toInt();
    return std::nullopt;
}

int AlarmLevelOfRow(bool upper, int row, int sideCount)
{
    // With rows sorted highest first, level 1 is the outermost on either side. Of three lower
    // levels, row 0 is level 3 and row 2 is level 1.
    return upper ? row + 1 : sideCount - row;
}

QString FormatSensorValue(float value, int decimals)
{
    // Decimals outside the range are moved to its ends: -1 becomes 0 and 15 becomes 11.
    return SingleToText(value, qBound(0, decimals, MaxValueDecimals));
}

bool DraggedSensorAccepted(const TTreeNode* node, int workspace, const QString& station, const QString& ownNumber)
{
    // These tests also cover every pointer that DraggedSensorLabel follows unchecked.
    if (!node || node->Level() != 3 || !node->Data() || !node->Parent() || !node->Parent()->Data())
        return false;
    // The topmost node carries the workspace number, so a sensor from another workspace is
    // refused.
    const TTreeNode* top = node;
    while (top->Parent())
        top = top->Parent();
    if (!top->Data() || top->Data()->Number.toInt() != workspace)
        return false;
    // Only the sensor itself is refused; the same number under another station is accepted.
    return node->Parent()->Data()->Number != station || node->Data()->Number != ownNumber;
}

QString DraggedSensorLabel(const TTreeNode* node)
{
    return SourceLabelText(node->Parent()->Data()->Number, node->Data()->Number);
}
