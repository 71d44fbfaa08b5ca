/*
 * Builds the byte sequences that ask the logger for its parameters or measurements and fits a
 * measurement period to the sliding file's span.
 */
#include "KvrRequests.h"

namespace {

constexpr double SlidingFileDays = 5;
constexpr double DayEnd = 0.9993055555555556;  // 23:59

}  // namespace

TKvrPeriod KvrTransferPeriod(int readKind, TDateTime start, TDateTime end, TDateTime now)
{
    TKvrPeriod period{start, end, {}};
    if (readKind == KvrReadSlidingFile) {
        if (period.End - period.Start > SlidingFileDays) {
            period.Start = period.End - SlidingFileDays;
            period.Note = QStringLiteral("La période sur les données des Fichier glissant être appelée ne peut pas "
                                         "dépasser cinq jours. La période a été corrigée.\r\n");
        }
        // Tests the start as the step above left it: days 1 to 10 became 5 to 10, and with now at
        // 12 they become 7 to 12.
        if (now - period.Start > SlidingFileDays) {
            period.Start = now - SlidingFileDays;
            period.End = now;
        }
    }
    period.End += DayEnd;
    return period;
}

QList<QByteArray> KvrParameterRequest() { return {QByteArray::fromHex("00040000ffff")}; }

QList<QByteArray> KvrMeasurementRequest(TKvrFile file, const TKvrPeriod& period)
{
    const QByteArray head = QByteArray(1, '\x10') + char(file);
    // For the sliding file the first item is 10 01 and the start stamp, the second the end stamp
    // filled up with ff ff.
    return {head + DateTimeToStamp(period.Start), DateTimeToStamp(period.End) + QByteArray(2, '\xff')};
}
