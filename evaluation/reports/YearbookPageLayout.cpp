/*
 * Computes the geometry of the page layouts, moves the text slots to and from a tagged file, and
 * resolves clicks to a text slot or a graph limit. Size, initial scroll and window come from one
 * constant table looked up by layout number. A loaded file is decoded first and then split by tag,
 * and the slot number is what joins tag, text and box. The hit tests take points in the logical
 * units of the page, not in pixels.
 */
#include "evaluation/reports/YearbookPageLayout.h"

#include "core/base/FileWrites.h"
#include "core/base/TextHelpers.h"
#include "platform/settings/Registry.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <Qt>
#include <cmath>

namespace {

struct TLayoutGeometry {
    int Layout;
    QSize Page;
    QSize Margin;      // added to the page for the window extent
    QSize ScrollRange; // the origin moves by scroll / 100 of these; 0 for a fixed origin
    QPoint FixedOrigin;
    TPageScroll Scroll;
};

// The window extent is Page plus Margin, for the long-term report 16400 + 2600 = 19000 by 26500 +
// 2000 = 28500. A null ScrollRange selects FixedOrigin; the two entries with a range never use
// theirs.
constexpr TLayoutGeometry Geometries[] = {
    {ylYearbook, {17500, 28000}, {2600, 1000}, {0, 0}, {-1300, -400}, {50, 50}},
    {ylLongTerm, {16400, 26500}, {2600, 2000}, {2600, 2500}, {0, 0}, {50, 50}},
    {ylCustomer, {15300, 22500}, {3000, 4350}, {3000, 5000}, {0, 0}, {40, 20}},
};

const TLayoutGeometry& GeometryOf(int layout)
{
    for (const TLayoutGeometry& g : Geometries)
        if (g.Layout == layout)
            return g;
    // An unknown layout number falls back to the yearbook entry, so callers get usable numbers and
    // need no error path.
    return Geometries[0];
}

const QString GeneralKey = QStringLiteral("Software\\Zuv-Caldrix\\Vantor3\\General");
const QString TextsValue = QStringLiteral("YearbookTexts");

} // namespace

QSize YearbookPageSize(int layout)
{
    return GeometryOf(layout).Page;
}

TPageScroll InitialPageScroll(int layout)
{
    return GeometryOf(layout).Scroll;
}

QRect YearbookPageWindow(int layout, const TPageScroll& scroll)
{
    const TLayoutGeometry& g = GeometryOf(layout);
    QPoint origin = g.FixedOrigin;
    // The origin is negative because a window that starts left of and above zero shows the page
    // further right and down. The long-term report at 50/50 starts at -1300, -1250, the customer
    // page at 40/20 at -1200, -1000.
    if (!g.ScrollRange.isNull())
        origin = {-int(std::lround(scroll.X / 100.0 * g.ScrollRange.width())),
                  -int(std::lround(scroll.Y / 100.0 * g.ScrollRange.height()))};
    return {origin, g.Page + g.Margin};
}

bool ApplyPageScrollKey(int key, TPageScroll& scroll)
{
    // At the end of the range the key still counts as handled: 95 plus 10 stays at 100 and the
    // result is true.
    auto move = [](int& value, int by) { value = std::clamp(value + by, 0, 100); };
    switch (key) {
    case Qt::Key_Left:
        move(scroll.X, -10);
        return true;
    case Qt::Key_Right:
        move(scroll.X, 10);
        return true;
    case Qt::Key_Up:
        move(scroll.Y, -10);
        return true;
    case Qt::Key_Down:
        move(scroll.Y, 10);
        return true;
    case Qt::Key_Escape:
        // Escape goes to 50/50 whatever the layout, not to InitialPageScroll, which is 40/20 for
        // the customer page.
        scroll = {50, 50};
        return true;
    default:
        return false;
    }
}

QString PageTextTag(int slot)
{
    static const char* const tags[] = {"",          "LEFTHEADER1",   "CENTERHEADER1",  "RIGHTHEADER1",
                                       "LEFTHEADER2",  "CENTERHEADER2", "RIGHTHEADER2",   "LEFTHEADER3",
                                       "CENTERHEADER3", "RIGHTHEADER3", "LOWERLEFTNOTE",  "LOWERRIGHTNOTE",
                                       "LOWERPAGENR",   "UNIT1",         "UPPERLEFTNOTE", "UPPERRIGHTNOTE",
                                       "UPPERPAGENR"};
    // Entry 0 is a placeholder that keeps slot numbers equal to array indexes. The range test
    // comes first, so a wrong slot gives an empty string and never reads outside the table.
    return slot >= 1 && slot <= PageTextSlotCount ? QString::fromLatin1(tags[slot]) : QString();
}

void SetDefaultPageTexts(TPageTexts& texts)
{
    for (int slot = 1; slot <= 9; ++slot)
        texts[size_t(slot)] = QStringLiteral("Text ") + QString::number(slot);
    texts[10] = QStringLiteral("Notiz1");
    texts[11] = QStringLiteral("Notiz2");
    texts[12] = QStringLiteral("Seite");
    texts[13] = QStringLiteral("xxx");
}

void ReadPageTexts(const QString& fileText, TPageTexts& texts)
{
    for (int slot = 1; slot <= PageTextSlotCount; ++slot) {
        const QString open = QLatin1Char('<') + PageTextTag(slot) + QLatin1Char('>');
        const QString close = QStringLiteral("</") + PageTextTag(slot) + QLatin1Char('>');
        const qsizetype start = fileText.indexOf(open);
        const qsizetype end = fileText.indexOf(close);
        // With an opening tag of 7 characters at position 0 and the closing tag at 8, one
        // character is taken from position 7. The test on end also covers a missing closing tag,
        // whose -1 is below any start.
        texts[size_t(slot)] =
            start >= 0 && end >= start + open.size() ? fileText.mid(start + open.size(), end - start - open.size())
                                                     : QString();
    }
}

QString WritePageTexts(const TPageTexts& texts)
{
    QString text;
    for (int slot = 1; slot <= PageTextSlotCount; ++slot) {
        const QString tag = PageTextTag(slot);
        // Texts go out unchanged; line breaks inside one survive because ReadPageTexts looks for
        // tags, not lines.
        text += QLatin1Char('<') + tag + QLatin1Char('>') + texts[size_t(slot)] + QStringLiteral("</") + tag +
                QStringLiteral(">\r\n");
    }
    return text;
}

bool LoadPageTextsFile(const QString& fileName, TPageTexts& texts)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // Stateless makes a sequence cut off at the end of the file count as an error instead of
    // waiting for more bytes. Any error drops the whole UTF-8 result and decodes the same bytes
    // again as windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QStringDecoder("windows-1252").decode(bytes);
    ReadPageTexts(text, texts);
    return true;
}

QString SavePageTextsFile(const QString& fileName, const TPageTexts& texts)
{
    return ReplaceFileSaying(fileName, WritePageTexts(texts).toUtf8());
}

QString YearbookTextsFileName()
{
    TRegistry registry(TRegRoot::CurrentUser, true);
    if (!registry.OpenKey(GeneralKey, false))
        return {};
    return registry.ReadString(TextsValue).value_or(QString()).trimmed();
}

void StoreYearbookTextsFileName(const QString& fileName)
{
    TRegistry registry(TRegRoot::CurrentUser);
    if (registry.OpenKey(GeneralKey, true))
        registry.WriteString(TextsValue, fileName);
}

int FindTextSlot(const TPageTextBoxes& boxes, int count, QPoint logical)
{
    // Counting down lets the higher slot win where boxes overlap. The cap keeps a larger count
    // inside the array.
    for (int slot = std::min(count, PageTextSlotCount); slot >= 1; --slot) {
        const QRect& box = boxes[size_t(slot)];
        if (!box.isNull() && box.contains(logical))
            return slot;
    }
    return 0;
}

// The bands exclude their bounds: on the long-term report x 1500, y 14400 gives YMax, but y 14250
// gives None. That report has two bands for each of its limits, so both edit the same pair; the
// customer page keeps a second pair of its own.
TPageLimit PageLimitAt(int layout, QPoint p)
{
    const int x = p.x();
    const int y = p.y();
    auto within = [](int v, int low, int high) { return low < v && v < high; };
    if (layout == ylLongTerm && within(x, 1000, 2300)) {
        if (within(y, 21250, 21550) || within(y, 14250, 14550))
            return TPageLimit::YMax;
        if (within(y, 24750, 25050) || within(y, 17250, 17550))
            return TPageLimit::YMin;
    }
    if (layout == ylCustomer && within(x, 1000, 2000)) {
        if (within(y, 20800, 21200))
            return TPageLimit::YMax2;
        if (within(y, 11800, 12300))
            return TPageLimit::YMax;
        if (within(y, 23750, 24100))
            return TPageLimit::YMin2;
        if (within(y, 15700, 16100))
            return TPageLimit::YMin;
    }
    return TPageLimit::None;
}

float ReadPageLimitInput(const QString& text)
{
    float value = 0;
    return TryStrToSingleLocal(text, value) ? value : 0;
}

QString PngFileName(const QString& fileName)
{
    // Any suffix counts as an extension, so "Pegel 1.5" stays as it is and gets no ".png".
    return QFileInfo(fileName).suffix().isEmpty() ? fileName + QStringLiteral(".png") : fileName;
}
