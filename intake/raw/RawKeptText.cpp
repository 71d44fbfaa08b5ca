#include "intake/raw/RawKeptText.h"

#include "intake/raw/RawItems.h"

namespace {

const QByteArray LineBreak = "\r\n";
const QByteArray SeparatorMarker = "K23      0 0\r\n";
const QByteArray FinalMarker = "K23      0 1\r\n";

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

} // namespace

void TKeptRawText::AppendItem(QByteArray& target, const char* item, qsizetype length)
{
    target.append(item, length);
    if (length == KItemLength && item[0] == 'K' && KItemCode(item) == kiBlockMarker)
        target += LineBreak;
}

void TKeptRawText::AddLeadingItem(const char* item)
{
    AppendItem(text, item, KItemLength);
}

void TKeptRawText::RememberFormatItem(int code, const char* item)
{
    if (const int slot = FormatItemSlot(code); slot >= 0)
        formatItems[size_t(slot)] = QByteArray(item, KItemLength);
}

void TKeptRawText::BeginDay()
{
    for (size_t slot = 0; slot < formatItems.size(); ++slot) {
        if (!formatItems[slot].isEmpty())
            dayFormatItems[slot] = formatItems[slot];
        formatItems[slot].clear();
    }
}

void TKeptRawText::KeepDay(const QByteArray& dayItems)
{
    for (QByteArray& item : dayFormatItems) {
        text += item;
        item.clear();
    }
    text += dayItems;
    text += SeparatorMarker;
    anyDay = true;
}

void TKeptRawText::EndBlock()
{
    text += FinalMarker;
}
