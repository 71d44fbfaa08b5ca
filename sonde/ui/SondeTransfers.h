#pragma once

// What the sonde window's pages store in the station database: the questions a transfer asks,
// and a log file read from the sonde and imported into the window's station.

#include "sonde/window/MonitoringTransfer.h"
#include "sonde/window/SondeWindowState.h"

#include <functional>
#include <optional>

// Yes/No through the question sink, a station number through the window's input box (prompt).
TTransferQuestions SondeTransferQuestions(TSondeWindowState& state, int prompt = 531);

// Reads log file n through the window's session and imports it into the window's station (asked
// for, and created after asking, when the window has none); an error is shown. finished runs in
// the window's thread at the end, also when nothing was transferred, with the import's protocol
// lines (none when there was no import).
void TransferLogFile(TSondeWindowState& state, int n, std::function<void(const std::optional<QStringList>& protocol)> finished);
