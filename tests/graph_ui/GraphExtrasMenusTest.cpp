// The Export and Import submenus of the graph window's Extras menu against stand-in services:
// items enabled as the export service offers them, each item handing its code or road on, the
// import right asked first.

#include "graph/ui/GraphExportMenu.h"
#include "graph/ui/GraphImportMenu.h"

#include "core/base/LangTexts.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramState.h"
#include "core/base/ProgramOptions.h"
#include "core/stations/StationRecords.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

// Checks the Export and Import submenus on a bare QMenu, without a graph window around them. Two
// recording services take the place of the real ones, and triggering an item shows which code or
// road it passes on. The export menu settles what is enabled and visible when aboutToShow is
// emitted, so a test registers its service and sets the language first, then emits the signal,
// then looks at the items. Registered services, language offset, program folder, workspace paths
// and options belong to the whole process. Each test puts back what it changed, and a service that
// is a local has to be unregistered before it goes out of scope.
class TStandInExports : public IGraphExportService {
public:
    // gxExcel is refused whatever the flag says, which gives the tests an item that stays disabled
    // beside enabled ones. gxOracleText follows oracle, and for any other code the second
    // comparison is already true.
    bool Available(int code) const override { return code != gxExcel && (oracle || code != gxOracleText); }
    bool oracle = true;
    // Both lists grow by one entry for each call, so entry i of codes and entry i of stations
    // belong to the same export.
    void Export(int code, const TGraphExportContext& context) override
    {
        codes.push_back(code);
        stations << context.Station;
    }
    std::vector<int> codes;
    QStringList stations;
};

class TStandInImports : public IGraphFileImportService {
public:
    bool ImportAllowed() const override { return allowed; }
    // Notes the road and the target with the file name, and answers with no imported days. The
    // menu's callback therefore receives an empty optional, even for an import that went through.
    std::optional<TImportedDays> ImportDroppedFile(const TGraphImportTarget& target, const QString& fileName,
                                                   TDroppedFileRoad road) override
    {
        roads.push_back(road);
        files << target.StationSensor + ' ' + fileName;
        return std::nullopt;
    }
    bool allowed = true;
    std::vector<TDroppedFileRoad> roads;
    QStringList files;
};

// Looks through all levels below the menu, so items of nested submenus are found from the Extras
// menu. A wrong name is logged here with EXPECT, since ASSERT cannot be used in a function that
// returns a value; callers dereference the result and must pass names that exist.
QAction* Item(const QMenu& menu, const char* name)
{
    auto* item = menu.findChild<QAction*>(name);
    EXPECT_NE(item, nullptr) << name;
    return item;
}

} // namespace

TEST(GraphExtrasMenus, ExportItemsFollowTheServiceAndHandOnTheirCode)
{
    QMenu extras;
    AddGraphExportMenu(extras, [] {
        TGraphExportContext c;
        c.Station = "0000001234";
        return c;
    });
    auto* menu = extras.findChild<QMenu*>("ExtrasExportMenuItem");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().size(), qsizetype(GraphExportItems().size()));

    emit extras.aboutToShow(); // no service: nothing offered
    EXPECT_FALSE(Item(extras, "DVWKExportMenuItem")->isEnabled());

    TStandInExports service;
    GraphExportService::Register(&service);
    // The items were built before any service existed, so only this second signal lets them see
    // the registered one.
    emit extras.aboutToShow();
    EXPECT_TRUE(Item(extras, "DVWKExportMenuItem")->isEnabled());
    EXPECT_FALSE(Item(extras, "EXCELExportMenuItem")->isEnabled());
    Item(extras, "DVWKExportMenuItem")->trigger();
    Item(extras, "ExportTideDateiBOG")->trigger();
    // The service is a local of this test and is taken out of the global slot as soon as the
    // triggers are done. Its recorded lists stay readable afterwards.
    GraphExportService::Register(nullptr);
    EXPECT_EQ(service.codes, (std::vector<int>{7, gxTideFile}));
    EXPECT_EQ(service.stations, QStringList({"0000001234", "0000001234"}));
}

// Every caption of the export menu under the German interface, as the formats name their items.
TEST(GraphExtrasMenus, ExportItemsCarryTheirFormatsCaptions)
{
    // The captions are taken while the menu is built. The language can therefore be put back
    // before the texts are compared, and a failing comparison does not leave German set for later
    // tests.
    const int savedLanguage = LanguageOffset();
    SetLanguageOffset(0);
    QMenu extras;
    AddGraphExportMenu(extras, [] { return TGraphExportContext(); });
    SetLanguageOffset(savedLanguage);
    const std::pair<const char*, const char*> captions[] = {
        {"ExportTextdateiMenuItem", "&Textdatei"},
        {"ExportUVFFormat1MenuItem", "&UVF"},
        {"GW1KlartextExportMenuItem", "GW-1-Klartext"},
        {"LGDExportMenuItem", "LGD Format"},
        {"ExportZUVRohdatenMenuItem", "ZUV Rohdaten"},
        {"ExportFichierBrutMenuItem", "Fichier Brut Standard FBS"},
        {"HZDBExportMenu", "HZB-DAF"},
        {"HZDBExportMenuItem", "Exportieren"},
        {"HZDBConfigMenuItem", "Konfigurieren"},
        {"DVWKExportMenuItem", "DVWK 123"},
        {"CODEAUExportMenuItem", "CODEAU"},
        {"ZRXPMenuItem", "ZRXP / WISKI"},
        {"GWDASAExportMenuItem", "LABDÜS2 - Grundwasser DASA"},
        {"LUWGExportMenuItem", "LUWG Format"},
        {"AlleSensorenExportMenuItem", "Alle Sensoren"},
        {"OAExportMenuItem", "OA-Format (DST Dateien)"},
        {"MDFormatMenuItem", "MD-Format (Niederschlag)"},
        {"ExportAmtTavornMenuItem", "Stadtamt Tavorn"},
        {"ExportFichierSANDREMenuItem", "Fichier SANDRE"},
        {"FichierSandreBRGMMenuItem", "Fichier SANDRE BRGM"},
        {"ExportQMVMenuItem", "QMV"},
        {"ORACLEExportMenuItem", "ORACLE"},
        {"EXCELExportMenuItem", "EXCEL"},
        {"ExportTideDateiBOG", "&BOG-Datei (Tide-Programm)"},
    };
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(Item(extras, name)->text(), QString::fromUtf8(caption)) << name;
}

// Agency formats in their countries' languages, value formats not for a status sensor, all sensors
// only with several curves, the Oracle text only where the service has its folder.
TEST(GraphExtrasMenus, ExportItemsShownByLanguageSensorKindAndCount)
{
    TSsParameter status, level;
    // A usage type of 1 makes the status sensor of this table; level keeps the type a new
    // parameter record has.
    status.UsageType = 1;
    // Each curve points at level, also in the status case, where only context.Params is changed.
    // The curve holds a plain pointer, so level has to outlive the menus.
    const TGraphExportCurve curve{"", "0001", &level};
    struct TCase {
        const char* What;
        int Language;
        const TSsParameter* Sensor;
        int Curves;
        bool Oracle;
        std::vector<const char*> Shown;
        std::vector<const char*> Hidden;
    } cases[] = {
        {"German", 0, &level, 1, true,
         {"DVWKExportMenuItem", "LUWGExportMenuItem", "ZRXPMenuItem", "CODEAUExportMenuItem", "ORACLEExportMenuItem",
          "ExportTideDateiBOG", "ExportTextdateiMenuItem"},
         {"ExportFichierBrutMenuItem", "ExportQMVMenuItem", "AlleSensorenExportMenuItem"}},
        {"English", 10000, &level, 1, true, {"ZRXPMenuItem", "ExportUVFFormat1MenuItem"},
         {"DVWKExportMenuItem", "LUWGExportMenuItem", "CODEAUExportMenuItem", "ExportFichierSANDREMenuItem"}},
        {"French", 20000, &level, 1, true, {"ExportFichierBrutMenuItem", "FichierSandreBRGMMenuItem", "CODEAUExportMenuItem"},
         {"ZRXPMenuItem", "HZDBExportMenu", "MDFormatMenuItem"}},
        {"German status sensor", 0, &status, 1, true, {"LUWGExportMenuItem", "GWDASAExportMenuItem"},
         {"ExportUVFFormat1MenuItem", "DVWKExportMenuItem", "ZRXPMenuItem", "CODEAUExportMenuItem"}},
        {"two curves, no Oracle folder", 0, &level, 2, false, {"AlleSensorenExportMenuItem"}, {"ORACLEExportMenuItem"}},
    };
    const int savedLanguage = LanguageOffset();
    for (const TCase& c : cases) {
        QMenu extras;
        AddGraphExportMenu(extras, [&] {
            TGraphExportContext context;
            context.Params = c.Sensor;
            context.Curves.assign(size_t(c.Curves), curve);
            return context;
        });
        // Service and language must both be in place before aboutToShow, because that signal
        // settles the visibility. Afterwards the service can go at once, and the checks below read
        // what the items kept.
        TStandInExports service;
        service.oracle = c.Oracle;
        GraphExportService::Register(&service);
        SetLanguageOffset(c.Language);
        emit extras.aboutToShow();
        GraphExportService::Register(nullptr);
        for (const char* name : c.Shown)
            EXPECT_TRUE(Item(extras, name)->isVisible()) << c.What << ": " << name;
        for (const char* name : c.Hidden)
            EXPECT_FALSE(Item(extras, name)->isVisible()) << c.What << ": " << name;
    }
    SetLanguageOffset(savedLanguage);
}

TEST(GraphExtrasMenus, ImportItemsAskTheRightThenTheFileAndGoTheirRoad)
{
    TMessageCapture messages;
    const TProgramOptions savedOptions = ProgramOptions;
    TStandInImports service;
    TService<IGraphFileImportService>::Register(&service);
    // The chooser below captures this variable by reference, so a later change decides what the
    // next trigger gets. An empty name stands for a cancelled file dialog.
    QString chosen = "/data/file";
    SetImportFileChooser([&](QWidget*) { return chosen; });
    int imported = 0;
    QMenu extras;
    AddGraphImportMenu(
        extras, nullptr, [] { return TGraphImportTarget{1, "0000001234/0001", "/ws/st", 9000}; },
        [&](const std::optional<TImportedDays>&) { ++imported; });

    // With neither date nor time in the options the text item takes the values-only road. Setting
    // the date flag further down sends the same item along the plain text road, which gives the
    // seventh and last entry of the list.
    ProgramOptions.ImportWith_Date = ProgramOptions.ImportWith_Time = false;
    for (const char* name : {"ImportTextdateiMenuItem", "ImportUVF1MenuItem", "GW1KlartextImportMenuItem",
                             "ImportRawdataMenuItem", "DeltairLevel", "DeltairTemperatur"})
        Item(extras, name)->trigger();
    ProgramOptions.ImportWith_Date = true;
    Item(extras, "ImportTextdateiMenuItem")->trigger();
    EXPECT_EQ(service.roads,
              (std::vector<TDroppedFileRoad>{TDroppedFileRoad::TextValuesOnly, TDroppedFileRoad::Uvf,
                                             TDroppedFileRoad::Gw1Text, TDroppedFileRoad::RawFile,
                                             TDroppedFileRoad::DeltairLevel, TDroppedFileRoad::DeltairTemperature,
                                             TDroppedFileRoad::Text}));
    EXPECT_EQ(service.files.first(), "0000001234/0001 /data/file");
    // Six items and the second text import make seven calls. The callback runs for each of them
    // although the service reports no stored days.
    EXPECT_EQ(imported, 7);

    chosen.clear(); // cancelled
    Item(extras, "ImportUVF1MenuItem")->trigger();
    // The chosen name is still empty here. If the file were asked for first, this trigger would
    // end without a word; the one message 629 shows that the right is checked before the chooser.
    service.allowed = false;
    Item(extras, "ImportUVF1MenuItem")->trigger();
    EXPECT_EQ(service.roads.size(), 7u);
    EXPECT_EQ(imported, 7);
    EXPECT_EQ(messages.Messages(), QStringList({LangText(629)}));

    SetImportFileChooser({});
    TService<IGraphFileImportService>::Register(nullptr);
    ProgramOptions = savedOptions;
}

// HZB-DAF is a submenu: "Exportieren" writes the export type, "Konfigurieren" starts the HZB
// configuration program when the program folder holds it, with the program folder, the
// workspace folder and the station in its folder form with the sensor.
TEST(GraphExtrasMenus, HzbSubmenuExportsAndStartsTheConfigurationProgram)
{
    QTemporaryDir folder;
    const QString savedProgramDir = ProgramDir();
    SetProgramDir(folder.path());
    const QString savedWorkspace = WorkspacePaths[1];
    WorkspacePaths[1] = QStringLiteral("/data/ws1/");
    const int savedLanguage = LanguageOffset();
    SetLanguageOffset(0);
    QMenu extras;
    AddGraphExportMenu(extras, [] {
        TGraphExportContext c;
        c.Workspace = 1;
        c.Station = "0000001234";
        c.Sensor = "0007";
        c.Curves.resize(1);
        return c;
    });
    auto* hzb = extras.findChild<QMenu*>("HZDBExportMenu");
    ASSERT_NE(hzb, nullptr);
    QAction* exportItem = Item(extras, "HZDBExportMenuItem");
    QAction* config = Item(extras, "HZDBConfigMenuItem");
    ASSERT_TRUE(exportItem && config);
    EXPECT_TRUE(hzb->actions().contains(exportItem));
    EXPECT_EQ(exportItem->text(), "Exportieren");
    EXPECT_EQ(config->text(), "Konfigurieren");

    TStandInExports service;
    GraphExportService::Register(&service);
    emit extras.aboutToShow();
    EXPECT_TRUE(hzb->menuAction()->isVisible());
    // The submenu looks for the configuration program on its own aboutToShow, not on that of the
    // Extras menu. The signal is therefore emitted once before the program file exists and once
    // after.
    emit hzb->aboutToShow();
    EXPECT_FALSE(config->isEnabled()); // no program in the program folder
    exportItem->trigger();
    EXPECT_EQ(service.codes, std::vector<int>{6});

    QFile program(QDir(folder.path()).filePath("Var21o.exe"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    // The script stands in the program's place and writes its arguments one to a line. It fills
    // args.part first and then renames it, so the loop waiting for args.txt cannot read a
    // half-written file.
    program.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.part\"\n"
                  "mv \"$(dirname \"$0\")/args.part\" \"$(dirname \"$0\")/args.txt\"\n");
    program.close();
    // Without the execute permission the file could not be started as a program on a Unix system.
    program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    emit hzb->aboutToShow();
    ASSERT_TRUE(config->isEnabled());
    config->trigger();
    QFile args(QDir(folder.path()).filePath("args.txt"));
    // The program runs as a process of its own, so its result is polled for every 20 ms. After ten
    // seconds the loop gives up and the open below fails the test instead of hanging it.
    QElapsedTimer waited;
    waited.start();
    while (!args.exists() && waited.elapsed() < 10000)
        QThread::msleep(20);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // Each argument carries a leading slash, which doubles the one the workspace path already has.
    // The station 0000001234 becomes 00000012.34, with the sensor 0007 put directly behind it.
    EXPECT_EQ(QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts),
              QStringList({"/" + folder.path(), "//data/ws1/", "/00000012.340007"}));

    SetLanguageOffset(10000); // a German agency's format
    emit extras.aboutToShow();
    EXPECT_FALSE(hzb->menuAction()->isVisible());
    GraphExportService::Register(nullptr);
    SetLanguageOffset(savedLanguage);
    WorkspacePaths[1] = savedWorkspace;
    SetProgramDir(savedProgramDir);
}
