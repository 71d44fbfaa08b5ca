/*
 * Builds the text that replaces a raw file from the items a transfer did not store. A day's items
 * are gathered as pointers into the raw text and copied when KeepDay writes the day, while format
 * items move through three arrays with one slot per kind. For each day BeginDay comes first, then
 * its items, then KeepDay if the day was not stored; EndBlock closes the block.
 */
#include "intake/raw/RawKeptText.h"

#include "intake/raw/RawItems.h"

namespace {

const QByteArray LineBreak = "\r\n";
const QByteArray SeparatorMarker = "K23      0 0\r\n";
const QByteArray FinalMarker = "K23      0 1\r\n";

// The slot is the index shared by the three arrays of TKeptRawText; -1 marks an item that is not
// repeated before a kept day.
int FormatItemSlot(int code)
{
    switch (code) {
    case kiFormat:
        return 0;
    case kiStorageInterval:
        return 1;
    case kiDecimals:
        return 2;
    case kiStorageDelta:
        return 3;
    default:
        return -1;
    }
}

bool IsBlockMarker(const char* item, qsizetype length)
{
    return length == KItemLength && item[0] == 'K' && KItemCode(item) == kiBlockMarker;
}

// Appends an item to target, with the line break that follows a K23 block marker.
void AppendItem(QByteArray& target, const char* item, qsizetype length)
{
    target.append(item, length);
    if (IsBlockMarker(item, length))
        target += LineBreak;
}

} // namespace

void TKeptDayItems::Append(const char* item, qsizetype length)
{
    // Items that follow each other in the text make one stretch; a line break never grows.
    if (!stretches.empty() && stretches.back().from != LineBreak.constData() &&
        stretches.back().from + stretches.back().length == item)
        stretches.back().length += length;
    else
        stretches.push_back({item, length});
    // The address of LineBreak is also how Append and EndsWithBlockMarker tell this stretch from
    // raw text.
    if (IsBlockMarker(item, length))
        stretches.push_back({LineBreak.constData(), LineBreak.size()});
}

void TKeptDayItems::AppendTo(QByteArray& target) const
{
    for (const TStretch& stretch : stretches)
        target.append(stretch.from, stretch.length);
}

bool TKeptDayItems::EndsWithBlockMarker() const
{
    return !stretches.empty() && stretches.back().from == LineBreak.constData();
}

void TKeptRawText::AddLeadingItem(const char* item)
{
    AppendItem(text, item, KItemLength);
    // Noted as written, so KeepDay does not repeat a format item that the leading items already
    // hold.
    if (const int slot = FormatItemSlot(KItemCode(item)); slot >= 0)
        written[size_t(slot)] = QByteArray(item, KItemLength);
}

void TKeptRawText::RememberFormatItem(int code, const char* item)
{
    if (const int slot = FormatItemSlot(code); slot >= 0)
        formatItems[size_t(slot)] = QByteArray(item, KItemLength);
}

void TKeptRawText::BeginDay()
{
    for (size_t slot = 0; slot < formatItems.size(); ++slot) {
        // An empty slot leaves the older item in place: while days are being stored, their format
        // items wait here for the next kept day.
        if (!formatItems[slot].isEmpty())
            dayFormatItems[slot] = formatItems[slot];
        formatItems[slot].clear();
    }
}

void TKeptRawText::KeepDay(const TKeptDayItems& dayItems)
{
    for (size_t slot = 0; slot < dayFormatItems.size(); ++slot) {
        QByteArray& item = dayFormatItems[slot];
        if (!item.isEmpty() && item != written[slot]) {
            text += item;
            written[slot] = item;
        }
        item.clear();
    }
    // The format items read inside the day are written with its items.
    for (size_t slot = 0; slot < formatItems.size(); ++slot)
        if (!formatItems[slot].isEmpty())
            written[slot] = formatItems[slot];
    dayItems.AppendTo(text);
    // A day ending with its own marker gets no second one.
    if (!dayItems.EndsWithBlockMarker())
        text += SeparatorMarker;
    anyDay = true;
}

void TKeptRawText::EndBlock()
{
    text += FinalMarker;
}
