/*
 * Stores each text with its page number and the band origin added in, for lookup by exact text.
 */
#include "platform/report/ReportTarget.h"

void TRecordingReportTarget::Text(double left, double top, double width, double height, const QString& text,
                                  const TReportFont& font, TReportAlign align)
{
    if (width <= 0)
        width = BandWidth() - left;
    Items.push_back({page, OriginLeft() + left, OriginTop() + top, width, height, text, font, align});
}

const TReportTextItem* TRecordingReportTarget::Find(const QString& text) const
{
    for (const TReportTextItem& item : Items)
        if (item.Text == text)
            return &item;
    // A pointer returned above goes into Items, so a later Text call may invalidate it.
    return nullptr;
}
