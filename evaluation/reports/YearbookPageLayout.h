#pragma once

// What the three yearbook page layouts share besides their drawing: the page sizes and the
// window of logical units shown (moved by the scroll keys), the sixteen editable page texts of
// the year and long-term report with their texts file and setting, the hit tests of a click on
// the page, and the input of a graph limit.

#include <QPoint>
#include <QRect>
#include <QString>
#include <array>

enum TYearbookLayout { ylYearbook = 0, ylLongTerm = 10, ylCustomer = 11 };

// Horizontal and vertical position of the page inside its margins, in per cent (0..100).
struct TPageScroll {
    int X = 50;
    int Y = 50;
};

QSize YearbookPageSize(int layout);
TPageScroll InitialPageScroll(int layout);
// The window (origin and extent) of the layout at the scroll position; layout 0 is fixed.
QRect YearbookPageWindow(int layout, const TPageScroll& scroll);
// Left, Right, Up, Down move by 10 within 0..100, Escape centres; false for any other key.
bool ApplyPageScrollKey(int key, TPageScroll& scroll);

// ---- Editable page texts (slot 0: the workspace folder)

constexpr int PageTextSlotCount = 16;
using TPageTexts = std::array<QString, PageTextSlotCount + 1>;
using TPageTextBoxes = std::array<QRect, PageTextSlotCount + 1>;

// The file's tag of a slot 1..16 ("LEFTHEADER1", "LOWERPAGENR", ...).
QString PageTextTag(int slot);
// Slots 1..13 get their defaults; 14..16 keep their text.
void SetDefaultPageTexts(TPageTexts& texts);
// Every slot 1..16 gets the text between the first opening and the first closing tag of its
// name; an absent tag (or a closing tag first) gives an empty text.
void ReadPageTexts(const QString& fileText, TPageTexts& texts);
// The 16 lines of a texts file.
QString WritePageTexts(const TPageTexts& texts);
// Reads a texts file into the slots; false (slots unchanged) when it cannot be read.
bool LoadPageTextsFile(const QString& fileName, TPageTexts& texts);
// Writes a texts file; "" or the reason it could not be written.
QString SavePageTextsFile(const QString& fileName, const TPageTexts& texts);

// The texts file last loaded or saved (setting YearbookTexts), trimmed; "" when none.
QString YearbookTextsFileName();
void StoreYearbookTextsFileName(const QString& fileName);

// The highest slot 1..count whose box holds the point (bounds included); 0 for none.
int FindTextSlot(const TPageTextBoxes& boxes, int count, QPoint logical);

// ---- Graph limits edited by a click on the ends of a value axis

enum class TPageLimit { None, YMin, YMax, YMin2, YMax2 };
TPageLimit PageLimitAt(int layout, QPoint logical);
// The answer of a limit input: the number after the decimal separator is normalised; 0 when it
// is no number or one beyond a single's range.
float ReadPageLimitInput(const QString& text);

// "Name.png" for a name without extension; a name with one stays.
QString PngFileName(const QString& fileName);
