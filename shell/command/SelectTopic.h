#pragma once

// The desktop command conversation: other programs on this computer send macro lines to select a
// station, open its first sensor's graph, start an automatic-reading job, ask whether the program
// is alive or import files. Only the first line counts. Prefixes and tag names are found in any
// case; arguments (station numbers, job names, file paths) keep theirs, and a file path that does
// not exist as given is looked up without regard to case.

#include <QString>
#include <QStringList>
#include <functional>

class TTreeNode;

class TSelectTopic {
public:
    // What the macros do in the main window; empty hooks are skipped.
    std::function<TTreeNode*(int workspace, const QString& station)> FindStation;
    std::function<void(TTreeNode* node)> Select;  // none: nothing selected
    std::function<void(TTreeNode* sensorNode)> Evaluate;

    void ExecuteMacro(const QStringList& lines);
    QString ServerItem() const { return serverItem; }

private:
    void SelectStation(const QString& number, bool evaluate);
    void ImportBlocks(QString line);

    QString serverItem;
};

// The path as given when it exists, else with every part matched without regard to case; as
// given when no match is found.
QString FindPathIgnoringCase(const QString& path);
