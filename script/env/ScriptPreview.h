#pragma once

// The pages a script draws with BeginGraphic ("PREVIEW", "PRINT" or empty): where they go (the
// preview window, the printer) and what the preview window offers the drawing functions. The
// window itself is the user interface's (TScriptPreviewForm); it exists only for runs in the
// user-interface thread.

#include "core/base/ServiceRegistry.h"
#include "graph/window/PluginMenus.h"
#include "script/engine/base/Variant.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class TProgramRun;
class TScriptContext;

// Where the pages of a context go.
struct TScriptPageOutput {
    // "PREVIEW" and "PRINT" pages are drawn into the preview window.
    bool PreviewEnabled = false;
    // Pages go to the printer, one print job per page.
    bool PrintDirect = false;
    // Ending a page does not show it (the preview draws itself again).
    bool SuppressRepaint = false;
    // A page on the preview or the printer is open.
    bool PageOpen = false;
    // The preview opened in a run that drew all its pages; it runs the program again to count
    // them and show the first.
    bool RecountPages = false;
    // The graph window a plug-in runs for: pages without preview or printer are drawn over its
    // graph.
    TGraphPluginSurface GraphSurface;
};

class IScriptPreview {
public:
    virtual ~IScriptPreview() = default;
    // The picture a page is drawn on; it stays until the window changes its size or closes.
    virtual QImage& PagePicture() = 0;
    // Shows the picture as drawn.
    virtual void ShowPage() = 0;
    // The page count of the run that just ended.
    virtual void SetPageCount(int count) = 0;
    // Closes the window for the context, which ends its program itself.
    virtual void ClosePreview() = 0;
    // SetProperty of a component the window owns (name in any case, the last match); a property
    // it does not have, or a value of another type, does nothing.
    virtual void SetPreviewProperty(const QString& component, const QString& property, const TVariant& value) = 0;
};

// Creates the preview window; registered by the user interface. Called in the user-interface
// thread.
class IScriptPreviewService {
public:
    virtual ~IScriptPreviewService() = default;
    // A shown preview of the program's pages, its picture size when given.
    virtual IScriptPreview* CreatePreview(const std::shared_ptr<TScriptContext>& context, TProgramRun& program,
                                          const std::optional<QSize>& size) = 0;
};
using ScriptPreviewService = TService<IScriptPreviewService>;

// Ends an open page: its print job ends, the preview shows it unless SuppressRepaint is set, or
// the graph window shows the drawing over its graph. False when no page was open.
bool EndScriptPage(TScriptContext& context);

// The caption of the preview at a page of a count of pages (at least 1).
QString PreviewCaption(int page, int pageCount);

// The pages a print of the preview takes: all, the one shown, or From to To.
struct TPrintRange {
    enum TKind { All, Current, Pages } Kind = All;
    int From = 1;
    int To = 1;
};

// Prints the preview's pages: with the output switched to the printer, run (the program's run)
// is called once for all pages, once for the page shown, or once per page of the range, each in
// one-page mode; afterwards the preview shows shownPage again with the page mode and count as
// they were.
void PrintScriptPages(TScriptContext& context, const TPrintRange& range, int shownPage,
                      const std::function<void()>& run);
