/*
 * Exercises reading and writing of per-sensor settings in an ini-style text file: two pairs of Y
 * limits, a note and a symbol. Each test works in its own temporary folder, so none sees a file
 * left by another. Settings go out through the writer, or are put in the file by hand, then come
 * back through the reader, and the raw text is checked where its exact form matters. Limits and
 * note belong to a sensor and year, the symbol to the sensor alone.
 */
#include "core/stations/StationRecords.h"
#include "evaluation/reports/DornelSettings.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Opens without text mode, so carriage returns stay visible to the checks. A file that cannot be
// opened gives an empty string, which makes the contains checks fail.
QString FileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// ASSERT_TRUE needs a void function and leaves only this helper; the calling test carries on after
// a failure.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(DornelSettings, NoteLimitsAndSymbolRoundTripPerSensorAndYear)
{
    QTemporaryDir dir;
    TSsParameter sensor;
    InitSensorParams(QStringLiteral("0010"), sensor);
    sensor.YMin = 400;
    sensor.YMax = 420;
    const TDornelSettings defaults = ReadDornelSettings(dir.path(), sensor, 2003);
    EXPECT_EQ(defaults.YMin, 400);
    EXPECT_EQ(defaults.YMax2, 420);
    EXPECT_EQ(defaults.Note, QString());

    // 401.25 and 415.5 are exact in binary, so they can be compared for equality after the trip
    // through text. All four limits differ from the sensor's 400 and 420, so a fallback to the
    // defaults would show.
    const TDornelSettings saved{401.25f, 415.5f, 399, 421, QStringLiteral("erste\r\nzweite"), QStringLiteral("Lyrant")};
    EXPECT_EQ(WriteDornelSettings(dir.path(), sensor.Nr, 2003, saved), QString());
    const QString text = FileText(dir.filePath(DornelSettingsFileName));
    EXPECT_TRUE(text.contains(QStringLiteral("[0010/2003]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("YMin=401.25")));
    // A raw line break would end the entry, so the note's break is stored as ~$.
    EXPECT_TRUE(text.contains(QStringLiteral("Notiz=erste~$zweite")));
    EXPECT_TRUE(text.contains(QStringLiteral("[0010]")));

    const TDornelSettings read = ReadDornelSettings(dir.path(), sensor, 2003);
    EXPECT_EQ(read.YMin, 401.25f);
    EXPECT_EQ(read.YMax, 415.5f);
    EXPECT_EQ(read.YMin2, 399);
    EXPECT_EQ(read.YMax2, 421);
    EXPECT_EQ(read.Note, saved.Note);
    EXPECT_EQ(read.Symbol, QStringLiteral("Lyrant"));
    const TDornelSettings nextYear = ReadDornelSettings(dir.path(), sensor, 2004);
    EXPECT_EQ(nextYear.YMin, 400); // another section
    EXPECT_EQ(nextYear.Note, QString());
    EXPECT_EQ(nextYear.Symbol, QStringLiteral("Lyrant")); // the symbol holds for all years

    // Clearing the symbol must leave an empty entry in the file, which then reads back as no
    // symbol.
    TDornelSettings none = read;
    none.Symbol = DornelSymbolOfCaption(NoDornelSymbol);
    EXPECT_EQ(WriteDornelSettings(dir.path(), sensor.Nr, 2003, none), QString());
    EXPECT_TRUE(FileText(dir.filePath(DornelSettingsFileName)).contains(QStringLiteral("Symbol=\r\n")));
    EXPECT_EQ(ReadDornelSettings(dir.path(), sensor, 2003).Symbol, QString());
}

TEST(DornelSettings, ATwoLineNoteFromTheNoteDialogIsWrittenWithCarriageReturnAndLineFeed)
{
    QTemporaryDir dir;
    TSsParameter sensor;
    InitSensorParams(QStringLiteral("0010"), sensor);
    // The note dialog ends its lines with a line feed alone.
    const TDornelSettings saved{0, 1, 0, 1, QStringLiteral("Zeile eins\nZeile zwei"), {}};
    EXPECT_EQ(WriteDornelSettings(dir.path(), sensor.Nr, 2003, saved), QString());
    EXPECT_TRUE(FileText(dir.filePath(DornelSettingsFileName)).contains(QStringLiteral("Notiz=Zeile eins~$Zeile zwei\r\n")));
    const QString read = ReadDornelSettings(dir.path(), sensor, 2003).Note;
    // The pair \r\n comes first in the pattern; otherwise it would split twice and leave an empty
    // line in between.
    EXPECT_EQ(read.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))),
              QStringList({QStringLiteral("Zeile eins"), QStringLiteral("Zeile zwei")}));
}

TEST(DornelSettings, OnlyTheMenusSymbolsNameAPicture)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(DornelSettingsFileName), "[0020]\r\nSymbol=../../etc/bild\r\n[0030]\r\nSymbol=PT100\r\n");
    TSsParameter sensor;
    InitSensorParams(QStringLiteral("0020"), sensor);
    // A name that is not one of the menu's symbols reads as no symbol, and below it gives no
    // picture path either.
    EXPECT_EQ(ReadDornelSettings(dir.path(), sensor, 2003).Symbol, QString());
    InitSensorParams(QStringLiteral("0030"), sensor);
    EXPECT_EQ(ReadDornelSettings(dir.path(), sensor, 2003).Symbol, QStringLiteral("PT100"));
    EXPECT_EQ(DornelSymbolPicturePath(dir.path(), QStringLiteral("../../etc/bild")), QString());
    EXPECT_EQ(DornelSymbolPicturePath(dir.path(), QStringLiteral("PT100")), dir.path() + QStringLiteral("/_PT100.bmp"));
    // The ampersand marks the menu's shortcut letter and is not part of the symbol's name.
    EXPECT_EQ(DornelSymbolOfCaption(QStringLiteral("&Schwimmer")), QStringLiteral("Schwimmer"));
    EXPECT_EQ(DornelSymbolOfCaption(QStringLiteral("[Kein &Symbol]")), QString());
}

TEST(DornelSettings, AnUnwritableFileIsReported)
{
    QTemporaryDir dir;
    // The parent folder does not exist, so the file cannot be created. The result is an error
    // text; an empty one means success.
    EXPECT_FALSE(WriteDornelSettings(dir.filePath(QStringLiteral("missing/folder")), QStringLiteral("0010"), 2003, {})
                     .isEmpty());
}
