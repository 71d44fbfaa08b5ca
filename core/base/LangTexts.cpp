/*
 * Looks up the program's texts in the current language, with German as the fallback, and parses
 * the table they come from. The lookups share one table behind a read-write lock, filled from the
 * built-in table on first use or by InstallLangTable; the current language is a separate atomic
 * offset added to the German id. LangText removes the accelerator mark before the placeholders are
 * filled, so an inserted argument keeps its own "&".
 */
#include "core/base/LangTexts.h"

#include "core/base/DateHelpers.h"

#include <QDate>
#include <QFile>
#include <QReadWriteLock>
#include <atomic>
#include <cmath>
#include <optional>

namespace {

std::atomic<int> currentOffset{GermanOffset};

struct TTableState {
    QReadWriteLock lock;
    std::optional<TLangTable> table;
};

TTableState& State()
{
    // Built on the first call, so a lookup made while another source file initialises its statics
    // finds the lock ready.
    static TTableState state;
    return state;
}

QString Unescape(const QString& cell)
{
    if (!cell.contains(QLatin1Char('\\')))
        return cell;
    QString out;
    out.reserve(cell.size());
    // One pass from left to right takes an escaped backslash as a pair, so the cell text \\n gives
    // a backslash and an n, not a line break. A single backslash at the end of the cell is kept.
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell.at(i);
        if (c == QLatin1Char('\\') && i + 1 < cell.size()) {
            const QChar next = cell.at(i + 1);
            if (next == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (next == QLatin1Char('t')) {
                out += QLatin1Char('\t');
                ++i;
                continue;
            }
            if (next == QLatin1Char('\\')) {
                out += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// The text of id in the current language, falling back to German; "&" untouched.
QString RawText(int id)
{
    if (id == 0)
        return {};
    // Read once, so that the lookup and its fallback agree on the language even when it is
    // switched meanwhile.
    const int offset = LanguageOffset();
    auto lookUp = [id, offset](const TLangTable& table) {
        QString text = table.Text(id + offset);
        if (text.isEmpty() && offset != GermanOffset)
            text = table.Text(id);
        return text;
    };
    TTableState& state = State();
    {
        QReadLocker read(&state.lock);
        if (state.table)
            return lookUp(*state.table);
    }
    // The read lock has to be released before this, or the thread would wait for itself. Another
    // thread may have filled the table between the two locks, hence the second test.
    QWriteLocker write(&state.lock);
    if (!state.table)
        state.table = BuiltInLangTable();
    return lookUp(*state.table);
}

QString FillPlaceholders(QString text, std::initializer_list<const QString*> args)
{
    // With the text "~ ~" and the arguments "a~" and "b", the first step gives "a~ ~" and the
    // second "ab ~".
    for (const QString* arg : args) {
        const qsizetype at = text.indexOf(QLatin1Char('~'));
        if (at >= 0)
            text.replace(at, 1, *arg);
    }
    return text;
}

} // namespace

int LanguageOffset()
{
    // Relaxed order is enough because the offset announces no other data; the table has its own
    // lock.
    return currentOffset.load(std::memory_order_relaxed);
}

void SetLanguageOffset(int offset)
{
    currentOffset.store(offset, std::memory_order_relaxed);
}

void TLangTable::SetText(int fullId, const QString& text)
{
    // The languages lie 10000 apart, so 21234 belongs to German id 1234, which is listed once
    // however many languages it gets.
    const int germanId = fullId % 10000;
    if (!ids.contains(germanId))
        ids.append(germanId);
    texts.insert(fullId, text);
}

TLangTable TLangTable::Parse(const QByteArray& tsv, QStringList* errors)
{
    static const int offsets[] = {GermanOffset, EnglishOffset, FrenchOffset, SpanishOffset};
    auto fail = [errors](int line, const QString& what) {
        if (errors)
            errors->append(QStringLiteral("line %1: %2").arg(line).arg(what));
    };
    TLangTable table;
    const QStringList lines = QString::fromUtf8(tsv).split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        bool isNumber = false;
        const int id = cells.at(0).trimmed().toInt(&isNumber);
        if (!isNumber) {
            // A first line that does begin with a number is read as an ordinary row.
            if (n == 0)
                continue; // header
            fail(n + 1, QStringLiteral("id \"%1\" is not a number").arg(cells.at(0)));
            continue;
        }
        // Staying below 10000 keeps id + offset out of the next language's range.
        if (id < 1 || id >= EnglishOffset) {
            fail(n + 1, QStringLiteral("id %1 out of range").arg(id));
            continue;
        }
        // Columns are counted before unescaping, so a tab inside a text must be written as \t or
        // it splits the cell.
        if (cells.size() != 5) {
            fail(n + 1, QStringLiteral("id %1 has %2 columns instead of 5").arg(id).arg(cells.size()));
            continue;
        }
        if (table.ids.contains(id)) {
            fail(n + 1, QStringLiteral("id %1 appears twice").arg(id));
            continue;
        }
        table.ids.append(id);
        for (int language = 0; language < 4; ++language) {
            const QString text = Unescape(cells.at(language + 1));
            // An empty cell is not stored, but its row still counts in ids; RawText then finds
            // nothing and falls back to German.
            if (!text.isEmpty())
                table.texts.insert(id + offsets[language], text);
        }
    }
    return table;
}

const TLangTable& BuiltInLangTable()
{
    static const TLangTable table = [] {
        QFile file(QStringLiteral(":/lang/texts.tsv"));
        // An unreadable resource gives an empty table that stays for the whole run, and lookups in
        // it return empty texts.
        if (!file.open(QIODevice::ReadOnly))
            return TLangTable();
        return TLangTable::Parse(file.readAll());
    }();
    return table;
}

TLangTable InstallLangTable(const TLangTable& table)
{
    TTableState& state = State();
    QWriteLocker write(&state.lock);
    // Before the first lookup no table is set; the caller then gets the built-in one, so putting
    // the result back restores the usual texts.
    TLangTable previous = state.table ? *state.table : BuiltInLangTable();
    state.table = table;
    return previous;
}

QString LangText(int id)
{
    QString text = RawText(id);
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (amp >= 0)
        text.remove(amp, 1);
    return text;
}

QString LangMenuText(int id)
{
    return RawText(id);
}

QString LangText1(int id, const QString& s1)
{
    return FillPlaceholders(LangText(id), {&s1});
}

QString LangText2(int id, const QString& s1, const QString& s2)
{
    return FillPlaceholders(LangText(id), {&s1, &s2});
}

QString LangText3(int id, const QString& s1, const QString& s2, const QString& s3)
{
    return FillPlaceholders(LangText(id), {&s1, &s2, &s3});
}

void TranslateItems(QStringList& strings, int firstId)
{
    if (firstId == 0)
        return;
    for (qsizetype i = 0; i < strings.size(); ++i) {
        const QString text = LangText(firstId + int(i));
        if (!text.isEmpty())
            strings[i] = text;
    }
}

QString DayMonthText(double date)
{
    return DayMonthText(date, FormatSettings().ShortDateFormat);
}

QString DayMonthText(double date, const QString& shortDateFormat)
{
    // Truncation drops the time of day: 2.75 is day 2 after 1899-12-30, which is 1900-01-01.
    const QDate day = QDate(1899, 12, 30).addDays(qint64(std::trunc(date)));
    const QString upper = shortDateFormat.toUpper();
    const qsizetype posM = upper.indexOf(QLatin1Char('M'));
    const qsizetype posD = upper.indexOf(QLatin1Char('D'));
    QChar separator = QLatin1Char('/');
    for (const QChar c : shortDateFormat) {
        if (!c.isLetter()) {
            separator = c;
            break;
        }
    }
    // Both parts get two digits whatever the format says: 5 March under "d.M.yy" is "05.03".
    const QString dd = QStringLiteral("%1").arg(day.day(), 2, 10, QLatin1Char('0'));
    const QString mm = QStringLiteral("%1").arg(day.month(), 2, 10, QLatin1Char('0'));
    // In "dd.MM.yyyy" D is at 0 and M at 3, so the day leads; in "M/d/yy" M is at 0 and D at 2, so
    // the month does. A format without D counts as day first.
    const bool dayFirst = posD < 0 || (posD < posM);
    return dayFirst ? dd + separator + mm : mm + separator + dd;
}
