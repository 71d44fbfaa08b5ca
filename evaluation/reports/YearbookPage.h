#pragma once

// One yearbook page as the window holds it: the layout, its data, the editable texts and graph
// limits, drawn through one routine per layout onto the screen image, a printer page or a
// 2100 x 2960 PNG picture, all with the same anisotropic mapping.

#include "core/stations/StationRecords.h"
#include "evaluation/reports/CustomerPage.h"
#include "evaluation/reports/PageWriter.h"
#include "evaluation/reports/YearbookData.h"
#include "evaluation/reports/YearbookPageLayout.h"
#include "evaluation/statistics/LongTermStatistic.h"
#include "evaluation/statistics/YearStatistic.h"

#include <QSize>
#include <memory>
#include <optional>

class QPainter;

struct TYearbookPageContent {
    int Layout = ylYearbook;
    TPageScroll Scroll;
    TMsParameter Station;
    TSsParameter Sensor;
    QString AreaName;
    int Decimals = 0;
    QChar Separator = QLatin1Char('.');
    int Year = 0;
    int FirstYear = 0;
    std::optional<TYearbookPage> Yearbook; // layout 0
    std::unique_ptr<TYearStatistic> YearStat;      // layouts 10 and 11
    std::unique_ptr<TLongTermStatistic> LongTerm;  // layouts 10 and 11

    TPageTexts Texts;
    TPageTextBoxes Boxes{};
    int TextSlotCount = 0;
    float YMin = 0;
    float YMax = 0;
    float YMin2 = 0;
    float YMax2 = 0;
    // Layout 11: the page note, the device symbol with its picture, the head texts.
    QString Note;
    QString Symbol;
    QImage SymbolPicture;
    TCustomerHeadTexts Head;

    // Takes the settings of DornelJBS.ini and loads the symbol's picture from the program folder.
    void TakeCustomerSettings(const TDornelSettings& settings, const QString& programDir);
    void SetSymbol(const QString& symbol, const QString& programDir);
    TDornelSettings CustomerSettings() const { return {YMin, YMax, YMin2, YMax2, Note, Symbol}; }

    TPageMapping Mapping(QSize viewport) const { return {YearbookPageWindow(Layout, Scroll), viewport}; }
};

constexpr QSize YearbookPictureSize(2100, 2960);

// The frame and the values of the page's layout.
void DrawYearbookPage(TPageWriter& page, TYearbookPageContent& content);
// Fills the output white, maps the page onto it and draws it.
void RenderYearbookPage(QPainter& painter, QSize viewport, bool screen, TYearbookPageContent& content);
// The page as a 2100 x 2960 picture (no grey boxes).
QImage YearbookPagePicture(TYearbookPageContent& content);
