/*
 * Holds the line list that scripts use: text lines with an object number each, optionally kept in
 * case-insensitive order. Lines enter through AddObject, which SetText, SetCommaText and
 * AddStrings call too, so sorted order and the duplicate mode apply on those paths as well;
 * InsertObject and Move place a line by index and are refused while the list is sorted. The
 * bisection in Find depends on that order, so SetSorted sorts before it sets the flag. Bad
 * indexes, refused operations and file failures leave as EListError.
 */
#include "script/engine/classes/StringListHost.h"

#include "platform/files/FileReplace.h"
#include "script/engine/compiler/ScriptFiles.h"

#include <QFile>
#include <algorithm>

namespace {

int CompareText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

// Splits at the first "=", so "a=b=c" has the name "a". A line without "=" gives an empty name, as
// does "=x"; IndexOfName tells these two apart.
QString NamePart(const QString& line)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    return equals >= 0 ? line.left(equals) : QString();
}

// Tells which lines CommaText must quote: SetCommaText would split an unquoted entry at a blank or
// comma and take a leading quote as the start of a quoted one.
bool NeedsQuotes(const QString& line)
{
    return std::any_of(line.begin(), line.end(), [](QChar c) {
        return c.unicode() <= 32 || c == QLatin1Char('"') || c == QLatin1Char(',');
    });
}

bool IsBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

} // namespace

void TScriptStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count()) {
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    }
}

void TScriptStringList::CheckUnsorted() const
{
    if (IsSorted) {
        throw EListError(QStringLiteral("Operation not allowed on sorted list"));
    }
}

QString TScriptStringList::Get(int index) const
{
    CheckIndex(index);
    return Lines[size_t(index)].Text;
}

std::int32_t TScriptStringList::Object(int index) const
{
    CheckIndex(index);
    return Lines[size_t(index)].Object;
}

int TScriptStringList::AddObject(const QString& line, std::int32_t object)
{
    // In an unsorted list the line goes to the end, at index Count(). In a sorted one Find
    // overwrites index with the hit or the insert position, even when it returns false.
    int index = Count();
    if (IsSorted && Find(line, index)) {
        // The line already there wins: its index is returned and the new object number is dropped.
        if (DuplicateMode == TDuplicates::dupIgnore) {
            return index;
        }
        if (DuplicateMode == TDuplicates::dupError) {
            throw EListError(QStringLiteral("String list does not allow duplicates"));
        }
    }
    Lines.insert(Lines.begin() + index, TLine{line, object});
    return index;
}

void TScriptStringList::InsertObject(int index, const QString& line, std::int32_t object)
{
    CheckUnsorted();
    // An index equal to Count() is let through and appends.
    if (index != Count()) {
        CheckIndex(index);
    }
    Lines.insert(Lines.begin() + index, TLine{line, object});
}

void TScriptStringList::Delete(int index)
{
    CheckIndex(index);
    Lines.erase(Lines.begin() + index);
}

void TScriptStringList::Exchange(int index1, int index2)
{
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(Lines[size_t(index1)], Lines[size_t(index2)]);
}

void TScriptStringList::Move(int curIndex, int newIndex)
{
    CheckUnsorted();
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    // newIndex is the line's final index, because it counts in the list after the line was taken
    // out: Move(0, 2) on a, b, c gives b, c, a.
    TLine line = Lines[size_t(curIndex)];
    Lines.erase(Lines.begin() + curIndex);
    Lines.insert(Lines.begin() + newIndex, std::move(line));
}

void TScriptStringList::AddStrings(const TScriptStringList& other)
{
    // A copy first: a list may add itself.
    const std::vector<TLine> lines = other.Lines;
    for (const TLine& line : lines) {
        AddObject(line.Text, line.Object);
    }
}

int TScriptStringList::IndexOf(const QString& text) const
{
    for (int i = 0; i < Count(); ++i) {
        if (CompareText(Lines[size_t(i)].Text, text) == 0) {
            return i;
        }
    }
    return -1;
}

int TScriptStringList::IndexOfName(const QString& name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString& line = Lines[size_t(i)].Text;
        // The "=" test keeps a plain line such as "abc" from matching an empty name.
        if (line.contains(QLatin1Char('=')) && CompareText(NamePart(line), name) == 0) {
            return i;
        }
    }
    return -1;
}

int TScriptStringList::IndexOfObject(std::int32_t object) const
{
    for (int i = 0; i < Count(); ++i) {
        if (Lines[size_t(i)].Object == object) {
            return i;
        }
    }
    return -1;
}

QString TScriptStringList::Value(const QString& name) const
{
    const int index = IndexOfName(name);
    if (index < 0) {
        return {};
    }
    const QString& line = Lines[size_t(index)].Text;
    // Everything after the first "=": "a=b=c" gives "b=c". A missing name and "a=" both come back
    // as empty text.
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

QString TScriptStringList::Name(int index) const
{
    CheckIndex(index);
    return NamePart(Lines[size_t(index)].Text);
}

bool TScriptStringList::Find(const QString& text, int& index) const
{
    bool found = false;
    int low = 0;
    int high = Count() - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int order = CompareText(Lines[size_t(middle)].Text, text);
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (order == 0) {
                found = true;
                // The first of equal lines, unless duplicates are accepted anyway.
                if (DuplicateMode != TDuplicates::dupAccept) {
                    // With high just set to middle - 1, this ends the loop at the hit. In
                    // dupAccept mode the search goes on to the left and ends at the first equal
                    // line.
                    low = middle;
                }
            }
        }
    }
    index = low;
    return found;
}

void TScriptStringList::Sort()
{
    // Stable, so lines that differ only in case keep their order.
    std::stable_sort(Lines.begin(), Lines.end(),
                     [](const TLine& a, const TLine& b) { return CompareText(a.Text, b.Text) < 0; });
}

void TScriptStringList::SetSorted(bool sorted)
{
    // Sorting is skipped when the flag was already set. Equal lines present before the switch
    // stay; the duplicate mode is applied only in AddObject.
    if (sorted && !IsSorted) {
        Sort();
    }
    IsSorted = sorted;
}

void TScriptStringList::SetDuplicates(std::int32_t mode)
{
    if (mode < 0 || mode > 2) {
        throw EListError(QStringLiteral("Invalid duplicates mode (%1)").arg(mode));
    }
    DuplicateMode = static_cast<TDuplicates>(mode);
}

QString TScriptStringList::Text() const
{
    QString text;
    for (const TLine& line : Lines) {
        text += line.Text + QStringLiteral("\r\n");
    }
    return text;
}

void TScriptStringList::SetText(const QString& text)
{
    Clear();
    qsizetype start = 0;
    const qsizetype length = text.size();
    while (start < length) {
        qsizetype end = start;
        while (end < length && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n')) {
            ++end;
        }
        // A line break at the very end adds no empty line, but blank lines in between count: "a",
        // CR LF, CR LF, "b" gives "a", "" and "b".
        AddObject(text.mid(start, end - start), 0);
        if (end < length && text[end] == QLatin1Char('\r') && end + 1 < length &&
            text[end + 1] == QLatin1Char('\n')) {
            ++end;
        }
        start = end + 1;
    }
}

QString TScriptStringList::CommaText() const
{
    // A single empty line would otherwise give the same text as an empty list.
    if (Lines.size() == 1 && Lines.front().Text.isEmpty()) {
        return QStringLiteral("\"\"");
    }
    QStringList entries;
    for (const TLine& line : Lines) {
        if (NeedsQuotes(line.Text)) {
            QString quoted = line.Text;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            entries << QLatin1Char('"') + quoted + QLatin1Char('"');
        } else {
            entries << line.Text;
        }
    }
    return entries.join(QLatin1Char(','));
}

void TScriptStringList::SetCommaText(const QString& text)
{
    Clear();
    const qsizetype length = text.size();
    qsizetype p = 0;
    const auto skipBlanks = [&] {
        while (p < length && IsBlank(text[p])) {
            ++p;
        }
    };
    skipBlanks();
    while (p < length) {
        QString entry;
        if (text[p] == QLatin1Char('"')) {
            ++p;
            while (p < length) {
                if (text[p] == QLatin1Char('"')) {
                    // Two quotes in a row are one quote of the text; a single one closes the
                    // entry.
                    if (p + 1 < length && text[p + 1] == QLatin1Char('"')) {
                        entry += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                entry += text[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < length && text[p].unicode() > 32 && text[p] != QLatin1Char(',')) {
                ++p;
            }
            entry = text.mid(start, p - start);
        }
        AddObject(entry, 0);
        skipBlanks();
        if (p < length && text[p] == QLatin1Char(',')) {
            ++p;
            // A comma at the very end stands for one more empty entry: "a," gives "a" and "".
            if (p == length) {
                AddObject(QString(), 0);
            }
            skipBlanks();
        }
    }
}

void TScriptStringList::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    // Opening fails before SetText clears the list, so the old lines survive the error.
    if (!file.open(QIODevice::ReadOnly)) {
        throw EListError(QStringLiteral("Cannot open file %1").arg(fileName));
    }
    const QByteArray bytes = file.readAll();
    SetText(DecodeScriptText(bytes));
}

void TScriptStringList::SaveToFile(const QString& fileName) const
{
    const QByteArray bytes = EncodeScriptText(Text());
    if (!ReplaceFileContents(fileName, bytes).isEmpty()) {
        throw EListError(QStringLiteral("Cannot create file %1").arg(fileName));
    }
}
