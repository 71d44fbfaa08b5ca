/*
 * Tests the dialog that edits one communication path, working on the delivered paths in a
 * temporary data folder. The first test follows a predefined modem path from a change through
 * saving to the callback that hands the result over. The second fills each text field up to its
 * limit and one character beyond, then compares what is shown with what ReadCommPath returns. Both
 * free the dialog by sending the deferred delete themselves.
 */
#include "comm/paths/CommPaths.h"
#include "comm/ui/CommPathDialog.h"

#include "core/base/ProgramFolder.h"
#include "shell/ShellState.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The delivered paths in a data folder of the test's own.
class CommPathDialog : public ::testing::Test {
protected:
    // The data folder is switched first, so the delivered paths are created in the temporary
    // folder.
    void SetUp() override
    {
        ProgramDataDir = folder.path();
        ASSERT_TRUE(EnsureDeliveredCommPaths());
    }
    void TearDown() override { ProgramDataDir = previousDataDir; }

    QTemporaryDir folder;
    // Initialised when the fixture is built, before SetUp changes the global value.
    const QString previousDataDir = ProgramDataDir;
    TMessageCapture messages;
};

}  // namespace

TEST_F(CommPathDialog, EditSaveAndHandOver)
{

    TKomPortParameter handed;
    // The second argument is called with the path when OK is accepted. The QPointer lets the test
    // see that the dialog deletes itself.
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
    // Refused because the name is still that of the predefined path: a message appears and the
    // stored timeout stays 60.
    save->click();
    EXPECT_FALSE(messages.Messages().isEmpty());
    EXPECT_EQ(ReadCommPath(10002).MDMTIMEOUT, 60);
    dialog->findChild<QLineEdit*>("EditKomweg")->setText("My modem");
    save->click();
    // The save under a new name creates a path of its own with index 1 and leaves 10002 untouched.
    const TKomPortParameter saved = ReadCommPath(1);
    EXPECT_EQ(saved.NAME, "My modem");
    // The typed 5 is stored as 10, and the field is rewritten to show the stored value, padded to
    // three characters.
    EXPECT_EQ(saved.MDMTIMEOUT, 10);
    // Fields that were not edited are carried over from the predefined path.
    EXPECT_EQ(saved.MDMVERBINDUNGERROR, ReadCommPath(10002).MDMVERBINDUNGERROR);
    EXPECT_EQ(dialog->findChild<QLineEdit*>("EditTimeout")->text(), " 10");
    EXPECT_TRUE(ok->isEnabled());

    // The ISDN CAPI kind has no port or speed of its own.
    dialog->findChild<QComboBox*>("CmbBoxKomTyp")->setCurrentIndex(13);
    EXPECT_FALSE(dialog->findChild<QComboBox*>("CmbBoxPort")->isEnabled());
    dialog->findChild<QComboBox*>("CmbBoxKomTyp")->setCurrentIndex(0);
    EXPECT_FALSE(dialog->findChild<QLineEdit*>("EditInit")->isEnabled());

    ok->click();  // enabled again only after saving; clicking a disabled button does nothing
    // The new kind is an unsaved change, so OK stays disabled until this save. It updates the same
    // path, which is why index 1 is handed over with kind 0.
    save->click();
    ok->click();
    EXPECT_EQ(handed.INDEXNR, 1);
    EXPECT_EQ(handed.KOMTYP, 0);
    // No event loop runs in the test, so the deferred delete has to be dispatched by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << "the dialog frees itself when closed";
}

namespace {

// A text of `length` characters as stored, lines of "CONNECT 96" with CR LF (two) between them.
QString AnswerLines(int length)
{
    const QString line = QStringLiteral("CONNECT 96");
    QString text;
    int stored = 0;
    for (int i = 0; stored < length; ++i) {
        // A line takes 10 characters plus 2 for the break. If only one place is left where a break
        // is due, a letter fills it: for length 23, two lines and one break make 22, and a final C
        // gives exactly 23.
        const QChar c = i % (line.size() + 1) == line.size() && stored + 2 <= length ? QChar('\n') : line[i % 11 % 10];
        text += c;
        stored += c == '\n' ? 2 : 1;
    }
    return text;
}

}  // namespace

// Every text of a path goes into a column of fixed width: each edit stops at its width, and what
// it shows is what is stored, the Connection-OK answers included.
TEST_F(CommPathDialog, EveryTextStopsAtItsColumnWidthAndIsStoredAsShown)
{
    // The member pointer ties each edit to its stored field, so one row serves both the check on
    // screen and the check after saving.
    const struct {
        const char* name;
        int width;
        QString TKomPortParameter::*field;
    } edits[] = {
        {"EditKomweg", 100, &TKomPortParameter::NAME},       {"EditModemname", 50, &TKomPortParameter::MDMNAME},
        {"EditInit", 100, &TKomPortParameter::MDMINIT},      {"EditTest", 20, &TKomPortParameter::MDMTEST},
        {"EditCmdOk", 20, &TKomPortParameter::MDMCMDOK},     {"EditCmdError", 20, &TKomPortParameter::MDMCMDERROR},
        {"EditEnde", 20, &TKomPortParameter::MDMENDE},       {"EditAnwahl", 20, &TKomPortParameter::MDMANWAHL},
        {"EditAnwahlPost", 20, &TKomPortParameter::MDMANWAHLPOST}, {"EditRing", 20, &TKomPortParameter::MDMRING},
        {"EditRufannahme", 20, &TKomPortParameter::MDMACCEPT},
    };
    const struct {
        const char* name;
        QString TKomPortParameter::*field;
    } memos[] = {{"MemoConnect", &TKomPortParameter::MDMVERBINDUNGOK},
                 {"MemoVerbError", &TKomPortParameter::MDMVERBINDUNGERROR}};
    QPointer<TUV3KomPortDlgFrm> dialog = new TUV3KomPortDlgFrm(ReadCommPath(10002), {});
    dialog->show();
    // The first pass fills each text exactly, the second tries one character more. Different
    // letters keep the second pass from succeeding on leftovers of the first.
    for (const int extra : {0, 1}) {
        const QChar letter = extra ? 'B' : 'A';
        for (const auto& e : edits) {
            auto* edit = dialog->findChild<QLineEdit*>(e.name);
            edit->clear();
            edit->insert(QString(e.width + extra, letter));
            EXPECT_EQ(edit->text(), QString(e.width, letter)) << e.name << " +" << extra;
        }
        for (const auto& m : memos) {
            auto* memo = dialog->findChild<QPlainTextEdit*>(m.name);
            memo->clear();
            // Inserted one character at a time, as when typing, so the limit is met at the very
            // character that no longer fits.
            for (const QChar c : AnswerLines(ConnectAnswersLength + extra))
                memo->insertPlainText(QString(c));
            EXPECT_EQ(memo->toPlainText(), AnswerLines(ConnectAnswersLength)) << m.name << " +" << extra;
        }
        dialog->findChild<QPushButton*>("ButSpeichern")->click();
        // Each pass has a new name and therefore makes a new path: index 1 for the letter A, index
        // 2 for B.
        const TKomPortParameter stored = ReadCommPath(1 + extra);
        for (const auto& e : edits)
            EXPECT_EQ(stored.*e.field, QString(e.width, letter)) << e.name << " +" << extra;
        // The memo shows a line break as one character, but it is stored as CR LF; the width
        // applies to the stored form.
        for (const auto& m : memos)
            EXPECT_EQ(stored.*m.field, AnswerLines(ConnectAnswersLength).replace('\n', "\r\n")) << m.name;
    }
    // No save may have been refused or commented on, not even with texts of full width.
    EXPECT_TRUE(messages.Messages().isEmpty()) << messages.Messages().join('|').toStdString();
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
