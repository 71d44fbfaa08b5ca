/*
 * Checks the conversion between an info text and RTF in both directions. One case writes a string
 * with WriteInfoRtf and expects ReadInfoText to return it unchanged; the others give ReadInfoText
 * an RTF with foreign control words, and plain UTF-8 bytes without any RTF header.
 */
#include "shell/info/InfoRtf.h"

#include <gtest/gtest.h>

TEST(InfoRtfTest, WritesAnRtfThatReadsBackAsTheSameText)
{
    const QString text = QString::fromUtf8("Pegel {hoch} \\ 12,5 cm\nÄnderung: 5 € – ok\n\tŁódź ✓ 𝄞\n\nEnde");
    const QByteArray rtf = WriteInfoRtf(text);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    EXPECT_TRUE(rtf.contains("\\'c4nderung"));  // Windows-1252 letters as \'xx
    EXPECT_TRUE(rtf.contains("\\'80"));         // the euro sign in Windows-1252
    EXPECT_TRUE(rtf.contains("\\u321?"));       // Ł is not in Windows-1252
    // Non-ASCII text may travel as escapes only, so a raw byte from 0x80 up is an error.
    for (char c : rtf)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    EXPECT_EQ(ReadInfoText(rtf), text);
    EXPECT_EQ(ReadInfoText(WriteInfoRtf(QString())), QString());
}

TEST(InfoRtfTest, ReadsTheTextOfAnRtfFromAnotherWriter)
{
    const QByteArray rtf = R"({\rtf1\ansi\ansicpg1252\deff0\nouicompat\deflang1031{\fonttbl{\f0\fnil\fcharset0 Calibri;}{\f1\fswiss Arial;}}
{\colortbl ;\red255\green0\blue0;}
{\*\generator Riched20 10.0.19041}\viewkind4\uc1
\pard\sa200\sl276\slmult1\cf1\b\f0\fs22\lang7 Hochwasser\b0\cf0  am Pegel\par
Stra\'dfe \ul gesperrt\ulnone , Stufe\~2\line zweite Zeile\par
{\pict\wmetafile8\picw10\pich10 0100090000}
\uc2 Gr\u252\'fc\'fcn\u8364\'80\'80 \uc1\u8730?\par
}
)";
    EXPECT_EQ(ReadInfoText(rtf), QString::fromUtf8("Hochwasser am Pegel\nStraße gesperrt, Stufe\u00a02\nzweite Zeile\nGrün€ √\n"));
}

TEST(InfoRtfTest, ReadsPlainTextWithItsLineEnds)
{
    EXPECT_EQ(ReadInfoText(QString::fromUtf8("erste Zeile\r\nzweite Zeile äö").toUtf8()),
              QString::fromUtf8("erste Zeile\nzweite Zeile äö"));
}
