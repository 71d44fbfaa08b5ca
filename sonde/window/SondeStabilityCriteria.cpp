/*
 * Turns stored stability criteria into rows of editable text, and edited rows back into criteria
 * that go into an INI file. Saving parses each row again, so the row texts are the only carrier
 * between the two directions. The percent flag travels as the unit text, which must therefore
 * equal StabilityPercentUnit exactly.
 */
#include "sonde/window/SondeStabilityCriteria.h"

#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "sonde/protocol/SondeEncodings.h"

#include <QSettings>

QList<TStabilityRow> StabilityRows(const QList<TParameterSetup>& parameters, const QMap<int, TStabilityCriteria>& stored)
{
    QList<TStabilityRow> rows;
    for (const TParameterSetup& parameter : parameters) {
        const int handle = parameter.Handle();
        if (handle == 16 || handle == 45)
            continue;
        // QMap::value returns a default-constructed entry for an unknown handle, which is how such
        // a parameter gets the defaults.
        const TStabilityCriteria criteria = stored.value(handle);
        rows << TStabilityRow{handle,
                              parameter.FullName().trimmed(),
                              criteria.Check,
                              TrimmedDecimals(criteria.Delta, 3),
                              criteria.Percent ? StabilityPercentUnit : parameter.Units().trimmed(),
                              QString::number(criteria.Samples)};
    }
    return rows;
}

std::optional<double> StabilityDelta(const QString& text)
{
    double value = 0;
    if (!TryStrToFloatLocal(text, value) || value == -999999)
        return std::nullopt;
    return value;
}

int StabilitySamples(const QString& text)
{
    bool ok = false;
    const int samples = text.trimmed().toInt(&ok);
    // The whole trimmed text must be an integer: " 10 " gives 10, while "5.5" and an empty text
    // give 3.
    return ok ? samples : 3;
}

TStabilityCriteria StabilityRowCriteria(const TStabilityRow& row)
{
    TStabilityCriteria criteria;
    criteria.Check = row.Check;
    // An unreadable change is stored as 0, and the row's check mark is kept.
    criteria.Delta = StabilityDelta(row.Delta).value_or(0);
    criteria.Samples = StabilitySamples(row.Samples);
    criteria.Percent = row.Unit == StabilityPercentUnit;
    return criteria;
}

bool SaveStabilityCriteria(const QString& fileName, const QList<TStabilityRow>& rows)
{
    QSettings file(fileName, QSettings::IniFormat);
    for (const TStabilityRow& row : rows) {
        const TStabilityCriteria criteria = StabilityRowCriteria(row);
        // Each group is closed before the next row, otherwise the sections would nest inside each
        // other.
        file.beginGroup(QString::number(row.Handle));
        file.setValue(QStringLiteral("SAMPLES"), criteria.Samples);
        file.setValue(QStringLiteral("CHECK"), criteria.Check ? 1 : 0);
        // QString::number writes a decimal point whatever the locale, so the file does not depend
        // on the user's settings.
        file.setValue(QStringLiteral("DELTA"), QString::number(criteria.Delta, 'g', 15));
        file.setValue(QStringLiteral("PERCENT"), criteria.Percent ? 1 : 0);
        file.endGroup();
    }
    // QSettings buffers its changes, so the status can only tell of a failed write after sync.
    file.sync();
    return file.status() == QSettings::NoError;
}
