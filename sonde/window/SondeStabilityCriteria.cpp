#include "sonde/window/SondeStabilityCriteria.h"

#include "core/db/DatabaseUtils.h"

#include <QSettings>

namespace {

// Up to three decimals, without trailing zeros.
QString DeltaText(double delta)
{
    QString text = QString::number(delta, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

}  // namespace

QList<TStabilityRow> StabilityRows(const QList<TParameterSetup>& parameters, const QMap<int, TStabilityCriteria>& stored)
{
    QList<TStabilityRow> rows;
    for (const TParameterSetup& parameter : parameters) {
        const int handle = parameter.Handle();
        if (handle == 16 || handle == 45)
            continue;
        const TStabilityCriteria criteria = stored.value(handle);
        rows << TStabilityRow{handle,
                              parameter.FullName().trimmed(),
                              criteria.Check,
                              DeltaText(criteria.Delta),
                              criteria.Percent ? StabilityPercentUnit : parameter.Units().trimmed(),
                              QString::number(criteria.Samples)};
    }
    return rows;
}

std::optional<double> StabilityDelta(const QString& text)
{
    bool ok = false;
    const double value = NormalizeDecimalSeparator(text.trimmed(), QLatin1Char('.')).toDouble(&ok);
    if (!ok || value == -999999)
        return std::nullopt;
    return value;
}

int StabilitySamples(const QString& text)
{
    bool ok = false;
    const int samples = text.trimmed().toInt(&ok);
    return ok ? samples : 3;
}

TStabilityCriteria StabilityRowCriteria(const TStabilityRow& row)
{
    TStabilityCriteria criteria;
    criteria.Check = row.Check;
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
        file.beginGroup(QString::number(row.Handle));
        file.setValue(QStringLiteral("SAMPLES"), criteria.Samples);
        file.setValue(QStringLiteral("CHECK"), criteria.Check ? 1 : 0);
        file.setValue(QStringLiteral("DELTA"), QString::number(criteria.Delta, 'g', 15));
        file.setValue(QStringLiteral("PERCENT"), criteria.Percent ? 1 : 0);
        file.endGroup();
    }
    file.sync();
    return file.status() == QSettings::NoError;
}
