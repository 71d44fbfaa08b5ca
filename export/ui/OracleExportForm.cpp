/*
 * Edits the Oracle export settings and runs the commands that create tables and a stored procedure
 * or export master data. ShowSettings and TakeSettings carry values between a TOracleConfiguration
 * and the widgets, most text fields through a list that pairs a settings member with its edit. OK
 * writes the settings to the program folder. The database commands go through RunInWorker, which
 * disables the dialog until the result arrives and refuses a second command meanwhile. After the
 * dialog ends, the registration at the bottom has the service reload, whichever way it was closed.
 */
#include "export/ui/OracleExportForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageIcons.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/stations/StationTree.h"
#include "core/ui/ScreenFit.h"
#include "export/oracle/OracleExportService.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

// Describes one text field: the widget's object name, its caption and the settings member it
// edits. The member pointer lets one loop load and another store the fields, so a new one needs
// just an entry here and no code of its own in ShowSettings or TakeSettings.
struct TORACLEExportForm::TTextField {
    const char* Name;
    const char* Label;
    QString TOracleConfiguration::*Member;
};

namespace {

// Upper limit of the spin box, which also clamps loaded values: a stored 6000 is shown as 5000,
// and TakeSettings then returns 5000.
constexpr int MaxDays = 5000;
constexpr int TransferInProgressText = 1115;
const QString TableCreated = QStringLiteral("Tabelle erfolgreich angelegt");
const QString ProcedureCreated = QStringLiteral("Stored Procedure erfolgreich angelegt");

QPushButton* AddButton(QWidget* parent, QLayout* layout, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    layout->addWidget(button);
    return button;
}

} // namespace

TORACLEExportForm::TORACLEExportForm(QWidget* owner, TOracleExportService& service)
    : QDialog(owner), service(service), base(service.Export().Settings())
{
    setObjectName("ORACLEExportForm");
    setWindowTitle(QStringLiteral("ORACLE Export"));

    auto* top = new QGridLayout;
    enabledBox = new QCheckBox(QStringLiteral("Aktiviert"), this);
    enabledBox->setObjectName("EnabledCheckBox");
    top->addWidget(enabledBox, 0, 1);
    // These connection fields are not entered in textEdits, so ShowSettings and TakeSettings
    // handle them by name.
    const auto addTop = [&](int row, const QString& label, const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        auto* caption = new QLabel(label, this);
        caption->setObjectName(QString(name) + "Label");
        caption->setBuddy(edit);
        top->addWidget(caption, row, 0);
        top->addWidget(edit, row, 1);
        return edit;
    };
    databaseEdit = addTop(1, QStringLiteral("Datenbankname:"), "DatabaseNameEdit");
    userEdit = addTop(2, QStringLiteral("Benutzername"), "UserNameEdit");
    passwordEdit = addTop(3, QStringLiteral("Passwort:"), "PasswordEdit");
    passwordEdit->setEchoMode(QLineEdit::Password);

    const std::vector<TTextField> stationFields{
        {"StationTableNameEdit", "Tabellenname:", &TOracleConfiguration::MsTableName},
        {"StationNameFieldEdit", "Stationsname:", &TOracleConfiguration::FnmsStationName},
        {"StationIdFieldEdit", "StationsID:", &TOracleConfiguration::FnmsStationId},
        {"StationPhoneFieldEdit", "Rufnummer", &TOracleConfiguration::FnmsStationPhone},
    };
    const std::vector<TTextField> sensorFields{
        {"SensorTableNameEdit", "Tabellenname:", &TOracleConfiguration::SsTableName},
        {"SensorNameFieldEdit", "Sensorname:", &TOracleConfiguration::FnssSensorName},
        {"SensorIdFieldEdit", "SensorID:", &TOracleConfiguration::FnssSensorId},
        {"SensorStationIdFieldEdit", "StationsID:", &TOracleConfiguration::FnssStationId},
    };
    auto* masterPages = new QTabWidget(this);
    masterPages->setObjectName("MasterDataPages");
    masterPages->addTab(BuildMasterPage(stationFields, "Station", &TORACLEExportForm::CreateStationTableClick,
                                        &TORACLEExportForm::ExportStationsClick),
                        QStringLiteral("Messstellen"));
    masterPages->addTab(BuildMasterPage(sensorFields, "Sensor", &TORACLEExportForm::CreateSensorTableClick,
                                        &TORACLEExportForm::ExportSensorsClick),
                        QStringLiteral("Sensoren"));
    auto* pages = new QTabWidget(this);
    pages->setObjectName("Pages");
    pages->addTab(BuildValuePage(), QStringLiteral("Messwerte"));
    pages->addTab(masterPages, QStringLiteral("Stammdaten"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    connect(AddButton(this, buttons, "OKButton", QStringLiteral("OK")), &QPushButton::clicked, this,
            &TORACLEExportForm::OkClick);
    connect(AddButton(this, buttons, "CancelButton", QStringLiteral("Abbrechen")), &QPushButton::clicked,
            this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pages);
    layout->addLayout(buttons);

    // Must come last: it writes to widgets that the page builders create, and UpdateValueFields
    // dereferences the labels from BuildValuePage.
    ShowSettings(base);
}

// Appends a caption and an edit below the rows already in the grid and registers the edit for
// loading and storing. The grid must already be installed on its page, because the new widgets
// take their parent from it. The label is returned for callers that later need to change it.
QLabel* TORACLEExportForm::AddTextField(QGridLayout* grid, const TTextField& field)
{
    // The row count is the next free row: on the value page rows 0 and 1 are taken, so the table
    // name goes to row 2 and the check box after it to row 3.
    const int row = grid->rowCount();
    auto* edit = new QLineEdit(grid->parentWidget());
    edit->setObjectName(field.Name);
    auto* label = new QLabel(QString::fromUtf8(field.Label), grid->parentWidget());
    label->setObjectName(QString(field.Name) + "Label");
    // The buddy link is more than a keyboard aid: UpdateValueFields reaches the edit through its
    // label.
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    textEdits.emplace_back(field.Member, edit);
    return label;
}

QWidget* TORACLEExportForm::BuildValuePage()
{
    auto* page = new QWidget(this);
    page->setObjectName("ValuePage");
    auto* grid = new QGridLayout(page);
    daysEdit = new QSpinBox(page);
    daysEdit->setObjectName("DaysEdit");
    daysEdit->setRange(0, MaxDays);
    auto* daysLabel = new QLabel(QStringLiteral("Anzahl Tage in Datenbank:"), page);
    daysLabel->setObjectName("DaysEditLabel");
    grid->addWidget(daysLabel, 0, 0);
    grid->addWidget(daysEdit, 0, 1);
    structureList = new QComboBox(page);
    structureList->setObjectName("StructureList");
    structureList->addItems({QStringLiteral("Eine Tabelle für alle Messwerte"),
                             QStringLiteral("Eine Tabelle pro Station"),
                             QStringLiteral("Eine Tabelle pro Sensor")});
    structureList->setEnabled(false); // one table serves every station and sensor
    auto* structureLabel = new QLabel(QStringLiteral("Datenbankstruktur:"), page);
    structureLabel->setObjectName("StructureListLabel");
    grid->addWidget(structureLabel, 1, 0);
    grid->addWidget(structureList, 1, 1);
    AddTextField(grid, {"TableNameEdit", "Tabellenname:", &TOracleConfiguration::TableName});
    combineBox = new QCheckBox(QStringLiteral("Stations- und SensorID als ein Feld"), page);
    combineBox->setObjectName("CombineIdCheckBox");
    grid->addWidget(combineBox, grid->rowCount(), 1);
    AddTextField(grid, {"TimestampFieldEdit", "Zeitstempel:", &TOracleConfiguration::FnTimestamp});
    stationLabel = AddTextField(grid, {"StationFieldEdit", "StationID", &TOracleConfiguration::FnStationId});
    sensorLabel = AddTextField(grid, {"SensorFieldEdit", "SensorID:", &TOracleConfiguration::FnSensorId});
    AddTextField(grid, {"ValueFieldEdit", "Messwert:", &TOracleConfiguration::FnValue});
    AddTextField(grid, {"AttributeFieldEdit", "Attribute:", &TOracleConfiguration::FnAttribute});

    auto* buttons = new QHBoxLayout;
    connect(AddButton(page, buttons, "CreateTableButton", QStringLiteral("Tabelle erzeugen")),
            &QPushButton::clicked, this, &TORACLEExportForm::CreateValueTableClick);
    connect(AddButton(page, buttons, "GenerateStoredProcedureButton",
                      QStringLiteral("Stored Procedure anpassen")),
            &QPushButton::clicked, this, &TORACLEExportForm::CreateInsertProcedureClick);
    grid->addLayout(buttons, grid->rowCount(), 0, 1, 2);
    // The row count now points one past the buttons; stretching that empty row keeps the fields
    // together at the top of the page.
    grid->setRowStretch(grid->rowCount(), 1);

    // Connected only after the station and sensor labels exist, since the slot uses them and
    // filling the structure list above already changes its index.
    connect(structureList, &QComboBox::currentIndexChanged, this, &TORACLEExportForm::UpdateValueFields);
    connect(combineBox, &QCheckBox::toggled, this, &TORACLEExportForm::UpdateValueFields);
    return page;
}

// Builds a page for stations or sensors from its field list and two member functions to run on the
// buttons. The prefix forms the object names: "Station" yields StationPage,
// StationCreateTableButton and StationExportAllButton.
QWidget* TORACLEExportForm::BuildMasterPage(const std::vector<TTextField>& fields, const char* prefix,
                                            void (TORACLEExportForm::*create)(),
                                            void (TORACLEExportForm::*exportAll)())
{
    auto* page = new QWidget(this);
    page->setObjectName(QString(prefix) + "Page");
    auto* grid = new QGridLayout(page);
    for (const TTextField& field : fields)
        AddTextField(grid, field);
    auto* buttons = new QHBoxLayout;
    // The names are kept in locals because AddButton receives a bare pointer into them, which must
    // stay valid during the call.
    const QByteArray createName = QByteArray(prefix) + "CreateTableButton";
    const QByteArray exportName = QByteArray(prefix) + "ExportAllButton";
    connect(AddButton(page, buttons, createName.constData(), QStringLiteral("Tabelle erzeugen")),
            &QPushButton::clicked, this, create);
    connect(AddButton(page, buttons, exportName.constData(), QStringLiteral("Alle exportieren")),
            &QPushButton::clicked, this, exportAll);
    grid->addLayout(buttons, grid->rowCount(), 0, 1, 2);
    grid->setRowStretch(grid->rowCount(), 1);
    return page;
}

void TORACLEExportForm::ShowSettings(const TOracleConfiguration& settings)
{
    // Kept whole so that settings without a widget here survive the round trip through
    // TakeSettings.
    base = settings;
    enabledBox->setChecked(settings.Enabled);
    databaseEdit->setText(settings.DatabaseName);
    userEdit->setText(settings.UserName);
    passwordEdit->setText(settings.Password);
    daysEdit->setValue(settings.Days);
    // Keeps a stored mode outside the list from clearing the selection: with three entries, 7
    // becomes 2 and -1 becomes 0.
    structureList->setCurrentIndex(std::clamp(settings.TableMode, 0, structureList->count() - 1));
    combineBox->setChecked(settings.CombineId);
    for (const auto& [member, edit] : textEdits)
        edit->setText(settings.*member);
    // Called explicitly because the widgets signal only real changes; settings equal to the
    // initial state would otherwise leave labels and enabled states unset.
    UpdateValueFields();
}

// Starts from the configuration last shown and overwrites what the dialog edits. It mirrors
// ShowSettings, so a new control outside textEdits has to be added to both.
TOracleConfiguration TORACLEExportForm::TakeSettings() const
{
    TOracleConfiguration settings = base;
    settings.Enabled = enabledBox->isChecked();
    settings.DatabaseName = databaseEdit->text();
    settings.UserName = userEdit->text();
    settings.Password = passwordEdit->text();
    settings.Days = daysEdit->value();
    settings.TableMode = structureList->currentIndex();
    settings.CombineId = combineBox->isChecked();
    for (const auto& [member, edit] : textEdits)
        settings.*member = edit->text();
    return settings;
}

// Applies the field states that OracleValueFieldStates derives from the table structure and the
// combine option. Disabling an edit does not clear it; TakeSettings still reads its text.
void TORACLEExportForm::UpdateValueFields()
{
    const TOracleValueFieldStates states =
        OracleValueFieldStates(structureList->currentIndex(), combineBox->isChecked());
    combineBox->setEnabled(states.CombineEnabled);
    stationLabel->setText(states.StationLabel);
    stationLabel->setEnabled(states.StationEnabled);
    stationLabel->buddy()->setEnabled(states.StationEnabled);
    sensorLabel->setEnabled(states.SensorEnabled);
    sensorLabel->buddy()->setEnabled(states.SensorEnabled);
}

// Saves the fields and closes with Accepted only if Save returns no error text. On failure the
// dialog stays open with the input intact. The service's export object is not touched here.
void TORACLEExportForm::OkClick()
{
    const TOracleConfiguration settings = TakeSettings();
    const QString error = settings.Save(ProgramDir());
    if (!error.isEmpty()) {
        ShowMessage(error);
        return;
    }
    accept();
}

// Starts a command and hands its error text, empty on success, to report once it is done. A call
// made while another command runs is dropped without a message. The completion callback uses this,
// so the dialog has to outlive the command.
void TORACLEExportForm::RunInWorker(std::function<QString()> command, std::function<void(const QString&)> report)
{
    if (commands.Running())
        return;
    setEnabled(false);
    // Both callbacks hold a share of the result, so it stays valid after this method has returned;
    // a reference to a local would not.
    auto error = std::make_shared<QString>();
    commands.Start([command = std::move(command), error] { *error = command(); },
                   [this, error, report = std::move(report)] {
                       // Enabled again before reporting, so the dialog is usable by the time a
                       // message from report appears.
                       setEnabled(true);
                       report(*error);
                   });
}

bool TORACLEExportForm::MayCloseWindow()
{
    if (!commands.Running())
        return true;
    ShowMessage(LangText(TransferInProgressText)); // the command holds the window until its answer
    return false;
}

// Ignoring the event keeps the window open while a command runs; otherwise QDialog closes it in
// the usual way.
void TORACLEExportForm::closeEvent(QCloseEvent* event)
{
    if (!MayCloseWindow()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Runs a create command with the values now in the fields, saved or not. The fields are read here,
// before the command is handed over, so the command itself needs no access to the widgets.
void TORACLEExportForm::RunCreateCommand(const std::function<QString(TOracleExport&)>& command,
                                         const QString& success)
{
    service.Export().SetSettings(TakeSettings());
    TOracleExport& connection = service.Export();
    // The command is captured by copy because the caller's function object may be gone before it
    // runs; the connection belongs to the service and is captured by reference.
    RunInWorker([command, &connection] { return command(connection); },
                [success](const QString& error) {
                    if (error.isEmpty())
                        ShowMessage(success);
                    else
                        ShowError(error);
                });
}

void TORACLEExportForm::CreateValueTableClick()
{
    RunCreateCommand([](TOracleExport& e) { return e.CreateValueTable(); }, TableCreated);
}

void TORACLEExportForm::CreateInsertProcedureClick()
{
    RunCreateCommand([](TOracleExport& e) { return e.CreateInsertProcedure(); }, ProcedureCreated);
}

void TORACLEExportForm::CreateStationTableClick()
{
    RunCreateCommand([](TOracleExport& e) { return e.CreateStationTable(); }, TableCreated);
}

void TORACLEExportForm::CreateSensorTableClick()
{
    RunCreateCommand([](TOracleExport& e) { return e.CreateSensorTable(); }, TableCreated);
}

// Runs an export over the region node holding the stations of workspace 1, and returns silently if
// there is no tree or no such node. Unlike the create commands it does not hand the dialog's
// fields to the connection, and it reports errors but not success.
void TORACLEExportForm::RunMasterExport(
    const std::function<QString(TOracleExport&, const TTreeNode*)>& command)
{
    const TStationTree* tree = MainStationTree();
    const TTreeNode* region =
        tree ? FindRegionNode(*tree, 1, QString::fromLatin1(AllStationsRegionNumber)) : nullptr;
    if (region == nullptr)
        return;
    TOracleExport& connection = service.Export();
    // The region is a plain pointer into the main station tree, so its node must stay in place
    // until the command has finished.
    RunInWorker([command, &connection, region] { return command(connection, region); },
                [](const QString& error) {
                    if (!error.isEmpty())
                        ShowError(error);
                });
}

void TORACLEExportForm::ExportStationsClick()
{
    RunMasterExport([](TOracleExport& e, const TTreeNode* region) { return e.ExportStations(region); });
}

void TORACLEExportForm::ExportSensorsClick()
{
    RunMasterExport([](TOracleExport& e, const TTreeNode* region) { return e.ExportSensors(region); });
}

void RegisterOracleExportForm()
{
    RegisterShellWindow(TShellWindow::OracleExport, [](const TShellWindowRequest&) {
        TOracleExportService* service = OracleExportService();
        // Without an Oracle service the request is answered with false and no dialog appears.
        if (service == nullptr)
            return false;
        TORACLEExportForm form(DialogOwner(), *service);
        KeepAboveStayOnTopWindows(form);
        // The call blocks until the dialog closes, which is why the form can live on the stack
        // here.
        const bool accepted = form.exec() == QDialog::Accepted;
        // Done after Cancel as well as OK: OK only writes the settings to disk, and a create
        // command may have given the export object values that were never saved.
        service->Reload();
        return accepted;
    });
}
