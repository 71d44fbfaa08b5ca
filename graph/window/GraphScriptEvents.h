#pragma once

// The events a graph window raises in what is attached to it: the script programs left by a
// plug-in run (a program that declares no procedure of an event's name ignores it) and the
// numeric table beside the window.

class IGraphScriptEvents {
public:
    virtual ~IGraphScriptEvents() = default;
    virtual void OnRulerMoved(double time) = 0;
    virtual void OnRangeChanged(double yMin, double yMax, double start, double end) = 0;
    virtual void OnGraphTypeChanged(int graphType) = 0;
    virtual void OnValueTypeChanged(int valueType, int sourceType) = 0;
    // The last event; the window forgets the program afterwards.
    virtual void OnGraphWindowClosed() = 0;
    // Another curve became active, or the editor was entered or left so that the active curve
    // shows other values. Scripts have no such event; the numeric table reads the curve anew.
    virtual void OnShownCurveChanged() {}
    // The information entries shown were saved or deleted in their editor; scripts have no such
    // event, the numeric table lists them anew.
    virtual void OnInfoEntriesChanged() {}
    // The shown range was set by any road, or the curves were painted with new statistics.
    // Scripts hear only the user's range commands (OnRangeChanged); the numeric table follows all.
    virtual void OnTimeExtentChanged(double /*start*/, double /*end*/) {}
    // The value type or the source of aggregated values changed by any road. Scripts hear only
    // the value type group (OnValueTypeChanged); the numeric table is rebuilt for every change.
    virtual void OnEvaluationKindChanged(int /*valueType*/) {}
};
