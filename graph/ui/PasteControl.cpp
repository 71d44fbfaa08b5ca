/*
 * Runs a paste from Start through scaling and painting to Apply or End. The samples are taken once
 * at Start and serve the preview only; Apply pastes from the clipboard itself.
 */
#include "graph/ui/PasteControl.h"

#include "core/base/TextHelpers.h"
#include "core/series/TmpSensorData.h"
#include "graph/ui/GraphForm.h"

#include <QPainter>

bool TPasteControl::Start()
{
    TValueClipboard& clipboard = ValueClipboard();
    if (!clipboard.Valid)
        return false;
    samples = SampleClipboard(clipboard);
    source = clipboard.Series.get();
    factor = 1;
    offset = 0;
    active = true;
    form.UpdateOverlays();
    return true;
}

void TPasteControl::End()
{
    active = false;
    source = nullptr;
    form.UpdateOverlays();
}

bool TPasteControl::SetScaling(const QString& factorText, const QString& offsetText)
{
    const QString a = factorText.trimmed();
    const QString b = offsetText.trimmed();
    if (a.isEmpty() || b.isEmpty() || a == QLatin1String("-") || b == QLatin1String("-"))
        return false;
    // Both texts are read into locals first, so "2" with an unreadable offset leaves the old
    // factor in force.
    float newFactor = 0, newOffset = 0;
    if (!TryStrToSingleLocal(a, newFactor) || !TryStrToSingleLocal(b, newOffset))
        return false;
    factor = newFactor;
    offset = newOffset;
    form.UpdateOverlays();
    return true;
}

void TPasteControl::Paint(QPainter& painter, TTmpSensorData& buffer) const
{
    if (!active)
        return;
    const TGraphView& view = form.View();
    const double t0 = form.RulerTime(form.ActiveRuler());
    QPolygon line;
    for (size_t i = 0; i < samples.Values.size(); ++i) {
        const double t = t0 + samples.Offsets[i];
        // Factor and offset act on the transformed value: 10 shown, factor 2 and offset 1 give 21.
        const double shown = buffer.TransformValue(samples.Values[i], t) * factor + offset;
        line << form.Mapping().ToDevice({view.TimeToX(t), view.ValueToY(shown)});
    }
    painter.save();
    // The rectangle may run backwards, hence normalized(); the extra pixel keeps points on the
    // right and bottom edges visible.
    painter.setClipRect(form.PlotRect().normalized().adjusted(0, 0, 1, 1));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawPolyline(line);
    painter.restore();
}

bool TPasteControl::Apply(TTmpSensorData& buffer, double x, double editEnd, std::int32_t intervalTenths)
{
    TValueClipboard& clipboard = ValueClipboard();
    // The source pointer is only compared, not followed. If the clipboard was refilled with
    // another series meanwhile, nothing is pasted, but the preview still ends.
    const bool pasted = clipboard.Valid && clipboard.Series.get() == source;
    if (pasted)
        PasteClipboard(clipboard, buffer, x, editEnd, factor, offset, intervalTenths);
    End();
    return pasted;
}
