#pragma once

// The settings window of the export into the central database: connection, value table, and
// the station and sensor master-data tables, with the commands that create the tables and the
// insert procedure and copy the master data of workspace 1. Its texts are German only.

#include "core/ui/ProgramEnd.h"
#include "export/oracle/OracleConfiguration.h"
#include "intake/ui/WindowWorker.h"

#include <QDialog>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TOracleExport;
class TOracleExportService;
class TTreeNode;

class TORACLEExportForm : public QDialog, public IWindowCloseQuery {
public:
    TORACLEExportForm(QWidget* owner, TOracleExportService& service);

    // The settings into the controls, and back (controls the window does not show keep the
    // values of base).
    void ShowSettings(const TOracleConfiguration& settings);
    TOracleConfiguration TakeSettings() const;

    // Enables the value-table fields for the table mode and the combined-number switch.
    void UpdateValueFields();

    void OkClick();
    void CreateValueTableClick();
    void CreateInsertProcedureClick();
    void CreateStationTableClick();
    void CreateSensorTableClick();
    void ExportStationsClick();
    void ExportSensorsClick();

private:
    struct TTextField;
    // A labelled edit for a text setting in the next row of grid.
    QLabel* AddTextField(class QGridLayout* grid, const TTextField& field);
    QWidget* BuildValuePage();
    QWidget* BuildMasterPage(const std::vector<TTextField>& fields, const char* prefix,
                             void (TORACLEExportForm::*create)(), void (TORACLEExportForm::*exportAll)());
protected:
    // Not while a command waits for the database.
    void closeEvent(QCloseEvent* event) override;
    bool MayCloseWindow() override;

private:
    // Runs a command on the window's settings (not saved) and reports its outcome.
    void RunCreateCommand(const std::function<QString(TOracleExport&)>& command, const QString& success);
    // Copies the master data of workspace 1's all-stations region with the settings in force.
    void RunMasterExport(const std::function<QString(TOracleExport&, const TTreeNode*)>& command);
    // The database work of a command in a worker, the window disabled meanwhile; report gets the
    // error text (empty on success) in the window's thread.
    void RunInWorker(std::function<QString()> command, std::function<void(const QString&)> report);

    TOracleExportService& service;
    TOracleConfiguration base;
    QCheckBox* enabledBox;
    QLineEdit* databaseEdit;
    QLineEdit* userEdit;
    QLineEdit* passwordEdit;
    QSpinBox* daysEdit;
    QComboBox* structureList;
    QCheckBox* combineBox;
    QLabel* stationLabel;
    QLabel* sensorLabel;
    std::vector<std::pair<QString TOracleConfiguration::*, QLineEdit*>> textEdits;
    TWindowWorker commands; // last: waits for a running command before the rest goes
};

// Opens the window from the main menu and reloads the settings afterwards.
void RegisterOracleExportForm();
