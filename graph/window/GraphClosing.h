#pragma once

// The questions a graph window asks before it closes: a named multigraph whose presentation
// changed since it was saved offers to save it (Yes saves and closes, No closes, anything else
// keeps the window), and edits the editor holds are only dropped when the user says so.

#include <functional>

class QString;

struct TGraphCloseInput {
    int SensorCount = 1;
    bool Named = false; // the multigraph has a configuration name
    bool Saved = true;
    bool EditModified = false;
};

enum class TSaveAnswer { Yes, No, Cancel };
enum class TGraphCloseStep { Close, SaveAndClose, KeepOpen };

TGraphCloseStep GraphCloseStep(const TGraphCloseInput& in, const std::function<TSaveAnswer(const QString&)>& askSave,
                               const std::function<bool(const QString&)>& askDiscardEdits);
