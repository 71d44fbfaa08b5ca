#pragma once

// What the program's closing shares with its parts: the one bound within which everything that
// still runs must end, and the wait for it that keeps serving the user-interface thread's events
// (the workers' new values and replies), so that no worker waits on the closing thread.

#include <QDeadlineTimer>
#include <functional>

// Everything that runs when the program closes ends within this time, all parts together.
constexpr int ProgramClosingBoundMs = 10000;

// Runs the calling thread's event loop until ended() holds or the deadline passes; whether it
// holds. The events pending when it is called are served first, whatever ended says; ended is
// asked at least every 20 ms.
bool ServeEventsUntil(const std::function<bool()>& ended, const QDeadlineTimer& deadline);

// Once the program's closing has begun nobody answers a box: the message service sends a message
// to the program log and the alarm list, and logs a question and answers it with No, the answer
// that changes nothing, so that no box, not even one a worker posted before, holds the closing
// past its bound. The program's sinks ask ClosingMessages again when a posted box would open.
void SetClosingMessages(bool on);
bool ClosingMessages();

// Ends the process at once, for work still running once the closing's bound has passed: no
// destructor and no library's cleanup runs under it (a database client library's cleanup would
// pull its state from under a worker still inside it). Every store the work may be writing
// outlives a killed process (day blocks before their index rows, the mirror journal's commits).
[[noreturn]] void LeaveWithWorkRunning(int result);
