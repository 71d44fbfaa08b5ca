#pragma once

// The events a graph window raises in the script programs left attached to it by a plug-in run.
// The script environment implements this for each such program; a program that declares no
// procedure of an event's name ignores it.

class IGraphScriptEvents {
public:
    virtual ~IGraphScriptEvents() = default;
    virtual void OnRulerMoved(double time) = 0;
    virtual void OnRangeChanged(double yMin, double yMax, double start, double end) = 0;
    virtual void OnGraphTypeChanged(int graphType) = 0;
    virtual void OnValueTypeChanged(int valueType, int sourceType) = 0;
    // The last event; the window forgets the program afterwards.
    virtual void OnGraphWindowClosed() = 0;
};
