#include "comm/paths/CommPaths.h"
#include "comm/ui/CommPathDialog.h"

#include "core/base/ProgramFolder.h"
#include "shell/ShellState.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(CommPathDialog, EditSaveAndHandOver)
{
    QTemporaryDir folder;
    const QString previousDataDir = ProgramDataDir;
    ProgramDataDir = folder.path();
    TMessageCapture messages;
    ASSERT_TRUE(EnsureDeliveredCommPaths());

    TKomPortParameter handed;
    QPointer<TUV3KomPortDlgFrm> dialog =
        new TUV3KomPortDlgFrm(ReadCommPath(10002), [&](const TKomPortParameter& p) { handed = p; });
    dialog->show();
    auto* ok = dialog->findChild<QPushButton*>("ButDlgOK");
    auto* save = dialog->findChild<QPushButton*>("ButSpeichern");
    ASSERT_TRUE(ok && save);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(dialog->findChild<QLineEdit*>("EditInit")->isEnabled()) << "a modem path shows its modem fields";

    // A change must be saved before OK; a predefined path needs a new name to be saved.
    dialog->findChild<QLineEdit*>("EditTimeout")->setText("5");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(save->isEnabled());
    save->click();
    EXPECT_FALSE(messages.Messages().isEmpty());
    EXPECT_EQ(ReadCommPath(10002).MDMTIMEOUT, 60);
    dialog->findChild<QLineEdit*>("EditKomweg")->setText("My modem");
    save->click();
    const TKomPortParameter saved = ReadCommPath(1);
    EXPECT_EQ(saved.NAME, "My modem");
    EXPECT_EQ(saved.MDMTIMEOUT, 10);
    EXPECT_EQ(saved.MDMVERBINDUNGERROR, ReadCommPath(10002).MDMVERBINDUNGERROR);
    EXPECT_EQ(dialog->findChild<QLineEdit*>("EditTimeout")->text(), " 10");
    EXPECT_TRUE(ok->isEnabled());

    // The ISDN CAPI kind has no port or speed of its own.
    dialog->findChild<QComboBox*>("CmbBoxKomTyp")->setCurrentIndex(13);
    EXPECT_FALSE(dialog->findChild<QComboBox*>("CmbBoxPort")->isEnabled());
    dialog->findChild<QComboBox*>("CmbBoxKomTyp")->setCurrentIndex(0);
    EXPECT_FALSE(dialog->findChild<QLineEdit*>("EditInit")->isEnabled());

    ok->click();  // enabled again only after saving; clicking a disabled button does nothing
    save->click();
    ok->click();
    EXPECT_EQ(handed.INDEXNR, 1);
    EXPECT_EQ(handed.KOMTYP, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << "the dialog frees itself when closed";
    ProgramDataDir = previousDataDir;
}
