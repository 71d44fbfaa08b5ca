#pragma once

// The cursor switches an export changes for its run (scaling, reference value, reading the values
// as stored before any edit), put back when the export ends, on every path.

class TSensorData;

class TCursorSwitches {
public:
    explicit TCursorSwitches(TSensorData& data);
    ~TCursorSwitches();
    TCursorSwitches(const TCursorSwitches&) = delete;
    TCursorSwitches& operator=(const TCursorSwitches&) = delete;

    // The scaling and reference switches as the export settings Scaling and RefPoint say: 0 off,
    // 2 on, 1 as the cursor has them.
    void FollowSettings(int scaling, int reference);
    // Both switches off: the values as stored. The values are read again.
    void StoredValues();
    // Reads the values as stored before any edit (or the edited ones); the cursor moves to its
    // first value when that changes the switch.
    void Unedited(bool unedited);

private:
    void Rescan();
    TSensorData& data;
    bool savedTransform;
    bool savedReference;
    bool savedOriginal;
};
