// The station dialog registering a KVR7000 logger through the driver's own service: three
// stations in the workspace, each with its row and files in the driver's table.

#include "comm/kvr7000/KvrRegistry.h"
#include "comm/kvr7000/KvrService.h"
#include "core/base/Services.h"
#include "shell/ui/MSDialog.h"
#include "tests/shell_ui/DialogFixture.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>

namespace {

class KvrStationDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        RegisterKvr7000Service();
    }
    void TearDown() override
    {
        TService<IKvr7000Service>::Register(nullptr);
        DialogFixture::TearDown();
    }
    // A new station's dialog in the first region, set to a KVR7000 logger with commune 298 and
    // receiver 5.
    void ChooseLogger(TMSDialog& dialog)
    {
        dialog.Prepare(Region("000000000001"), QString());
        auto* protocol = Child<QComboBox>(dialog, "TypProtokollComboBox");
        protocol->setCurrentIndex(5);
        protocol->activated(5);
        Child<QLineEdit>(dialog, "KVR7000CommuneEdit")->setText("298");
        Child<QLineEdit>(dialog, "KVR7000RecepeurEdit")->setText("5");
    }
};

} // namespace

TEST_F(KvrStationDialogTest, NewLoggerBecomesThreeRegisteredStations)
{
    TMSDialog dialog;
    ChooseLogger(dialog);
    Child<QLineEdit>(dialog, "FEdit3")->setText("4");
    ASSERT_TRUE(dialog.Accept()) << messages.Messages().join('|').toStdString();

    const QStringList kinds = {"fichier collecte", "fichier glissant", "mémoire de masse"};
    for (int i = 0; i < 3; ++i) {
        const QString number = QStringLiteral("000000000%1").arg(4 + i);
        SCOPED_TRACE(number.toStdString());
        const TTreeNode* node = FindStationNode(tree, TWorkspaceFixture::Workspace, number);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->Data()->Name, "10_12A_005 " + kinds[i]);
        const std::optional<TKvrParamRow> row = LoadParamRow(TWorkspaceFixture::Workspace, number);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->ReadKind, i + 1);
        EXPECT_EQ(row->Link.Attempts, 4);
        EXPECT_TRUE(IsEmptyPlaceholder(row->ParameterFile));
        EXPECT_TRUE(QFile::exists(row->XmlFile));
    }
}

// The driver's row gives its name back to the station at each collection: a rename in the
// dialog must reach the row, or the next collection undoes it.
TEST_F(KvrStationDialogTest, RenamedStationKeepsItsNameInTheDriverRow)
{
    {
        TMSDialog dialog;
        ChooseLogger(dialog);
        ASSERT_TRUE(dialog.Accept()) << messages.Messages().join('|').toStdString();
    }
    TMSDialog dialog;
    dialog.Prepare(Station("0000000004"), "0000000004");
    auto* name = Child<QLineEdit>(dialog, "Name_Edit");
    name->setText("Collecte Pont");
    emit name->textEdited(name->text());
    Child<QLineEdit>(dialog, "FEdit1")->setText("4000");
    ASSERT_TRUE(dialog.Accept()) << messages.Messages().join('|').toStdString();
    const std::optional<TKvrParamRow> row = LoadParamRow(TWorkspaceFixture::Workspace, "0000000004");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Name, "Collecte Pont");
    EXPECT_EQ(row->Link.TimeoutMs, 4000);
}
