/*
 * Puts up to two questions in turn and returns the resulting step; it saves and discards nothing
 * itself.
 */
#include "graph/window/GraphClosing.h"

#include "core/base/LangTexts.h"

#include <QString>

TGraphCloseStep GraphCloseStep(const TGraphCloseInput& in, const std::function<TSaveAnswer(const QString&)>& askSave,
                               const std::function<bool(const QString&)>& askDiscardEdits)
{
    TGraphCloseStep step = TGraphCloseStep::Close;
    if (in.SensorCount > 1 && in.Named && !in.Saved) {
        switch (askSave(LangText(491) + QLatin1Char('\n') + LangText(492))) {
        case TSaveAnswer::Yes:
            step = TGraphCloseStep::SaveAndClose;
            break;
        case TSaveAnswer::No:
            break;
        case TSaveAnswer::Cancel:
            return TGraphCloseStep::KeepOpen;
        }
    }
    // Asked even after a Yes to saving: a refusal here replaces SaveAndClose with KeepOpen, so
    // that save is not requested either.
    if (in.EditModified && !askDiscardEdits(LangText(165)))
        return TGraphCloseStep::KeepOpen;
    return step;
}
