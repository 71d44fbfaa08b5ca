#pragma once

// The program's message, timed-message and question sinks on a screen: boxes in the
// user-interface thread.

// A worker thread only posts its message and never waits for the box; posted boxes open one after
// another, so none opens over another one unread. A question waits for its answer; from a worker
// thread it is asked in the user-interface thread. Once the program's closing has begun
// (ClosingMessages), a box posted before opens no more: its message goes where the closing's
// messages go, and a question is answered No.
void InstallProgramMessageBoxes();
