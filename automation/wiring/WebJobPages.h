#pragma once

// The job pages of the browser: the timer and event-triggered jobs of the scheduler with their
// next or last run and cycle, a job's protocol, the cycle choice of a polling job with storing
// it, and starting a job now. Jobs are addressed by their id text ("AZA7").

#include <QString>

// A cycle choice such as "10 min" or "12 h" in seconds; 0 when it holds no number.
int CycleTextToSeconds(const QString& text);
// " h" above an hour, " min" from a minute, else " sec".
QString CycleSecondsText(int seconds);

// Fills (true) or empties (false) the web server's IWebJobPages slot with the program's scheduler.
void RegisterWebJobPages(bool on);
