/*
 * Names the three columns of a value table and turns a bulk read of them, three doubles per row,
 * into rows.
 */
#include "core/series/ValueRowFields.h"

#include "platform/table/Table.h"

#include <cmath>

QStringList ValueRowFields(const QString& columnSuffix)
{
    // This order is the one in which FieldsToValueRows takes the fields.
    return {QStringLiteral("DATETIME"), QStringLiteral("VALUE") + columnSuffix, QStringLiteral("FLAGS") + columnSuffix};
}

std::exception_ptr FieldsToValueRows(const double* fields, int count, TValueRow* rows, int& converted)
{
    converted = 0;
    for (const double* field = fields; converted < count; ++converted, field += 3) {
        const double flags = field[2];
        // Written as a negated comparison so that NaN fails too; the limit keeps the cast below
        // within qint64.
        if (!(std::fabs(flags) < 9.2e18))
            return std::make_exception_ptr(
                EDatabaseError(EDatabaseError::TKind::Corrupt,
                               QStringLiteral("A FLAGS field holds %1, which is not an integer value").arg(flags)));
        const auto whole = qint64(flags);  // flags are stored whole; rounding is for the rest
        rows[converted] = {field[0], field[1], int(double(whole) == flags ? whole : std::llround(flags))};
    }
    return nullptr;
}
