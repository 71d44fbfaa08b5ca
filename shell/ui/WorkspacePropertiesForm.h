#pragma once

#include <QDialog>

class TWS;

// The workspace properties window: number, name, folder and the users of its presence log.
class TWorkspacePropertiesForm : public QDialog {
    Q_OBJECT
public:
    TWorkspacePropertiesForm(const TWS& workspace, QWidget* parent = nullptr);
};
