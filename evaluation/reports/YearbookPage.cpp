/*
 * Draws a held page in a chain from painter to content: layout and scroll give a mapping, the
 * mapping starts the page and builds the target, and a writer on that target goes to the drawing
 * routines chosen by layout. The screen flag reaches only the target, so the choice of routines
 * does not depend on the output.
 */
#include "evaluation/reports/YearbookPage.h"

#include "evaluation/reports/LongTermReport.h"
#include "evaluation/reports/YearbookSheet.h"

#include <QPainter>

void DrawYearbookPage(TPageWriter& page, TYearbookPageContent& content)
{
    page.Bold = false;
    if (content.Layout == ylYearbook) {
        DrawYearbookSheetFrame(page);
        if (content.Yearbook)
            DrawYearbookSheetData(page, {*content.Yearbook, content.Station, content.Sensor, content.AreaName,
                                         content.Decimals, content.Separator});
    } else if (content.Layout == ylLongTerm) {
        DrawLongTermReportFrame(page, content.Texts, content.Boxes);
        if (content.YearStat && content.LongTerm)
            DrawLongTermReportData(page, {*content.YearStat, *content.LongTerm, content.Year, content.FirstYear,
                                          content.Decimals, content.Separator, content.YMin, content.YMax});
    } else if (content.Layout == ylCustomer && content.YearStat && content.LongTerm) {
        // The customer page needs both statistics even for its frame; without them this layout
        // draws nothing, while the other two still show an empty frame.
        const TCustomerPage customer{*content.YearStat,      *content.LongTerm, content.Station,
                                     content.Sensor,         content.Year,      content.FirstYear,
                                     content.CustomerSettings(), content.SymbolPicture, content.Head};
        DrawCustomerPageFrame(page, customer);
        DrawCustomerPageData(page, customer);
    }
}

void TYearbookPageContent::TakeCustomerSettings(const TDornelSettings& settings, const QString& programDir)
{
    YMin = settings.YMin;
    YMax = settings.YMax;
    YMin2 = settings.YMin2;
    YMax2 = settings.YMax2;
    Note = settings.Note;
    SetSymbol(settings.Symbol, programDir);
}

void TYearbookPageContent::SetSymbol(const QString& symbol, const QString& programDir)
{
    // The name is kept even when no picture is found, so CustomerSettings() still hands it back.
    // An empty path or an unreadable file gives a null picture.
    Symbol = symbol;
    const QString path = DornelSymbolPicturePath(programDir, symbol);
    SymbolPicture = path.isEmpty() ? QImage() : QImage(path);
}

void RenderYearbookPage(QPainter& painter, QSize viewport, bool screen, TYearbookPageContent& content)
{
    const TPageMapping mapping = content.Mapping(viewport);
    StartPage(painter, mapping);
    TPainterPageTarget target(painter, mapping, screen);
    TPageWriter writer(target);
    DrawYearbookPage(writer, content);
}

QImage YearbookPagePicture(TYearbookPageContent& content)
{
    // QImage leaves its pixels uninitialised here, so the parts no routine paints depend on the
    // fill at the start of RenderYearbookPage.
    QImage picture(YearbookPictureSize, QImage::Format_RGB32);
    QPainter painter(&picture);
    RenderYearbookPage(painter, YearbookPictureSize, false, content);
    return picture;
}
