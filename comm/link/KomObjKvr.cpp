// KVR7000 loggers (protocol family 5): the driver's collection run on this connection's port,
// its outputs applied to the workspace, and how it went told as the read's result.

#include "comm/link/KomObj.h"

#include "comm/kvr7000/KvrStationRead.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/ProgramState.h"

#include <atomic>
#include <stdexcept>

// Without an open port the read fails with the same text a silent station gets. Whatever failure
// the collection recorded is then shown as status, so the collecting method only has to set the
// error.
void TKomObj::ReadKvr7000Station()
{
    if (port)
        CollectKvr7000Station();
    else
        Fail(keNoAnswer, LangText1(9045, Params.StationNumber));
    if (ErrorCode > 0)
        SetStatus(ErrorText, 2);
}

// Builds the request from the program options and the station parameters, lets ReadKvrStation do
// the work and turns its outcome into ErrorCode and ErrorText.
void TKomObj::CollectKvr7000Station()
{
    const int workspace = GetWorkspaceOfPath(Params.WorkspaceDir);
    TKvrCollectRequest request;
    request.Own = {CurrentProgramOptions().KVR7000_CodePays, CurrentProgramOptions().KVR7000_AdrCommune,
                   CurrentProgramOptions().KVR7000_AdrRecepteur};
    request.Station = {Params.Kvr7000Setting1, Params.Kvr7000Setting2, Params.Kvr7000Setting3};
    // A lookup result of zero or less falls back to this object's own Workspace.
    request.Workspace = workspace > 0 ? workspace : Workspace;
    request.StationNumber = Params.StationNumber;
    request.Start = Params.DateFrom;
    request.End = Params.DateTo;
    const std::atomic<bool>* cancel = owner ? owner->CancelFlag() : nullptr;
    // The flag is read anew on each call, so a cancel during the run is seen; without an owner the
    // answer is false.
    request.Cancelled = [cancel] { return cancel && cancel->load(); };
    try {
        const TKvrStationRead read = ReadKvrStation(*port, request, Params.WorkspaceDir);
        switch (read.Collection.Outcome) {
        case TKvrRunOutcome::NoStation:
            Fail(keNoAnswer, LangText1(9045, Params.StationNumber));
            break;
        case TKvrRunOutcome::ParametersFailed:
            Fail(keNoAnswer, LangText(9046));
            break;
        case TKvrRunOutcome::NoData:
            Fail(keNoAnswer, LangText(9047));
            break;
        case TKvrRunOutcome::ParametersRead:
            break;
        case TKvrRunOutcome::DataRead:
            // A result starting with a minus sign counts as a failed import and takes precedence
            // over a file error, so one message is given.
            if (read.ImportResult.startsWith(QLatin1Char('-')))
                Fail(keNoAnswer, LangText(9048));
            else if (!read.Collection.FileError.isEmpty())
                Fail(keNoAnswer, LangText1(9049, read.Collection.FileError));
            break;
        }
    } catch (const std::runtime_error& e) {
        // A runtime error becomes an ordinary read failure here instead of leaving the connection
        // object.
        Fail(keNoAnswer, LangText1(9049, QString::fromStdString(e.what())));
    }
}
