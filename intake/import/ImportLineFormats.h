#pragma once

// The readers of the import line formats. Each turns lines into time stamps, values and flags
// and adds them to the run's staging series; three of them also have a header reader that
// finds station and sensor when the caller did not give them.
//
//   0  free text columns (needs a definition)      1  UVF
//   2  tag lines ("<SMESSWERTX")                    7  fixed-column day blocks (DVWK)
//   11 blank-separated lines, level value           12 the same, temperature value

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

class TImportInfo;
struct TImportRun;

// Types that have a reader.
bool IsKnownImportType(int type);

// Header of a free-text file (its first line): "<STATION>..</STATION><SENSOR>..</SENSOR>" with
// optional "<SETTING>", "<DATEFORMAT>" and "<SEPARATOR>" that change the definition, or a data
// line whose fields 6 and 8 are station and sensor.
void ReadFreeTextHeader(const QString& line, TImportInfo* definition, QString& station, QString& sensor);
// Header of a UVF file: sensor name and station UVF number after the "*Z" line; the station's
// sensor of that name when the UVF number is known in the workspace.
void ReadUvfHeader(const QStringList& lines, const QString& workspaceFolder, QString& station, QString& sensor);
// Header of a tag-line file: the "<VON" and "<AN" lines.
void ReadTagLineHeader(const QStringList& lines, QString& station, QString& sensor);
// The station or sensor number of the UVF station number read from a UVF file.
QString UvfStationNumber(const QStringList& lines);

// What a line's date and time fields read as: the date (0 when it does not read) and the time of
// day (Read false when it does not).
struct TLineStamp {
    double Date = 0;
    double Fraction = 0;
    bool NextDay = false;
    bool Read = false;
};

// Where a field of a free-text line lies in the line's text.
struct TFieldSpan {
    qint32 Start = 0;
    qint32 Length = 0;
};

// The fields of one free-text line: views into its text, trimmed, quotes blanked.
class TLineFields {
public:
    TLineFields() = default;
    TLineFields(QStringView text, const TFieldSpan* spans, qsizetype count)
        : Text(text), Spans(spans), Count(count)
    {
    }
    bool IsEmpty() const { return Count == 0; }
    bool Has(int column) const { return column >= 1 && column <= Count; }
    // Empty when the line has no such field.
    QStringView At(int column) const
    {
        return Has(column) ? Text.mid(Spans[column - 1].Start, Spans[column - 1].Length) : QStringView();
    }

private:
    QStringView Text;
    const TFieldSpan* Spans = nullptr;
    qsizetype Count = 0;
};

// Free-text lines read by several runs, one per column of a multi-column file: every line is
// split into its fields and its date and time are read once, by the first run, and the later runs
// take them as they are. The fields are held as spans of the line's text, not as strings of their
// own, so a large file costs no allocation per field. Only for a fixed separator, which no line
// can change; a blank line has no fields.
struct TSharedFreeTextLines {
    // How the lines were read; another reading reads them again.
    struct TReading {
        QString Separator;
        int DateColumn = 0;
        int TimeColumn = 0;
        int DateOrder = 0;
        bool WithDate = false;
        bool WithTime = false;
        bool operator==(const TReading&) const = default;
    } Reading;
    // Per line: the text its fields lie in (the line itself unless it had quotes to blank) and
    // where its first span is; one more entry ends the last line's spans.
    std::vector<QString> Texts;
    std::vector<qsizetype> FirstSpan;
    std::vector<TFieldSpan> Spans;
    std::vector<TLineStamp> Stamps;

    size_t LineCount() const { return Texts.size(); }
    TLineFields Fields(size_t line) const
    {
        return {Texts[line], Spans.data() + FirstSpan[line], FirstSpan[line + 1] - FirstSpan[line]};
    }
};

// Reads lines from index first on with the reader of type.
void ReadImportLines(int type, const QStringList& lines, int first, TImportRun& run);
