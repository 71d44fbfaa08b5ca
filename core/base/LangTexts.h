#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The language table: every user-visible text by numeric id, in four languages.
//
// German texts use ids 1..6999; the same text in English has id + 10000, in French id + 20000 and
// in Spanish id + 30000. Id 0 means "no text". A text may hold "~" placeholders (filled in order by
// LangText1/2/3) and one "&" marking the accelerator of a menu caption or button.
//
// The table is compiled in from resources/lang/texts.tsv: a header line, then one row per German
// id with the tab-separated columns id, German, English, French, Spanish. An empty cell is a
// missing text. Inside a cell "\n" stands for a line break, "\t" for a tab and "\\" for a
// backslash; any other backslash is kept as it is.
//
// All lookups are safe from any thread.

// Offsets of the four languages.
enum TLanguage : int {
    GermanOffset = 0,
    EnglishOffset = 10000,
    FrenchOffset = 20000,
    SpanishOffset = 30000,
};

// The current language, program-wide: 0, 10000, 20000 or 30000. The language switch changes it and
// then calls RetranslateOpenForms (core/ui/FormTranslation.h).
int LanguageOffset();
void SetLanguageOffset(int offset);

// A parsed language table, keyed by the full id (German id + language offset).
class TLangTable {
public:
    // Parses the tsv text. Every fault (bad id, wrong column count, duplicate id) is added to
    // errors when given; the row with the fault is skipped, except that the first row of a
    // duplicated id is kept.
    static TLangTable Parse(const QByteArray& tsv, QStringList* errors = nullptr);

    // The stored text of a full id; empty when missing.
    QString Text(int fullId) const { return texts.value(fullId); }
    // German ids of all rows, in file order.
    const QList<int>& Ids() const { return ids; }
    void SetText(int fullId, const QString& text);

private:
    QHash<int, QString> texts;
    QList<int> ids;
};

// The table compiled into the program (":/lang/texts.tsv"), parsed on first use.
const TLangTable& BuiltInLangTable();

// Replaces the table used by the lookups (tests; a table for another build). Returns the previous
// one.
TLangTable InstallLangTable(const TLangTable& table);

// The text of id in the current language: the German text where the language has none; the first
// "&" removed. Id 0 gives the empty text.
QString LangText(int id);
// The same, keeping the accelerator "&" (menu captions).
QString LangMenuText(int id);
// LangText with its "~" placeholders filled in order. Each argument replaces the first "~" of the
// text as it stands at that moment, so a "~" inside an inserted argument is taken by the next one;
// without a "~" left, an argument is dropped.
QString LangText1(int id, const QString& s1);
QString LangText2(int id, const QString& s1, const QString& s2);
QString LangText3(int id, const QString& s1, const QString& s2, const QString& s3);

// Translates a list's existing items: item i becomes LangText(firstId + i) where that text is not
// empty. firstId 0 leaves the list alone; the list keeps its length.
void TranslateItems(QStringList& strings, int firstId);

// Day and month of a date (days since 1899-12-30) in the order of the short date format in use
// (FormatSettings, core/base/DateHelpers.h), joined by its date separator: "13.12" or "12/13".
QString DayMonthText(double date);
// The same for a given short date format (Qt notation, such as "dd.MM.yyyy"); the separator is
// the format's first character that is not a letter ("/" when there is none).
QString DayMonthText(double date, const QString& shortDateFormat);
