/*
 * Ends the pages a script draws and reruns the script to print them. PrintScriptPages switches the
 * context's output to the printer, sets the page mode and page for each run, and then puts the
 * preview's state back; EndScriptPage reads the same output flags to decide where a finished page
 * goes.
 */
#include "script/env/ScriptPreview.h"

#include "script/env/ScriptContext.h"

#include <algorithm>
#include <utility>

bool EndScriptPage(TScriptContext& context)
{
    TScriptPageOutput& output = context.PageOutput;
    // The flag is cleared while it is read, so a second call for the same page returns false and
    // does not show it twice.
    if (!std::exchange(output.PageOpen, false)) {
        return false;
    }
    // A recorded drawing goes to the graph surface, or is dropped when there is none, and skips
    // the device and preview steps below.
    if (std::shared_ptr<const QPicture> drawing = context.Drawing.EndRecording()) {
        if (output.GraphSurface) {
            output.GraphSurface.Show(std::move(drawing));
        }
        return true;
    }
    context.Drawing.EndDevice();
    if (context.Windows.Preview != nullptr && !output.PrintDirect && !output.SuppressRepaint) {
        context.Windows.Preview->ShowPage();
    }
    return true;
}

QString PreviewCaption(int page, int pageCount)
{
    return QStringLiteral("Preview - Page %1 [%2]").arg(page).arg(std::max(pageCount, 1));
}

void PrintScriptPages(TScriptContext& context, const TPrintRange& range, int shownPage,
                      const std::function<void()>& run)
{
    TGraphicPages& pages = context.Pages;
    TScriptPageOutput& output = context.PageOutput;
    // Saved before the runs, which change the mode here and may change the count while drawing.
    const bool onePageMode = pages.PreviewMode;
    const int pageCount = pages.PageCount;
    output.PrintDirect = true;
    output.PreviewEnabled = false;
    const auto runPage = [&](bool onePage, int page) {
        pages.PreviewMode = onePage;
        pages.BlockCounter = 0;
        pages.PageToShow = page;
        run();
    };
    switch (range.Kind) {
    case TPrintRange::All:
        runPage(false, shownPage);
        break;
    case TPrintRange::Current:
        runPage(true, shownPage);
        break;
    case TPrintRange::Pages:
        // Both ends are included: From 2 and To 4 give three runs. A From above To prints nothing.
        for (int page = range.From; page <= range.To; ++page) {
            runPage(true, page);
        }
        break;
    }
    output.PrintDirect = false;
    output.PreviewEnabled = true;
    pages.PageToShow = shownPage;
    pages.PreviewMode = onePageMode;
    pages.PageCount = pageCount;
}
