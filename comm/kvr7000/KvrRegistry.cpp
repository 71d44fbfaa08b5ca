/*
 * Keeps the table of registered loggers in the KVR folder, together with the parameter and XML
 * files its rows point to. RegisterStation takes free numbers from the workspace's station table,
 * writes placeholder files and appends one row per kind of file; TRegistration records each
 * finished step so that a failure can be undone. LoadParamRow and SaveParamRow later find a row by
 * station number and workspace through LocateRow. Failures inside travel as exceptions, which
 * these three functions turn into an empty result or false.
 */
#include "KvrRegistry.h"

#include "core/base/ProgramFolder.h"
#include "core/base/ProgramState.h"
#include "core/db/DatabaseSessions.h"
#include "core/db/WorkspaceRows.h"
#include "platform/table/Table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <stdexcept>

namespace {

// The order matters: RegisterStation fills the fields by index from a list of values in this same
// order.
const QStringList Columns = {"MSM", "MSM_NAM", "WKS", "PATH", "TALLIMAR", "TAC",
                             "TIMEOUT", "EFFORTS", "ACK", "DATEI_TYP", "STATION_XML"};
constexpr int ColumnSize = 250;
// IsEmptyPlaceholder recognises such a file by its first five bytes, so the text must go on
// starting with "empty".
const QByteArray Placeholder = "empty\r\n";

std::unique_ptr<TTable> ParamTable()
{
    auto table = std::make_unique<TTable>();
    table->DatabaseName = KvrFolder();
    table->TableName = QStringLiteral("Param");
    AssignTableSession(*table, DefaultSessionKind, 0);
    return table;
}

// Gives null only when the table does not exist and create is false. With create set, the folder
// is made first because the table is stored in it.
std::unique_ptr<TTable> OpenParamTable(bool create)
{
    std::unique_ptr<TTable> table = ParamTable();
    if (!table->Exists()) {
        if (!create)
            return nullptr;
        if (!QDir().mkpath(KvrFolder()))
            throw std::runtime_error("cannot create the folder " + KvrFolder().toStdString());
        for (const QString& column : Columns)
            table->FieldDefs.push_back({column, TFieldType::String, ColumnSize});
        table->CreateTable(false);
    }
    table->Open();
    return table;
}

// Moves to the row of a station (numbers compared without leading zeros).
bool LocateRow(TTable& table, int workspace, const QString& station)
{
    const QString number = StripLeadingZeros(station.trimmed());
    // On success the table stays on the row found, which callers rely on when they read, edit or
    // delete next.
    for (table.First(); !table.Eof(); table.Next())
        if (StripLeadingZeros(table.FieldByName("MSM").AsString().trimmed()) == number
            && StripLeadingZeros(table.FieldByName("WKS").AsString().trimmed()) == QString::number(workspace))
            return true;
    return false;
}

// An empty or non-numeric field gives false and sets value to 0.
bool ReadNumber(TTable& table, const char* column, int& value)
{
    bool ok = false;
    value = table.FieldByName(column).AsString().trimmed().toInt(&ok);
    return ok;
}

void WritePlaceholder(const QString& path)
{
    QFile file(path);
    // NewOnly refuses a file that already exists, so a name taken since UniqueFileName looked is
    // not overwritten.
    if (!file.open(QIODevice::NewOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    // The flush brings out errors that buffering would otherwise hide until the file is closed.
    if (file.write(Placeholder) != Placeholder.size() || !file.flush()) {
        file.remove(); // no empty placeholder is left to be taken for a whole one
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

// The workspace's station table, read-only; none when the workspace has no folder or table.
std::unique_ptr<TTable> OpenStationTable(int workspace)
{
    const QString folder = WorkspaceFolder(workspace);
    if (folder.isEmpty())
        return nullptr;
    return OpenWorkspaceTable(folder, QStringLiteral("MS_DATEI"), workspace, TOpenMode::ReadOnly, false);
}

// Indexed by the kind of file, so the order must follow the kind values; index 0 has no text.
const char* const KindNames[] = {"", " fichier collecte", " fichier glissant", " mémoire de masse"};

// What a registration made so far, removed again when it fails.
struct TRegistration {
    QStringList Files;
    QStringList Stations;
    int Workspace = 0;

    // Works only on what was recorded: rows that were posted and files that were fully written. It
    // opens the table itself, without creating it, as the one used for registering is closed by
    // then.
    void Undo() const
    {
        if (std::unique_ptr<TTable> table = OpenParamTable(false))
            for (const QString& station : Stations)
                if (LocateRow(*table, Workspace, station))
                    table->Delete();
        for (const QString& file : Files)
            QFile::remove(file);
    }
};

}  // namespace

QString KvrFolder() { return ProgramDir() + QStringLiteral("/KVR"); }

std::optional<TKvrParamRow> LoadParamRow(int workspace, const QString& station)
{
    try {
        std::unique_ptr<TTable> table = OpenParamTable(false);
        if (!table || !LocateRow(*table, workspace, station))
            return std::nullopt;
        TKvrParamRow row;
        row.Name = table->FieldByName("MSM_NAM").AsString();
        row.ParameterFile = table->FieldByName("PATH").AsString();
        row.XmlFile = table->FieldByName("STATION_XML").AsString();
        // One unreadable number rejects the whole row, so a caller never gets link settings that
        // are only partly filled.
        if (!ReadNumber(*table, "ACK", row.Link.AckInterval) || !ReadNumber(*table, "TIMEOUT", row.Link.TimeoutMs)
            || !ReadNumber(*table, "EFFORTS", row.Link.Attempts) || !ReadNumber(*table, "TAC", row.Link.PauseMs)
            || !ReadNumber(*table, "DATEI_TYP", row.ReadKind))
            return std::nullopt;
        return row;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool SaveParamRow(int workspace, const QString& station, const TKvrLinkSettings& link)
{
    try {
        std::unique_ptr<TTable> table = OpenParamTable(false);
        // Only an existing row is changed; an unknown station gives false and no new row.
        if (!table || !LocateRow(*table, workspace, station))
            return false;
        table->Edit();
        table->FieldByName("ACK").SetAsString(QString::number(link.AckInterval));
        table->FieldByName("TAC").SetAsString(QString::number(link.PauseMs));
        table->FieldByName("EFFORTS").SetAsString(QString::number(link.Attempts));
        table->FieldByName("TIMEOUT").SetAsString(QString::number(link.TimeoutMs));
        table->FieldByName("MSM_NAM").SetAsString(LookupStationName(workspace, station));
        table->Post();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QString LookupStationName(int workspace, const QString& station)
{
    std::unique_ptr<TTable> table = OpenStationTable(workspace);
    if (!table)
        return {};
    const QString number = StripLeadingZeros(station.trimmed());
    // Numbers are compared without leading zeros, so "007" finds "7". The first match wins.
    for (table->First(); !table->Eof(); table->Next())
        if (StripLeadingZeros(table->FieldByName("NR").AsString().trimmed()) == number)
            return table->FieldByName("NAME").AsString().trimmed();
    return {};
}

QList<int> UsedStationNumbers(int workspace)
{
    QList<int> used;
    std::unique_ptr<TTable> table = OpenStationTable(workspace);
    if (!table)
        return used;
    for (table->First(); !table->Eof(); table->Next()) {
        bool ok = false;
        const int number = StripLeadingZeros(table->FieldByName("NR").AsString().trimmed()).toInt(&ok);
        // Rows whose number is not numeric are left out, as they cannot collide with a number from
        // NextFreeNumber.
        if (ok)
            used.append(number);
    }
    return used;
}

// Finds the smallest number from 1 that is not in the list, so gaps are filled: 1, 2 and 4 in use
// give 3.
int NextFreeNumber(const QList<int>& used)
{
    int number = 1;
    while (used.contains(number))
        ++number;
    return number;
}

// Only looks for a free name and does not reserve it; the caller has to create the file before
// asking again, or it gets the same name twice.
QString UniqueFileName(const QString& path)
{
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QString name = info.fileName();
    // The name is split at its first dot, so the counter goes before all extensions: "Station.xml"
    // becomes "Station [1].xml", then "Station [2].xml".
    const qsizetype dot = name.indexOf(u'.');
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString rest = dot < 0 ? QString() : name.mid(dot);
    for (int n = 1;; ++n) {
        const QString candidate = info.dir().filePath(QStringLiteral("%1 [%2]%3").arg(stem).arg(n).arg(rest));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// A file that is missing or cannot be opened gives false, just like one with real content.
bool IsEmptyPlaceholder(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "empty";
}

// Adds three rows, one each for the collection file, the sliding file and the mass memory. They
// share one parameter file, but each has its own station number and XML file. The result
// alternates name and number, six texts in all, and is empty after a failure.
QStringList RegisterStation(const TKvrAddress& address, int workspace, const TKvrLinkSettings& link)
{
    TRegistration made;
    made.Workspace = workspace;
    QStringList result;
    try {
        std::unique_ptr<TTable> table = OpenParamTable(true);
        QList<int> used = UsedStationNumbers(workspace);
        const QString parameterFile = UniqueFileName(KvrFolder() + QStringLiteral("/Param.kvr"));
        WritePlaceholder(parameterFile);
        // Recorded only once the file is written; a placeholder that fails midway is removed by
        // WritePlaceholder itself.
        made.Files.append(parameterFile);
        for (int kind : {KvrCollectionFile, KvrSlidingFile, KvrMassMemory}) {
            const int number = NextFreeNumber(used);
            // The new rows go into the Param table, not into the station table the list was read
            // from, so the number has to be noted here or all three kinds would get the same one.
            // With 1, 2 and 4 in use they get 3, 5 and 6.
            used.append(number);
            const QString xmlFile = UniqueFileName(KvrFolder() + QStringLiteral("/Station.xml"));
            WritePlaceholder(xmlFile);
            made.Files.append(xmlFile);
            // The kind names contain an accented letter, hence the conversion from UTF-8.
            const QString name = AddressText(address) + QString::fromUtf8(KindNames[kind]);
            // One value for each entry of Columns, in that order; a new column needs its value at
            // the same position.
            const QStringList values = {QString::number(number), name, QString::number(workspace), parameterFile,
                                        QStringLiteral("<>"), QString::number(link.PauseMs),
                                        QString::number(link.TimeoutMs), QString::number(link.Attempts),
                                        QString::number(link.AckInterval), QString::number(kind), xmlFile};
            table->Append();
            // Each field from its own value: a comma inside a path stays in its field.
            for (qsizetype i = 0; i < Columns.size(); ++i)
                table->FieldByName(Columns[i]).SetAsString(values[i]);
            table->Post();
            // Noted after Post, so Undo does not search for a row that was never stored.
            made.Stations.append(QString::number(number));
            result << name << QString::number(number);
        }
        return result;
    } catch (const std::exception&) {
        made.Undo();
        return {};
    }
}
