#include "intake/raw/RawKeptText.h"

#include "intake/raw/RawItems.h"

#include <QIODevice>

namespace {

const QByteArray SeparatorMarker = "K23      0 0\r\n";
const QByteArray FinalMarker = "K23      0 1\r\n";

int FormatItemSlot(int code)
{
    switch (code) {
    case 10:
        return 0;
    case 18:
        return 1;
    case 20:
        return 2;
    case 53:
        return 3;
    default:
        return -1;
    }
}

bool WriteAll(QIODevice& out, const char* data, qsizetype length)
{
    return out.write(data, length) == length;
}

} // namespace

void TKeptRawText::AddLeadingItem(const char* item, bool inSensorBlock)
{
    QByteArray& target = inSensorBlock ? blockItems : identItems;
    target.append(item, KItemLength);
    if (KItemCode(item) == 23)
        target += "\r\n";
}

void TKeptRawText::RememberFormatItem(int code, const char* item)
{
    if (const int slot = FormatItemSlot(code); slot >= 0)
        formatItems[size_t(slot)] = QByteArray(item, KItemLength);
}

void TKeptRawText::KeepDay(const char* dayText, qsizetype length)
{
    for (QByteArray& item : formatItems) {
        days += item;
        item.clear();
    }
    days.append(dayText, length);
    days += SeparatorMarker;
    anyDay = true;
}

void TKeptRawText::EndBlock()
{
    days += FinalMarker;
}

bool TKeptRawText::HoldsData(const QByteArray& text) const
{
    if (anyDay)
        return true;
    for (qsizetype i = restStart; i >= 0 && i < text.size(); ++i)
        if (static_cast<unsigned char>(text.at(i)) > ' ')
            return true;
    return false;
}

bool TKeptRawText::WriteTo(QIODevice& out, const QByteArray& text) const
{
    bool ok = WriteAll(out, identItems.constData(), identItems.size());
    if (ok && anyDay)
        ok = WriteAll(out, blockItems.constData(), blockItems.size()) &&
             WriteAll(out, days.constData(), days.size());
    if (ok && restStart >= 0 && restStart <= text.size())
        ok = WriteAll(out, text.constData() + restStart, text.size() - restStart);
    return ok;
}
