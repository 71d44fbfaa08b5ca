/*
 * Checks the page layout helpers through plain values, without a window or a printer: view
 * rectangles from scroll positions, page texts written to tagged text and read back, hit tests in
 * page coordinates, and parsing of typed limits and file names. Text slots are addressed by number
 * from 1, and the same numbers serve the file tags and the hit test. Tests that touch the disk
 * work in temporary folders.
 */
#include "evaluation/reports/YearbookPageLayout.h"
#include "platform/settings/Registry.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(YearbookPageLayout, WindowsFollowTheScrollKeysWithinTheirClamps)
{
    EXPECT_EQ(YearbookPageWindow(ylYearbook, {0, 100}), QRect(-1300, -400, 20100, 29000)); // fixed
    EXPECT_EQ(YearbookPageWindow(ylLongTerm, {50, 50}), QRect(-1300, -1250, 19000, 28500));
    EXPECT_EQ(YearbookPageWindow(ylCustomer, InitialPageScroll(ylCustomer)), QRect(-1200, -1000, 18300, 26850));
    TPageScroll scroll;
    // Each press moves by 10 and the position stops at 100. At least the last of these presses
    // cannot move any further, yet the key still counts as handled.
    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE(ApplyPageScrollKey(Qt::Key_Right, scroll));
    EXPECT_EQ(scroll.X, 100);
    for (int i = 0; i < 6; ++i)
        ApplyPageScrollKey(Qt::Key_Up, scroll);
    EXPECT_EQ(scroll.Y, 0);
    ApplyPageScrollKey(Qt::Key_Down, scroll);
    ApplyPageScrollKey(Qt::Key_Left, scroll);
    EXPECT_EQ(scroll.X, 90);
    EXPECT_EQ(scroll.Y, 10);
    // Escape puts both axes back to the middle, whatever they were.
    EXPECT_TRUE(ApplyPageScrollKey(Qt::Key_Escape, scroll));
    EXPECT_EQ(scroll.X, 50);
    EXPECT_EQ(scroll.Y, 50);
    EXPECT_FALSE(ApplyPageScrollKey(Qt::Key_A, scroll));
}

TEST(YearbookPageLayout, PageTextsFileRoundTripsAndReadsWhatItFinds)
{
    TPageTexts texts;
    SetDefaultPageTexts(texts);
    // Angle brackets inside a text must survive, since the reader looks for the slot's own tags.
    texts[14] = QStringLiteral("oben <links>");
    texts[16] = QStringLiteral("7");
    const QString file = WritePageTexts(texts);
    EXPECT_TRUE(file.startsWith(QStringLiteral("<LEFTHEADER1>Text 1</LEFTHEADER1>\r\n")));
    EXPECT_TRUE(file.contains(QStringLiteral("<LOWERLEFTNOTE>Notiz1</LOWERLEFTNOTE>\r\n")));
    TPageTexts read;
    ReadPageTexts(file, read);
    EXPECT_EQ(read, texts);

    // The removal works on a copy, because QString::remove changes the string it is called on.
    ReadPageTexts(QString(file).remove(QStringLiteral("<UNIT1>xxx</UNIT1>\r\n")), read);
    EXPECT_EQ(read[13], QString()); // no unit tag: empty, not the default
    // The array still holds the texts of the read before, so this also shows that a missing tag
    // clears its slot.
    ReadPageTexts(QStringLiteral("<UPPERPAGENR>7</UPPERPAGENR>"), read);
    for (int slot = 1; slot <= 15; ++slot)
        EXPECT_EQ(read[size_t(slot)], QString()) << slot;
    EXPECT_EQ(read[16], QStringLiteral("7"));
    ReadPageTexts(QStringLiteral("</UNIT1>x<UNIT1>"), read);
    EXPECT_EQ(read[13], QString()); // the closing tag first

    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("texte.txt"));
    // Saving reports success as an empty string and failure as a message; loading returns a bool.
    EXPECT_EQ(SavePageTextsFile(name, texts), QString());
    TPageTexts loaded;
    EXPECT_TRUE(LoadPageTextsFile(name, loaded));
    EXPECT_EQ(loaded, texts);
    EXPECT_FALSE(SavePageTextsFile(dir.filePath(QStringLiteral("no/such/folder.txt")), texts).isEmpty());
    EXPECT_FALSE(LoadPageTextsFile(dir.filePath(QStringLiteral("missing.txt")), loaded));
}

TEST(YearbookPageLayout, TheTextsFileNameIsKeptInTheSettings)
{
    QTemporaryDir folder;
    SetSettingsFolder(folder.path());
    EXPECT_EQ(YearbookTextsFileName(), QString());
    // The trailing blank is gone when the name is read back.
    StoreYearbookTextsFileName(QStringLiteral("/tmp/texte.txt "));
    EXPECT_EQ(YearbookTextsFileName(), QStringLiteral("/tmp/texte.txt"));
    // Later tests in the same process must not keep using the folder, which is deleted when this
    // test ends.
    SetSettingsFolder({});
}

TEST(YearbookPageLayout, ClicksFindTheHighestSlotOrALimitZone)
{
    TPageTextBoxes boxes{};
    boxes[1] = QRect(QPoint(100, 50), QPoint(600, 530));
    // Overlaps box 1 for x 500 to 600 and y 100 to 400, so (550, 200) lies in both and the higher
    // slot wins.
    boxes[14] = QRect(QPoint(500, 100), QPoint(1000, 400));
    EXPECT_EQ(FindTextSlot(boxes, 16, {600, 530}), 1); // bounds included; 14 does not reach y 530
    EXPECT_EQ(FindTextSlot(boxes, 16, {550, 200}), 14);
    EXPECT_EQ(FindTextSlot(boxes, 0, {550, 200}), 0); // no editable slots
    struct TCase {
        int Layout;
        QPoint Point;
        TPageLimit Limit;
    } cases[] = {
        {ylLongTerm, {1500, 21400}, TPageLimit::YMax}, {ylLongTerm, {1500, 14300}, TPageLimit::YMax},
        {ylLongTerm, {1500, 24900}, TPageLimit::YMin}, {ylLongTerm, {1500, 17300}, TPageLimit::YMin},
        {ylLongTerm, {2300, 17300}, TPageLimit::None}, {ylCustomer, {1500, 21000}, TPageLimit::YMax2},
        {ylCustomer, {1500, 12000}, TPageLimit::YMax}, {ylCustomer, {1500, 23900}, TPageLimit::YMin2},
        {ylCustomer, {1500, 15900}, TPageLimit::YMin}, {ylYearbook, {1500, 14300}, TPageLimit::None},
    };
    // The same height can differ by layout and by x: y 17300 is YMin at x 1500 but None at x 2300.
    for (const TCase& c : cases)
        EXPECT_EQ(PageLimitAt(c.Layout, c.Point), c.Limit) << c.Layout << " " << c.Point.y();
}

TEST(YearbookPageLayout, LimitInputAndPictureNames)
{
    TGermanFormats formats;
    EXPECT_EQ(ReadPageLimitInput(QStringLiteral("12,5")), 12.5);
    EXPECT_EQ(ReadPageLimitInput(QStringLiteral("12.5")), 12.5);
    EXPECT_EQ(ReadPageLimitInput(QStringLiteral("zwölf")), 0);
    // The limits are singles: a number beyond their range counts as no number.
    for (const char* text : {"1e308", "-1e39", "inf", "nan"})
        EXPECT_EQ(ReadPageLimitInput(QString::fromLatin1(text)), 0) << text;
    // Still within single range, and compared as a float because -3e38 is rounded there, while
    // 12.5 is exact.
    EXPECT_EQ(ReadPageLimitInput(QStringLiteral("-3e38")), -3e38f);
    // The suffix is added only to a name that has none.
    EXPECT_EQ(PngFileName(QStringLiteral("/tmp/seite")), QStringLiteral("/tmp/seite.png"));
    EXPECT_EQ(PngFileName(QStringLiteral("/tmp/seite.bild")), QStringLiteral("/tmp/seite.bild"));
}
