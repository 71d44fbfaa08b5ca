#pragma once

#include "core/ui/FormTranslation.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QListWidget;
class QPushButton;

// What opening a configuration from the picker does in the windows of other subsystems. Each
// library registers its part at start-up (TService<...>::Register); an empty slot opens nothing.
class IMultiGraphOpener {
public:
    virtual ~IMultiGraphOpener() = default;
    virtual void OpenMultiGraph(int workspace, const QString& name) = 0;
};
class IAutoExportWindows {
public:
    virtual ~IAutoExportWindows() = default;
    // A new automatic-export window owned by owner, for the workspace, loaded with name and shown.
    virtual void OpenAutoExportConfiguration(QWidget* owner, int workspace, const QString& workspacePath,
                                             const QString& name) = 0;
};
class IScriptConfigWindows {
public:
    virtual ~IScriptConfigWindows() = default;
    // A new script-run configuration window owned by owner, opened from the picker, loaded with
    // the configuration of index and shown.
    virtual void OpenScriptConfiguration(QWidget* owner, int workspace, int index) = 0;
};
// The contour-map window that asks the picker for its list implements this.
class IContourConfigLoader {
public:
    virtual ~IContourConfigLoader() = default;
    virtual void LoadConfiguration(const QString& name) = 0;
};

// The named configuration picker: lists the configurations of one kind of a workspace, opens
// the chosen one and removes configurations with their tables. One instance lives for the whole
// run; it is shown without being modal and stays on top.
class TMultiConfigForm : public QDialog, public TTranslatableForm {
    Q_OBJECT
public:
    explicit TMultiConfigForm(QWidget* parent = nullptr);

    int WorkspaceNumber = 0;
    QString TableName;
    // The contour-map window that asked for the list; set by it before ShowConfigs.
    QPointer<QWidget> ContourForm;

    // Fills the list with the configurations of kind (0-3; another kind keeps the previous table
    // and caption) of the workspace and shows the window.
    void ShowConfigs(int workspace, int kind);
    // Opens the selected configuration (when there is one) and hides the picker.
    void OKButtonClick();
    // Removes the selected configuration with its row and its tables.
    void RemoveButtonClick();
    void ApplyLanguage() override;

private:
    void OpenConfiguration(const QString& name, int index);

    int kind = -1;
    QLabel* label;
    QListWidget* configList;
};

// The one instance, created at start-up (null before).
extern TMultiConfigForm* MultiConfigForm;
