/*
 * Turns station and sensor numbers into fixed-width, upper-case names and builds station folder
 * paths from them. Normalise does the shared work: it trims the input, asks PathNameProblem for a
 * reason to refuse it, and pads what passes. The raising functions put that reason into an
 * EInvalidNumber, while the Try functions drop it and return false. The folder functions take the
 * raising way, so no path is built from a refused number.
 */
#include "core/base/StationNumbers.h"

#include "core/base/TextHelpers.h"

EInvalidNumber::EInvalidNumber(const QString& message) : std::runtime_error(message.toStdString()) {}

QString PathNameProblem(const QString& trimmed, int maxLength)
{
    if (trimmed.isEmpty())
        return QStringLiteral("is empty");
    if (trimmed.size() > maxLength)
        return QStringLiteral("is longer than %1 characters").arg(maxLength);
    if (trimmed.contains(QLatin1String("..")))
        return QStringLiteral("contains \"..\"");
    // The colon is refused with the separators because on Windows it can mark a drive.
    for (QChar c : trimmed) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == '/' || u == '\\' || u == ':')
            return QStringLiteral("contains a path separator or control character");
    }
    return QString();
}

namespace {

bool Normalise(const QString& number, int length, QString& result, QString* problem)
{
    const QString trimmed = number.trimmed();
    const QString reason = PathNameProblem(trimmed, length);
    if (!reason.isEmpty()) {
        if (problem)
            *problem = reason;
        return false;
    }
    // A refusal returns before this line, so result then keeps its old value. With length 4, " a7
    // " becomes "00A7".
    result = trimmed.toUpper().rightJustified(length, QLatin1Char('0'));
    return true;
}

QString Checked(const QString& number, int length, const char* what)
{
    QString result;
    QString problem;
    if (!Normalise(number, length, result, &problem))
        throw EInvalidNumber(QStringLiteral("Invalid %1 number \"%2\": it %3.")
                                 .arg(QLatin1String(what), number, problem));
    return result;
}

} // namespace

QString CheckedStationNumber(const QString& station)
{
    return Checked(station, StationNumberLength, "station");
}

QString CheckedSensorNumber(const QString& sensor)
{
    return Checked(sensor, SensorNumberLength, "sensor");
}

bool TryStationNumber(const QString& station, QString& result)
{
    return Normalise(station, StationNumberLength, result, nullptr);
}

bool TrySensorNumber(const QString& sensor, QString& result)
{
    return Normalise(sensor, SensorNumberLength, result, nullptr);
}

QString StationFolderName(const QString& station)
{
    const QString number = CheckedStationNumber(station);
    // The split relies on exactly 10 characters: "1234" is first padded to "0000001234", then
    // gives "00000012.34".
    return number.left(8) + QLatin1Char('.') + number.right(2);
}

QString StationFolderPath(const QString& workspaceFolder, const QString& station)
{
    // An empty workspace folder gets no slash, so the result is then a relative name and not a
    // path from the root.
    return WithTrailingSlash(workspaceFolder) + StationFolderName(station);
}

QString BuildStationDir(const QString& workspaceFolder, const QString& station)
{
    // A longer number names the folder of its first 10 characters.
    return StationFolderPath(workspaceFolder, station.trimmed().toUpper().left(StationNumberLength)) + "/";
}
