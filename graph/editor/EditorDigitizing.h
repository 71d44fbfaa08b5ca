#pragma once

// The tracing of a paper chart into the editor's buffer. The digitising window (above the graph)
// attaches itself to the editor while it is open; apply then stores its trace into the buffer and
// cancel closes it.

class TSensorData;
class TTmpSensorData;

class IEditorDigitizing {
public:
    virtual ~IEditorDigitizing() = default;
    // The traced range: the buffer's rows after its start up to its end give way to the trace.
    virtual double TracedStart() const = 0;
    virtual double TracedEnd() const = 0;
    // Writes the trace into buffer, flagged 0x8000: mode 0 at the times of stored, 1 every
    // intervalDays, 3 at the traced points.
    virtual void StoreValues(TTmpSensorData& buffer, TSensorData* stored, double intervalDays, int mode) = 0;
    // The window closes and detaches itself.
    virtual void Close() = 0;
};
