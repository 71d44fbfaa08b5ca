/*
 * Carries a log file from the sonde into the station database. TransferLogFile first makes sure
 * that the station exists, then downloads on the session's worker and imports the lines in the
 * completion callback, passing the outcome to finished. SondeTransferQuestions supplies the
 * dialogs for the station step.
 */
#include "sonde/ui/SondeTransfers.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "intake/import/MultiColumnLayout.h"
#include "shell/ShellState.h"
#include "sonde/download/LogFileDownload.h"
#include "sonde/window/LogFileTransfer.h"

#include <memory>

TTransferQuestions SondeTransferQuestions(TSondeWindowState& state, int prompt)
{
    // Without an input box, or when the user cancels, the question returns false and leaves answer
    // untouched.
    return {AskQuestion, [&state, prompt](QString& answer) {
                const std::optional<QString> typed =
                    state.AskText ? state.AskText(QStringLiteral("VANTOR3"), LangText(prompt), QString()) : std::nullopt;
                if (typed)
                    answer = MakeIdentifierText(*typed, StationNumberLength);
                return typed.has_value();
            }};
}

void TransferLogFile(TSondeWindowState& state, int n, std::function<void(const std::optional<QStringList>& protocol)> finished)
{
    // This local copy, and not state.Inputs.Station, is what the import uses later.
    QString station = state.Inputs.Station;
    try {
        if (!StationInWorkspace(state.Inputs.Workspace, station) &&
            !EnsureMonitoringStation(state.Inputs.Workspace, station, SondeTransferQuestions(state))) {
            finished(std::nullopt);
            return;
        }
    } catch (const std::exception& error) {
        ShowMessage(QString::fromUtf8(error.what()));
        finished(std::nullopt);
        return;
    }
    // Set for the time of the session run and cleared first in the callback, before a message or
    // finished can run.
    state.DownloadRunning = true;
    // Shared pointers, because both lambdas run after this function has returned. The worker fills
    // the log, and the callback reads it afterwards.
    auto log = std::make_shared<TLogDownload>();
    auto abort = std::make_shared<std::atomic<bool>>(false);
    state.Session->Run(
        [n, log, abort](TQuorvaneSonde& sonde) { *log = DownloadLogFile(sonde, n, LogStyleSpreadsheet, 0, *abort, {}); },
        [&state, station, log, finished] {
            state.DownloadRunning = false;
            // An incomplete log is not imported, not even in part.
            if (!log->Complete) {
                ShowMessage(LangText(9151));
                finished(std::nullopt);
                return;
            }
            std::optional<QStringList> protocol;
            try {
                protocol = ImportDownloadedLog(state.Inputs.Workspace, station, log->Lines, SondeParameterKeys(SondeParamKeyList),
                                               SondeParameterList(SondeParamList))
                               .Protocol;
            } catch (const std::exception& error) {
                // The protocol stays empty after an error, and finished still runs with it below.
                ShowMessage(QString::fromUtf8(error.what()));
            }
            finished(protocol);
        });
}
