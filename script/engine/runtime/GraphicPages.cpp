/*
 * Runs a statement list that draws pages, passing over the blocks that the preview does not show.
 */
#include "script/engine/runtime/GraphicPages.h"

#include "script/engine/runtime/ProgramRun.h"

TFlow TGraphicBlockNode::Exec(TProgramRun& run)
{
    TGraphicPages* pages = run.GraphicPages;
    // Read once: a statement that turns preview on does not start the counting within this pass.
    const bool previewAtStart = pages != nullptr && pages->PreviewMode;
    for (size_t i = 0; i < Statements.size(); ++i) {
        if (previewAtStart && Statements[i].IsBeginGraphic) {
            ++pages->BlockCounter;
            if (pages->PreviewMode && pages->BlockCounter != pages->PageToShow) {
                while (i < Statements.size() && !Statements[i].IsEndGraphic) {
                    ++i;
                }
                // The loop's ++i steps past the EndGraphic statement itself.
                continue;
            }
        }
        const TFlow flow = Statements[i].Node->Exec(run);
        if (flow != TFlow::Normal) {
            return flow;
        }
    }
    return TFlow::Normal;
}
