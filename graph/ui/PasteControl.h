#pragma once

// A pending paste of the value clipboard in a graph window's editor: the clipboard's sampled
// preview follows the active ruler, scaled by the factor and the offset typed in the editor,
// until apply pastes it there or cancel drops it.

#include "graph/editor/ValueClipboard.h"

class QPainter;
class QString;
class TGraphForm;
class TTmpSensorData;

class TPasteControl {
public:
    explicit TPasteControl(TGraphForm& form) : form(form) {}

    bool Active() const { return active; }
    // Samples the clipboard; false when it holds nothing.
    bool Start();
    void End();
    // Takes a new factor and offset when both texts read as numbers (a lone "-" is not yet one).
    bool SetScaling(const QString& factorText, const QString& offsetText);
    // The preview from the active ruler's time on, in the edit buffer's shown units.
    void Paint(QPainter& painter, TTmpSensorData& buffer) const;
    // Pastes at x into buffer up to editEnd when the clipboard still holds what this paste
    // started from, and ends the paste. True when the buffer changed.
    bool Apply(TTmpSensorData& buffer, double x, double editEnd, std::int32_t intervalTenths);

private:
    TGraphForm& form;
    bool active = false;
    const TTmpSensorData* source = nullptr;
    float factor = 1;
    float offset = 0;
    TPasteSamples samples;
};
