/*
 * Turns the XML text of a telemetry centre into date, time and value lines and hands them to the
 * import by extension. The text is first read into assets with their measurements; then asset and
 * device names are replaced by stations and sensors, and each asset's readings become one list of
 * lines, imported on its own. Because the whole text is read before the first import, a fault in
 * the XML stops the run with nothing stored. After that the summed block counts of all assets
 * decide the outcome.
 */
#include "intake/import/TelmaraImport.h"

#include "core/base/LangTexts.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/ProgramState.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "core/stations/StationTree.h"
#include "intake/import/ImportByExtension.h"
#include "intake/import/ImportInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace {

// Handed to the number conversion as its fallback and compared with the outcome, so a measurement
// that yields exactly this number is left out.
constexpr double TelmaraNoValue = -999999999;

struct TTelmaraMeasurement {
    QString Device;
    QString Processed; // Enrichie
    QString Raw;       // Brute
};

// One site at one moment: TimeText holds for all its measurements and already contains the ";"
// between date and time, as in "20240507;08:05:00".
struct TTelmaraAsset {
    QString Name;
    QString TimeText;
    QList<TTelmaraMeasurement> Measurements;
};

// Fills with zeros on the left, "7" to "07" at width 2. Longer text is not cut, and a missing
// attribute becomes all zeros.
QString Padded(const QString& text, int width)
{
    return text.trimmed().rightJustified(width, '0');
}

// The assets of the text's "Donnees" part, in file order; none, and the reader's complaint in
// error, when the text is not well-formed XML: the reader stops at the fault, and what follows it
// would be lost without a word.
QList<TTelmaraAsset> ReadAssets(const QString& xml, QString& error)
{
    QList<TTelmaraAsset> assets;
    QXmlStreamReader reader(xml);
    TTelmaraAsset* asset = nullptr;
    TTelmaraMeasurement* measurement = nullptr;
    bool inData = false;
    while (!reader.atEnd()) {
        // End tags close the current measurement, asset or data part. Without these resets, a
        // later element of the same name outside its parent would overwrite the last entry read.
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            if (reader.isEndElement()) {
                if (reader.name() == u"Mesure")
                    measurement = nullptr;
                else if (reader.name() == u"DonneesAsset")
                    asset = nullptr;
                else if (reader.name() == u"Donnees")
                    inData = false;
            }
            continue;
        }
        const auto name = reader.name();
        if (name == u"Donnees") {
            inData = true;
        } else if (inData && name == u"DonneesAsset") {
            assets.append(TTelmaraAsset());
            // Appending can move the list's elements, so the pointer is taken again after each
            // append and not kept from before.
            asset = &assets.last();
        } else if (asset != nullptr && name == u"Asset") {
            // Reading the text also consumes the element's end tag. A child element inside it
            // counts as an error, which makes the whole text fail.
            asset->Name = reader.readElementText().trimmed();
        } else if (asset != nullptr && name == u"Date") {
            const auto a = reader.attributes();
            asset->TimeText = Padded(a.value("Annee").toString(), 4) + Padded(a.value("Mois").toString(), 2) +
                              Padded(a.value("Jour").toString(), 2) + ';' + Padded(a.value("Heures").toString(), 2) +
                              ':' + Padded(a.value("Minutes").toString(), 2) + ':' +
                              Padded(a.value("Secondes").toString(), 2);
        } else if (asset != nullptr && name == u"Mesure") {
            asset->Measurements.append(TTelmaraMeasurement());
            measurement = &asset->Measurements.last();
        } else if (measurement != nullptr && name == u"Capteur") {
            measurement->Device = reader.readElementText().trimmed();
        } else if (measurement != nullptr && name == u"Enrichie") {
            measurement->Processed = reader.readElementText().trimmed();
        } else if (measurement != nullptr && name == u"Brute") {
            measurement->Raw = reader.readElementText().trimmed();
        }
    }
    // Assets read before the fault are dropped too; the message ends with line and column, as in
    // "(12:5)".
    if (reader.hasError()) {
        error = QStringLiteral("%1 (%2:%3)").arg(reader.errorString()).arg(reader.lineNumber()).arg(reader.columnNumber());
        return {};
    }
    return assets;
}

// name=value lists of the program data folder; none when the file does not exist.
std::optional<QHash<QString, QString>> MappingFile(const QString& name)
{
    const QString path = StoredFilePath(ProgramDir(), name);
    if (!QFile::exists(path))
        return std::nullopt;
    return ReadKeyValueFile(path);
}

// When the mapping file exists it alone decides, and byName is not asked even for a name the file
// lacks. The lookup uses the upper-case name, so a key must be in upper case to match. If nothing
// is found, the name itself serves as the number.
QString Mapped(const std::optional<QHash<QString, QString>>& map, const QString& name,
               const std::function<QString()>& byName)
{
    const QString found = map ? map->value(name.toUpper()).trimmed() : byName();
    return found.isEmpty() ? name : found;
}

} // namespace

QList<QStringList> TelmaraBlockLines(int workspace, const QString& xml, QString& error)
{
    const auto stations = MappingFile(QStringLiteral("TelmaraStations.txt"));
    const auto sensors = MappingFile(QStringLiteral("TelmaraSensors.txt"));
    QList<QStringList> blocks;
    for (const TTelmaraAsset& asset : ReadAssets(xml, error)) {
        const QString station =
            Mapped(stations, asset.Name, [&] { return FindStationNumberByName(workspace, asset.Name); });
        QStringList lines;
        for (const TTelmaraMeasurement& m : asset.Measurements) {
            const QString sensor =
                Mapped(sensors, m.Device, [&] { return FindSensorNumberByName(workspace, station, m.Device); });
            // The raw value steps in only when the processed one is empty, not when the processed
            // one is unreadable.
            const QString value = NormalizeDecimalSeparator(m.Processed.isEmpty() ? m.Raw : m.Processed);
            // Each measurement kept adds two lines, the station and sensor tags and then the data,
            // such as "20240507;08:05:00;3.5". An asset without usable values still adds an empty
            // list.
            if (StrToFloatTolerant(value, TelmaraNoValue) != TelmaraNoValue)
                lines << "<STATION>" + station + "</STATION><SENSOR>" + sensor + "</SENSOR>"
                      << asset.TimeText + ';' + value;
        }
        blocks.append(lines);
    }
    return blocks;
}

QString ImportTelmaraXml(int workspace, const QString& fileName, const std::optional<QStringList>& lines)
{
    // With lines given the file need not exist; its name then serves only the messages and the
    // block file's name.
    if (!lines && !QFile::exists(fileName))
        return "-Import (Telmara) :File not found: " + fileName;
    const QString xml = (lines ? *lines : ReadSystemTextFile(fileName)).join('\n');
    const QFileInfo info(fileName);
    // Nothing is written under this name: the content travels in the request's lines, and the
    // ending ".MIS" picks the import. "a.b.xml" becomes "a.b.MIS".
    const QString blockFile = info.absolutePath() + '/' + info.completeBaseName() + ".MIS";

    TImportInfo definition;
    definition.Separator = ";";
    definition.DateOrder = 1;
    // The columns follow the data lines built above: date, time, value, split at ";".
    definition.DateColumn = 1;
    definition.TimeColumn = 2;
    definition.ValueColumn = 3;
    definition.Overwrite = CurrentProgramOptions().Overwrite_Days;
    definition.RawTest = CurrentProgramOptions().Use_Raw_Test;

    QString unreadable;
    const QList<QStringList> blocks = TelmaraBlockLines(workspace, xml, unreadable);
    // Must come before the counting, since a faulty text also gives no blocks and would otherwise
    // be reported as zero failed ones.
    if (!unreadable.isEmpty())
        return "-Import (Telmara) :" + LangText2(8116, fileName, unreadable);
    int imported = 0, failed = 0;
    for (const QStringList& block : blocks) {
        if (block.isEmpty())
            continue;
        TExtensionImportRequest request;
        request.WorkspacePath = WithTrailingSlash(WorkspaceFolder(workspace));
        request.Workspace = workspace;
        request.FileName = blockFile;
        request.Definition = &definition;
        request.Lines = block;
        const TExtensionImportResult result = ImportFileByExtension(request);
        imported += result.BlocksImported;
        // Retried blocks count as failed, but the sum is reported only when no block at all was
        // imported.
        failed += result.BlocksFailed + result.BlocksRetried;
    }
    // A file none of whose measurements was stored has failed, so it is kept in "Error".
    if (imported == 0)
        return "-Import (Telmara) :" + LangText2(8107, fileName, QString::number(failed));
    return {};
}
