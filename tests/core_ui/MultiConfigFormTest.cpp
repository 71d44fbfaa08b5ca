/*
 * Drives the window that lists a workspace's stored configurations of one kind, using tables in a
 * temporary folder and fakes in place of the windows that open a configuration. A test shows a
 * kind with ShowConfigs, selects an entry and presses a button, then looks at the list, the tables
 * or the calls the fakes recorded. The workspace path, the language offset and the registered
 * services are global, so the fixture sets them before a test and resets them after it.
 */
#include "core/ui/MultiConfigForm.h"

#include "core/base/LangTexts.h"
#include "core/base/ProgramState.h"
#include "core/base/ServiceRegistry.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "core/map/ConfigPicker.h"
#include "platform/table/Table.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

constexpr int W = 4;

// One object stands behind three services, so the calls of different kinds land in one list in the
// order they were made.
struct TFakeOpeners : IMultiGraphOpener, IAutoExportWindows, IScriptConfigWindows {
    QStringList calls;
    bool fail = false;
    void OpenMultiGraph(int workspace, const QString& name) override
    {
        calls << QStringLiteral("multigraph %1 %2").arg(workspace).arg(name);
        // The call is recorded before the throw, and the other two openers never fail.
        if (fail) {
            throw std::runtime_error("cannot load");
        }
    }
    void OpenAutoExportConfiguration(QWidget* owner, int workspace, const QString& path,
                                     const QString& name) override
    {
        calls << QStringLiteral("export %1 %2 %3 %4").arg(owner->objectName()).arg(workspace).arg(path, name);
    }
    void OpenScriptConfiguration(QWidget* owner, int workspace, int index) override
    {
        calls << QStringLiteral("script %1 %2 %3").arg(owner->objectName()).arg(workspace).arg(index);
    }
};

// Contour configurations reach their loader through the form's ContourForm pointer and not through
// the service registry, so the test that needs this fake sets it itself.
class TFakeContourForm : public QWidget, public IContourConfigLoader {
public:
    QStringList loaded;
    void LoadConfiguration(const QString& name) override { loaded << name; }
};

// The form is a member and is therefore built before SetUp switches to English. That is why its
// buttons still carry German captions until ApplyLanguage runs.
class MultiConfigFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedPath = WorkspacePaths[W];
        savedLanguage = LanguageOffset();
        SetLanguageOffset(EnglishOffset);
        folder = dir.path() + '/';
        WorkspacePaths[W] = folder;
        CreateMultiGraphTable(folder, W);
        CreateContourConfigTable(folder, W);
        CreateScriptConfigTable(folder);
        CreateAutoExportTable(folder);
        // The names go in unsorted, "Pegel" before "Abfluss", so that the sorted list differs from
        // the order of the rows.
        AddRow("MULTICFG", "Pegel", QString());
        AddRow("MULTICFG", "Abfluss", QString());
        AddRow("CONTOURCFG", "Sommer", "007");
        AddRow("CONTOURCFG", "Winter", "003");
        // Only "Sommer" gets the tables that belong to its index. The removal test expects them to
        // vanish together with the row.
        CreateContourSensorTable(folder, "007");
        CreateContourLevelTable(folder, "007");
        AddRow("SCR_CFG", "Tagesbericht", "012");
        AddRow("AUTOEXPO", "Nachts", "001");
        TService<IMultiGraphOpener>::Register(&fakes);
        TService<IAutoExportWindows>::Register(&fakes);
        TService<IScriptConfigWindows>::Register(&fakes);
    }
    void TearDown() override
    {
        // The fakes die with the fixture, so the registry must not keep pointing at them.
        TService<IMultiGraphOpener>::Register(nullptr);
        TService<IAutoExportWindows>::Register(nullptr);
        TService<IScriptConfigWindows>::Register(nullptr);
        WorkspacePaths[W] = savedPath;
        SetLanguageOffset(savedLanguage);
    }
    void AddRow(const QString& table, const QString& name, const QString& index)
    {
        auto t = OpenWorkspaceTable(folder, table, W);
        ASSERT_TRUE(t);
        t->Append();
        t->FieldByName("NAME").SetAsString(name);
        // A null index means the field is not written at all, as for the MULTICFG rows; an empty
        // but non-null string would be written.
        if (!index.isNull()) {
            t->FieldByName("INDEX").SetAsString(index);
        }
        t->Post();
    }
    QStringList Entries()
    {
        QStringList texts;
        for (int i = 0; i < list()->count(); ++i) {
            texts << list()->item(i)->text();
        }
        return texts;
    }
    void Select(const QString& text)
    {
        const auto found = list()->findItems(text, Qt::MatchExactly);
        // A failed ASSERT leaves only this helper. The test goes on with whatever was selected
        // before, so a missing entry can cause further failures after it.
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        list()->setCurrentItem(found.first());
    }
    QListWidget* list() { return form.findChild<QListWidget*>("ConfigList"); }
    void Click(const char* name) { form.findChild<QPushButton*>(name)->click(); }

    QTemporaryDir dir;
    QString folder;
    QString savedPath;
    int savedLanguage = 0;
    TFakeOpeners fakes;
    TMultiConfigForm form;
};

} // namespace

TEST_F(MultiConfigFormTest, ListsTheKindSortedUnderItsTranslatedCaption)
{
    form.ShowConfigs(W, MultiGraphConfigs);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), "Multiple Graphics");
    EXPECT_EQ(form.TableName, "MULTICFG");
    EXPECT_EQ(Entries(), (QStringList{"Abfluss", "Pegel"}));
    // The controls kept the language of the window's creation until the language is applied.
    EXPECT_EQ(form.findChild<QPushButton*>("RemoveButton")->text(), "Entfernen");
    form.ApplyLanguage();
    EXPECT_EQ(form.findChild<QLabel*>("ConfigLabel")->text(), "Configurations");
    EXPECT_EQ(form.findChild<QPushButton*>("RemoveButton")->text(), "Remove");
    EXPECT_EQ(form.findChild<QPushButton*>("CancelButton")->text(), "Cancel");

    form.ShowConfigs(W, 7); // an unknown kind keeps table and caption
    EXPECT_EQ(form.TableName, "MULTICFG");
    EXPECT_EQ(Entries(), (QStringList{"Abfluss", "Pegel"}));

    SetLanguageOffset(GermanOffset);
    form.ApplyLanguage();
    // The unknown kind has not replaced the current one, so a change of language still finds the
    // multigraph caption.
    EXPECT_EQ(form.windowTitle(), "Mehrfachgrafik");
    EXPECT_EQ(form.findChild<QPushButton*>("RemoveButton")->text(), "Entfernen");

    const std::pair<int, const char*> germanCaptions[] = {{ContourConfigs, "Konturkonfiguration"},
                                                          {AutoExportConfigs, "Exportkonfiguration"},
                                                          {ScriptRunConfigs, "Skript-Konfiguration"}};
    // ShowConfigs sets the caption in the current language by itself, with no ApplyLanguage
    // between the kinds.
    for (const auto& [kind, caption] : germanCaptions) {
        form.ShowConfigs(W, kind);
        EXPECT_EQ(form.windowTitle(), caption);
    }
}

TEST_F(MultiConfigFormTest, OkOpensTheSelectedConfigurationOfEachKindAndHides)
{
    form.ShowConfigs(W, MultiGraphConfigs);
    Select("Pegel");
    Click("OKButton");
    EXPECT_FALSE(form.isVisible());

    TFakeContourForm contour;
    form.ContourForm = &contour;
    form.ShowConfigs(W, ContourConfigs);
    Select("Winter");
    // A double click does the same as OK, so this kind is opened without the button.
    emit list()->itemDoubleClicked(list()->currentItem());
    EXPECT_EQ(contour.loaded, QStringList{"Winter"});

    form.ShowConfigs(W, AutoExportConfigs);
    Select("Nachts");
    Click("OKButton");

    form.ShowConfigs(W, ScriptRunConfigs);
    Select("Tagesbericht");
    Click("OKButton"); // opened by its index, not by its name

    // The stored index "012" is passed on as the number 12. The contour configuration is missing
    // here because it went to contour.loaded, and the owner named in the calls is the form itself.
    EXPECT_EQ(fakes.calls,
              (QStringList{"multigraph 4 Pegel", "export MultiConfigForm 4 " + folder + " Nachts",
                           "script MultiConfigForm 4 12"}));
}

TEST_F(MultiConfigFormTest, OkWithoutSelectionOnlyHidesAndLoaderErrorsAreShown)
{
    form.ShowConfigs(W, MultiGraphConfigs);
    // clearSelection leaves the current item as it is, so OK has to go by the selection.
    list()->clearSelection();
    Click("OKButton");
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(fakes.calls.isEmpty());

    // Must exist before the click, since it collects the error text that the form shows.
    TMessageCapture messages;
    fakes.fail = true;
    form.ShowConfigs(W, MultiGraphConfigs);
    Select("Abfluss");
    Click("OKButton");
    // The form hides even when the opener throws, and the exception's text becomes the message.
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(messages.Messages(), QStringList{"cannot load"});
}

TEST_F(MultiConfigFormTest, RemoveDeletesEntryRowAndTables)
{
    form.ShowConfigs(W, ContourConfigs);
    Click("RemoveButton"); // nothing selected: nothing happens
    EXPECT_EQ(Entries(), (QStringList{"Sommer", "Winter"}));

    Select("Sommer");
    Click("RemoveButton");
    EXPECT_EQ(Entries(), QStringList{"Winter"});
    // Reads the names back from the table, because the list alone would not show that the row was
    // deleted.
    TObjectItemList rows;
    FillConfigNameList(W, rows, "CONTOURCFG");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].Text, "Winter");
    // Both names end in the index stored with "Sommer", 007, which has to be read before its row
    // is deleted.
    for (const char* name : {"CSL_007", "CLL_007"}) {
        TTable t;
        t.DatabaseName = folder;
        t.TableName = name;
        EXPECT_FALSE(t.Exists()) << name;
    }
    // Removing keeps the window open, unlike OK, so that more entries can be removed.
    EXPECT_TRUE(form.isVisible());
}
