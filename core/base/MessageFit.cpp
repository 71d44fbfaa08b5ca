/*
 * Checks the subject first and the text only when the subject fits, so one refusal is reported at
 * a time.
 */
#include "core/base/MessageFit.h"

#include "core/base/ColumnFit.h"

QString MessageFitRefusal(const QString& subject, const QString& text)
{
    const QString refusal = ColumnFitRefusal(QStringLiteral("SUBJECT"), subject, MessageSubjectWidth);
    return refusal.isEmpty() ? ColumnFitRefusal(QStringLiteral("MESSAGE"), text, MessageTextWidth) : refusal;
}
