/*
 * Checks the period asked of the logger and the request bytes built from it. KvrTransferPeriod
 * limits the dates for read kind 2, and KvrMeasurementRequest turns start and end into stamps.
 */
#include "comm/kvr7000/KvrRequests.h"

#include <gtest/gtest.h>

namespace {

TDateTime At(int year, int month, int day, int hour = 0, int minute = 0)
{
    return EncodeDate(year, month, day) + (hour * 60 + minute) / 1440.0;
}

}  // namespace

TEST(KvrRequests, SlidingFilePeriodIsAtMostFiveDays)
{
    const TDateTime now = At(2024, 3, 20);
    // With kind 2, 8 to 20 March is cut to the five days before its end and a note is set. A
    // period that lies wholly before now - 5 is replaced by the last five days without a note.
    // Other kinds keep their dates.
    const struct {
        const char* what;
        int readKind;
        TDateTime start, end;
        TDateTime expectedStart, expectedEnd;
        bool noted;
    } cases[] = {
        {"twelve days up to today", 2, At(2024, 3, 8), At(2024, 3, 20), At(2024, 3, 15), At(2024, 3, 20), true},
        {"start long ago", 2, At(2024, 3, 1), At(2024, 3, 3), now - 5, now, false},
        {"three recent days", 2, At(2024, 3, 17), At(2024, 3, 19), At(2024, 3, 17), At(2024, 3, 19), false},
        {"other read kind", -2, At(2024, 3, 1), At(2024, 3, 19), At(2024, 3, 1), At(2024, 3, 19), false},
        {"mass memory", 3, At(2024, 1, 1), At(2024, 3, 19), At(2024, 1, 1), At(2024, 3, 19), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TKvrPeriod period = KvrTransferPeriod(c.readKind, c.start, c.end, now);
        EXPECT_DOUBLE_EQ(period.Start, c.expectedStart);
        // The added fraction is 1439/1440, so the period runs to 23:59 of its last day.
        EXPECT_DOUBLE_EQ(period.End, c.expectedEnd + 0.9993055555555556);
        EXPECT_EQ(period.Note.isEmpty(), !c.noted);
    }
}

TEST(KvrRequests, RequestBytes)
{
    EXPECT_EQ(KvrParameterRequest(), QList<QByteArray>{QByteArray::fromHex("00040000ffff")});
    const TKvrPeriod period{At(2000, 1, 1, 10, 15), At(2000, 1, 2, 23, 59), {}};
    // Day 8eaf is 2 January, and 17 and 3b are 23 and 59.
    EXPECT_EQ(KvrMeasurementRequest(TKvrFile::Sliding, period),
              (QList<QByteArray>{QByteArray::fromHex("10018eae0a0f"), QByteArray::fromHex("8eaf173bffff")}));
    EXPECT_EQ(KvrMeasurementRequest(TKvrFile::MassMemory, period)[0], QByteArray::fromHex("10028eae0a0f"));
}
