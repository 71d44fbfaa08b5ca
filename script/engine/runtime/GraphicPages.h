#pragma once

#include "script/engine/runtime/RunNodes.h"

#include <functional>

// The graphic pages of a run, kept by its script context: a script draws each page between
// BeginGraphic and EndGraphic; in preview mode only the page shown runs, and the run counts the
// pages it met, which becomes the preview's page count.
struct TGraphicPages {
    bool PreviewMode = false;
    int PageToShow = 1;
    int BlockCounter = 0;
    int PageCount = 0;
    // Told the page count at the end of every run (the preview window).
    std::function<void(int pageCount)> PageCountChanged;
};

// A statement list that holds BeginGraphic calls. In preview mode every BeginGraphic counts a
// graphic block; the blocks of other pages are passed over up to and including their EndGraphic
// call (to the end of the list without one).
class TGraphicBlockNode : public TRunNode {
public:
    struct TStatement {
        TRunNodePtr Node;
        bool IsBeginGraphic;
        bool IsEndGraphic;
    };
    TGraphicBlockNode(const TScriptPos& pos, std::vector<TStatement> statements)
        : TRunNode(pos), Statements(std::move(statements))
    {
    }
    TFlow Exec(TProgramRun& run) override;

private:
    std::vector<TStatement> Statements;
};
