/*
 * Decides what the virtual-sensor sheet accepts and turns its stored values into display text and
 * back, keeping no state between calls. The checks return a message text, and an empty one means
 * no objection. For formulas, the texts are joined once and that string is searched for each
 * source. The cycle check needs the pairs from ReadSourceLinks first and then works purely in
 * memory. Validity lists are built through AddValidityEntry, which keeps them in day order, and
 * the bracketed index in their texts is what CurveEditorArguments later cuts out to name the file
 * to edit.
 */
#include "shell/dialogs/VirtualSensorRules.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "core/db/WorkspaceTables.h"
#include "core/db/DatabaseUtils.h"
#include "core/stations/VirtualSensorDefs.h"
#include "platform/table/Table.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <cmath>

namespace {

constexpr int NoSourceUsedText = 407;
constexpr int SourceNotDefinedText = 408;
constexpr int SourceMissingText = 409;
constexpr int LevelSensorMissingText = 410;
constexpr int EtaSensorMissingText = 411;
constexpr int NoCurveText = 412;
constexpr int NoTableText = 413;
constexpr int CurveNotInStationFolderText = 420;
constexpr int NoCurveInFileText = 421;
constexpr int NoTableInFileText = 423;
constexpr int TimeSensorMissingText = 1222;
constexpr int EditorNotStartedText = 8850;
constexpr int SourceLabelLength = 15;
constexpr int SecondsPerDay = 86400;

// Letters and digits continue a name; "_" is where the joined texts meet.
bool NameCharacter(QChar c)
{
    return c.isLetterOrNumber();
}

// Tests the label rather than the two fields, so a blank station or sensor and a label under 15
// characters both count as not set.
bool SourceSet(const TViSs& def, int k)
{
    return SourceLabelSet(SourceLabelText(def.SourceStation[k], def.SourceSensor[k]));
}

QString FormulaProblem(const TViFormel& def)
{
    const QString joined = JoinedFormulaTexts(def);
    // SUM or INTEGRATE anywhere in the text satisfies this first test, whatever follows it; the
    // source number behind the bracket matters in FormulaUsesSource.
    bool anySource = joined.contains(QLatin1String("SUM")) || joined.contains(QLatin1String("INTEGRATE"));
    for (int k = 1; k <= ViSsSourceCount; ++k)
        anySource = anySource || FormulaUsesSource(joined, k);
    QString problem = anySource ? QString() : LangText(NoSourceUsedText);
    // The loop runs on after a hit, so the highest undefined source is reported: with X2 and X5
    // both undefined the message names X5.
    for (int k = 1; k <= ViSsSourceCount; ++k)
        if (FormulaUsesSource(joined, k) && !SourceSet(def, k))
            problem = QStringLiteral("X%1").arg(k) + LangText(SourceNotDefinedText);
    return problem;
}

}  // namespace

// Blanks are trimmed for the test but not in the result, so padding in a stored number still
// counts toward the length SourceLabelSet asks for.
QString SourceLabelText(const QString& station, const QString& sensor)
{
    if (station.trimmed().isEmpty() || sensor.trimmed().isEmpty())
        return QString();
    return station + QLatin1Char('/') + sensor;
}

bool SourceLabelSet(const QString& text)
{
    return text.size() >= SourceLabelLength;
}

// Both outputs are cleared first, so a label that is not set cannot leave the caller's previous
// station and sensor standing.
void SplitSourceLabel(const QString& text, QString& station, QString& sensor)
{
    station.clear();
    sensor.clear();
    if (SourceLabelSet(text))
        SplitSensorId(text, station, sensor);
}

QString JoinedFormulaTexts(const TViFormel& def)
{
    QStringList texts;
    for (int k = 1; k <= ViSsSourceCount; ++k)
        texts << def.Formula[k];
    // Condition[1] is left out, so a source named only there does not count as used.
    for (int k = 2; k <= ViSsSourceCount; ++k)
        texts << def.Condition[k];
    // The separator stops neighbouring texts from merging: X1 followed by a text starting with 2
    // would otherwise read as X12. NameCharacter rejects the underscore, so X1_ still ends the
    // name.
    return texts.join(QLatin1Char('_')).remove(QLatin1Char(' ')).toUpper();
}

// Expects the result of JoinedFormulaTexts, because the search is case-sensitive and allows no
// blanks; a raw "sum( 1" would be missed.
bool FormulaUsesSource(const QString& joined, int k)
{
    const QString digit = QString::number(k);
    for (const QString& call : {QStringLiteral("SUM("), QStringLiteral("INTEGRATE(")})
        if (joined.contains(call + digit))
            return true;
    const QString name = QLatin1Char('X') + digit;
    // In MAX1+X1 the hit at position 2 follows a letter and is passed over; the search resumes one
    // character later and the hit at position 5 counts.
    for (qsizetype at = joined.indexOf(name); at >= 0; at = joined.indexOf(name, at + 1)) {
        const bool startsName = at == 0 || !NameCharacter(joined[at - 1]);
        const qsizetype after = at + name.size();
        const bool endsName = after >= joined.size() || !NameCharacter(joined[after]);
        if (startsName && endsName)
            return true;
    }
    return false;
}

bool FormulaTextValid(const QString& text, bool condition)
{
    IFormulaCheckService* service = TService<IFormulaCheckService>::Get();
    if (!service)
        return true;
    int type = -1;
    if (!service->CheckFormulaSyntax(text, type))
        return false;
    // Compiling is not enough, the result type must fit too: 3 is accepted for a condition, 1 or 2
    // for a formula. A number entered as a condition is therefore refused.
    return condition ? type == 3 : (type == 1 || type == 2);
}

// Within a kind every test runs and the last one that fails sets the text, so the order of the
// tests is their priority. An ETA sensor with no sources and no curves reports the missing curve,
// not the level sensor.
QString VirtualSensorProblem(const TViSs* def, int kind, int etaCurves, int tables)
{
    if (!def || kind <= vtNone)
        return QString();
    QString problem;
    switch (kind) {
    case vtFormula:
        if (const auto* formula = dynamic_cast<const TViFormel*>(def))
            problem = FormulaProblem(*formula);
        break;
    case vtEta:
        if (!SourceSet(*def, 1))
            problem = LangText(LevelSensorMissingText);
        if (!SourceSet(*def, 2))
            problem = LangText(EtaSensorMissingText);
        if (etaCurves == 0)
            problem = LangText(NoCurveText);
        break;
    case vtTable:
        if (!SourceSet(*def, 1))
            problem = LangText(SourceMissingText);
        if (tables == 0)
            problem = LangText(NoTableText);
        break;
    case vtTimeCorrection:
        if (!SourceSet(*def, 1))
            problem = LangText(SourceMissingText);
        if (!SourceSet(*def, 2))
            problem = LangText(TimeSensorMissingText);
        break;
    default: break;
    }
    return problem;
}

// An empty list means the table has no rows, nullopt that it did not open, so callers can tell "no
// links" from "not known".
std::optional<TSourceLinks> ReadSourceLinks(const QString& workspaceFolder)
{
    auto table = OpenWorkspaceTable(workspaceFolder, QStringLiteral("SS_TO_VS"), 0, TOpenMode::ReadOnly);
    if (!table)
        return std::nullopt;
    TSourceLinks links;
    for (table->First(); !table->Eof(); table->Next())
        links.append({table->FieldByName("SOURCE").AsString(), table->FieldByName("VIRTUAL").AsString()});
    return links;
}

// Walks backwards from the candidate to its sources, breadth first. With the links (A, B) and (B,
// C), own sensor A and candidate C, the source B is queued first; then B's source A matches and
// the answer is true. A sensor chosen as its own source is caught by the first comparison.
bool IsCyclicSourceReference(const TSourceLinks& links, const QString& ownId, const QString& candidateId)
{
    QSet<QString> visited;
    QStringList pending{candidateId};
    while (!pending.isEmpty()) {
        const QString candidate = pending.takeFirst();
        if (candidate == ownId)
            return true;
        // A sensor reachable by two paths is queued twice; skipping the second visit is also what
        // ends the loop on a cycle that does not contain ownId.
        if (visited.contains(candidate))
            continue;
        visited.insert(candidate);
        for (const auto& [source, computed] : links) {
            if (computed != candidate)
                continue;
            if (source == ownId)
                return true;  // the candidate is computed from this sensor
            pending.append(source);
        }
    }
    return false;
}

// The padding fixes the index at characters 1 to 3, where CurveEditorArguments reads it: index 5
// becomes "[005] ". A longer index is not shortened.
QString ValidityEntryText(const QString& index, double day)
{
    return QLatin1Char('[') + index.rightJustified(3, QLatin1Char('0')) + QStringLiteral("] ") +
           FormatDateUser(std::floor(day));
}

// The time of day is dropped before comparing, so 45000.25 and 45000.75 are the same day and the
// second is refused. Whole days also make the exact comparison of doubles reliable.
bool AddValidityEntry(TObjectItemList& list, const QString& text, double date)
{
    const double day = std::floor(date);
    qsizetype at = 0;
    while (at < list.size() && list[at].Object.toDouble() < day)
        ++at;
    if (at < list.size() && list[at].Object.toDouble() == day)
        return false;
    list.insert(at, {text, day});
    return true;
}

bool ReadValidityList(const QString& stationFolder, const QString& tableName, TObjectItemList& list)
{
    // A missing table is an empty list; saving the sensor creates it.
    if (!StoredFileExists(stationFolder, tableName + QStringLiteral(".DB"))) {
        list.clear();
        return true;
    }
    try {
        auto table = OpenWorkspaceTable(stationFolder, tableName, 0, TOpenMode::ReadOnly);
        if (!table)
            return false;
        // Rows are collected in a local list so that an error halfway leaves the caller's list as
        // it was. AddValidityEntry sorts them whatever the table order, and a second row for the
        // same day is dropped.
        TObjectItemList read;
        for (table->First(); !table->Eof(); table->Next()) {
            const double day = table->FieldByName("VDATE").AsDateTime();
            AddValidityEntry(read, ValidityEntryText(table->FieldByName("INDEX").AsString(), day), day);
        }
        list = read;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// SETAT005.DB gives "005"; a shorter name gives fewer characters, possibly none, so callers must
// check the length.
QString CurveFileIndex(const QString& file)
{
    return QFileInfo(file).fileName().mid(5, 3);
}

QString CurveFileProblem(const QString& stationFolder, const QString& file, bool eta)
{
    const QFileInfo info(file);
    const QString chosenFolder = QDir(info.absolutePath()).canonicalPath();
    const QString ownFolder = QDir(stationFolder).canonicalPath();
    // canonicalPath is empty for a folder that does not exist. Without the empty test, two missing
    // folders would compare as equal.
    if (chosenFolder.isEmpty() || chosenFolder.compare(ownFolder, Qt::CaseInsensitive) != 0)
        return LangText(CurveNotInStationFolderText);
    const QString name = info.fileName();
    if (eta)
        return name.startsWith(QLatin1String("SETAT"), Qt::CaseInsensitive) ? QString() : LangText(NoCurveInFileText);
    // The length is tested first because the loop below finds nothing to object to in an empty
    // index. STABT012.DB passes, while STABT1.DB yields "1.D" and fails.
    bool digits = CurveFileIndex(name).size() == 3;
    for (QChar c : CurveFileIndex(name))
        digits = digits && c.isDigit();
    return name.startsWith(QLatin1String("STABT"), Qt::CaseInsensitive) && digits ? QString()
                                                                                   : LangText(NoTableInFileText);
}

QString CurveEditorProgram()
{
    const QString configured = ProgramOptions.CurveEditorPath.trimmed();
    return configured.isEmpty() ? ProgramDir() + QStringLiteral("/Vantor3_ETA") : configured;
}

QStringList CurveEditorArguments(bool eta, const QString& stationFolder, const QString& entryText)
{
    QString folder = QDir::cleanPath(stationFolder);
    // cleanPath drops a trailing slash except on a root folder, so one is added just where it is
    // missing.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QStringList arguments{QStringLiteral("p:") + folder, eta ? QStringLiteral("t:eta") : QStringLiteral("t:tab")};
    if (entryText.isEmpty())
        return arguments << QStringLiteral("f:n");
    // The entry "[005] ..." gives n:SETAT005.DB for a curve and n:STABT005.DB for a table.
    return arguments << QStringLiteral("f:e")
                     << QStringLiteral("n:") + (eta ? QStringLiteral("SETAT") : QStringLiteral("STABT")) +
                            entryText.mid(1, 3) + QStringLiteral(".DB");
}

bool StartCurveEditor(const QStringList& arguments, QString& error)
{
    // A program without a full path is refused before starting, since QProcess would look a bare
    // name up in the search path.
    const QString program = CurveEditorProgram();
    // The configured program itself, never a shell: the arguments stay plain arguments.
    if (QFileInfo(program).isAbsolute() && QFileInfo(program).isExecutable() &&
        QProcess::startDetached(program, arguments))
        return true;
    error = LangText1(EditorNotStartedText, program);
    return false;
}

// Splits the magnitude and keeps the sign apart: -1.25 becomes negative, 1 day, 21600 seconds.
TSourceOffset SplitSourceOffset(double days)
{
    const double magnitude = std::fabs(days);
    TSourceOffset offset;
    offset.Negative = days < 0;
    offset.Days = int(std::floor(magnitude));
    offset.Seconds = int(std::lround((magnitude - offset.Days) * SecondsPerDay));
    // Rounding can fill the day: 0.999999 days is 86399.91 seconds, which rounds to 86400 and must
    // carry over to 1 day, 0 seconds.
    if (offset.Seconds >= SecondsPerDay) {
        ++offset.Days;
        offset.Seconds = 0;
    }
    return offset;
}

// The sign covers days and seconds together, so negative, 1 day, 21600 seconds gives -1.25 and not
// -0.75.
double JoinSourceOffset(const TSourceOffset& offset)
{
    const double magnitude = offset.Days + double(offset.Seconds) / SecondsPerDay;
    return offset.Negative ? -magnitude : magnitude;
}

// The numbers are padded to two places because TimeUnitSeconds reads the first three characters of
// an item.
QStringList TimeUnitItems()
{
    return {QStringLiteral(" 1 sec "), QStringLiteral(" 2 sec"), QStringLiteral(" 5 sec"),
            QStringLiteral("10 sec"),  QStringLiteral("30 sec"), QStringLiteral("60 sec")};
}

int TimeUnitIndex(int seconds)
{
    const QStringList items = TimeUnitItems();
    for (int i = 0; i < items.size(); ++i)
        if (items[i].section(QLatin1String("sec"), 0, 0).trimmed() == QString::number(seconds))
            return i;
    // An unlisted value such as 15 falls back to the one-second item, the same unit
    // TimeUnitSeconds assumes for unreadable text.
    return 0;
}

int TimeUnitSeconds(const QString& item)
{
    bool ok = false;
    const int seconds = item.left(3).trimmed().toInt(&ok);
    return ok ? seconds : 1;
}
