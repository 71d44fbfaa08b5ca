// The station dialog offscreen on the fixture workspace, through its object names: a new station
// is stored on OK, input errors keep it open, and without the configuration right OK is
// disabled with the reason shown.

#include "core/base/LangTexts.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "platform/table/Table.h"
#include "shell/admin/MainWindowState.h"
#include "shell/admin/TypeConfig.h"
#include "shell/ui/MSDialog.h"
#include "tests/shell_ui/DialogFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Drives TMSDialog the way a user would and checks what reaches the workspace afterwards. A test
// prepares the dialog on a region node with an empty number for a new station, or on a station
// node with its number for an existing one. It fills child widgets found by object name, ends with
// Accept, an OK click or reject, then reads the parameters and the tree back. Fakes stand in for
// the logger driver and the camera. Rights, registered services and the symbol table are shared
// beyond one dialog, so tests set them before Prepare or Accept, and what a test registers it
// takes back.
class MSDialogTest : public DialogFixture {};

}  // namespace

TEST_F(MSDialogTest, NewStationIsStoredOnOk)
{
    TMSDialog dialog;
    dialog.Prepare(Region("000000000001"), QString());
    Look(dialog);
    EXPECT_TRUE(Child<QLineEdit>(dialog, "Nr_Edit")->isEnabled());
    // The blank inside the number makes it invalid, so the first Accept is refused with text 424,
    // filled in with the blank.
    Child<QLineEdit>(dialog, "Nr_Edit")->setText("1 2");
    Child<QLineEdit>(dialog, "Name_Edit")->setText("Echo");
    // setText does not emit textEdited, which Qt keeps for the user's typing, so the signal is
    // sent by hand for handlers that wait for it.
    Child<QLineEdit>(dialog, "Name_Edit")->textEdited("Echo");
    EXPECT_FALSE(dialog.Accept());
    EXPECT_EQ(messages.Messages().value(0), LangText1(424, " "));
    Child<QLineEdit>(dialog, "Nr_Edit")->setText("12");
    // The same dialog must still work after the refusal. The typed 12 is stored under the
    // ten-digit number 0000000012.
    ASSERT_TRUE(dialog.Accept());
    TMsParameter stored;
    ASSERT_TRUE(ReadStationParams(nullptr, ws.WorkspaceFolder(), "0000000012", 1, stored));
    EXPECT_EQ(stored.Name, "Echo");
    // The file and the tree are separate results of OK: the parameters can be read back and the
    // node must be there too.
    EXPECT_TRUE(FindStationNode(tree, 1, "0000000012"));
}

TEST_F(MSDialogTest, ExistingStationShowsItsSheetsAndMasksTheKey)
{
    TMSDialog dialog;
    dialog.Prepare(Station("0000000001"), "0000000001");
    Look(dialog);
    EXPECT_FALSE(Child<QLineEdit>(dialog, "Nr_Edit")->isEnabled());
    EXPECT_EQ(Child<QLineEdit>(dialog, "Name_Edit")->text(), "Alpha");
    EXPECT_EQ(Child<QLineEdit>(dialog, "Key_Edit")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Child<QComboBox>(dialog, "TimeZoneComboBox")->count(), 49);
    auto* pages = Child<QTabWidget>(dialog, "PageControl1");
    // The page index is looked up from the sheet widget, so the check holds when tabs are
    // reordered.
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(Child<QWidget>(dialog, "KVR7000_Sheet"))));
    // Unchanged: OK closes and writes nothing.
    const QStringList before = QDir(ws.StationFolder("0000000001")).entryList();
    EXPECT_TRUE(dialog.Accept());
    EXPECT_EQ(QDir(ws.StationFolder("0000000001")).entryList(), before);
}

TEST_F(MSDialogTest, WithoutConfigurationRightOkIsDisabledWithTheReason)
{
    // The right is withdrawn before the dialog is built, because the button and the reason are
    // checked straight after Prepare.
    CurrentRights.Configuration = false;
    TMSDialog dialog;
    dialog.Prepare(Station("0000000001"), "0000000001");
    EXPECT_FALSE(Child<QPushButton>(dialog, "OK_Button")->isEnabled());
    EXPECT_EQ(Child<QLabel>(dialog, "RightsLabel")->text(), LangText(629));
}

namespace {

// A KVR7000 driver that registers three stations and counts what the dialog hands back.
class TFakeKvr7000 : public IKvr7000Service {
public:
    // Reports that no row is stored, so the pause of 3500 which the dialog shows cannot come from
    // a saved row.
    TKvr7000LinkSettings LoadLinkSettings(const QString&, const QString&, bool& hasRow) override
    {
        hasRow = false;
        return {};
    }
    // Keeps one pause for each call, so the list tells both how often the dialog saved and with
    // which value.
    void SaveLinkSettings(const QString&, const QString&, const TKvr7000LinkSettings& settings) override
    {
        saved << settings.Pause;
    }
    // Records the arguments as one line, then answers with a flat list in which names and numbers
    // alternate: three pairs make six entries. The numbers come without padding, so "31" has to
    // end up as station 0000000031.
    QStringList RegisterStation(int country, int commune, int receiver, const QString& workspace,
                                const TKvr7000LinkSettings&) override
    {
        registered << QStringLiteral("%1 %2 %3 %4").arg(country).arg(commune).arg(receiver).arg(workspace);
        return {"10_12A_005 fichier collecte", "31", "10_12A_005 fichier glissant", "32",
                "10_12A_005 mémoire de masse", "33"};
    }
    QList<int> saved;
    QStringList registered;
};

}  // namespace

// Runs Accept twice on one dialog: first with no driver registered, which must store nothing, then
// with the fake one, which must yield three stations from a single OK.
TEST_F(MSDialogTest, Kvr7000RegistrationNeedsTheReceiverAndStoresThreeStations)
{
    TMSDialog dialog;
    dialog.Prepare(Region("000000000001"), QString());
    auto* protocol = Child<QComboBox>(dialog, "TypProtokollComboBox");
    protocol->setCurrentIndex(5);
    // setCurrentIndex alone does not emit activated, which Qt sends only when the user picks an
    // entry. Emitting it makes the dialog switch to automatic identification, which fills name and
    // number and locks the protocol list.
    protocol->activated(5);
    EXPECT_EQ(Child<QLineEdit>(dialog, "Name_Edit")->text(), "identification automatique");
    EXPECT_EQ(Child<QLineEdit>(dialog, "Nr_Edit")->text(), "0000");
    EXPECT_TRUE(Child<QLineEdit>(dialog, "Nr_Edit")->isReadOnly());
    EXPECT_FALSE(protocol->isEnabled());
    Child<QLineEdit>(dialog, "KVR7000CommuneEdit")->setText("298");
    Child<QLineEdit>(dialog, "KVR7000RecepeurEdit")->setText("5");
    auto* kvrSheet = Child<QWidget>(dialog, "KVR7000_Sheet");
    // The search starts at the sheet and not at the dialog, so it also proves where the panel
    // sits. No driver is registered at this point, yet the panel exists.
    EXPECT_TRUE(kvrSheet->findChild<QWidget*>("KVR7000LinkPanel"));
    Child<QTabWidget>(dialog, "PageControl1")->setCurrentWidget(kvrSheet);
    Look(dialog);
    // Without a receiver nothing is stored and the dialog stays open.
    EXPECT_FALSE(dialog.Accept());
    EXPECT_EQ(messages.Messages().value(0), LangText(8405));
    EXPECT_FALSE(FindStationNode(tree, 1, "0000000031"));

    TFakeKvr7000 driver;
    // The registry gets a plain pointer to a local object, so it has to be taken out again before
    // the test returns.
    TService<IKvr7000Service>::Register(&driver);
    Child<QLineEdit>(dialog, "FEdit2")->setText("x");  // not a number: the kept pause comes back
    EXPECT_EQ(Child<QLineEdit>(dialog, "FEdit2")->text(), "3500");
    Child<QLineEdit>(dialog, "FEdit2")->setText("4000");
    // A click into an edit selects its value whole.
    auto* attempts = Child<QLineEdit>(dialog, "FEdit3");
    // Only the release is sent, straight to the edit. sendEvent returns after delivery, so the
    // selection can be checked on the next line.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), attempts->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(attempts, &release);
    EXPECT_EQ(attempts->selectedText(), attempts->text());
    // The result is kept rather than asserted here: ASSERT_TRUE leaves the test at once on
    // failure, and the registry would then still point to the destroyed driver.
    const bool stored = dialog.Accept();
    TService<IKvr7000Service>::Register(nullptr);
    ASSERT_TRUE(stored) << messages.Messages().join('|').toStdString();
    // Country 16 is the dialog's own value; 298 and 5 were typed, and 1 is the workspace. In
    // hexadecimal 16 is 10 and 298 is 12A (256 + 2 * 16 + 10), which matches the 10_12A_005 in the
    // fake's names.
    EXPECT_EQ(driver.registered, QStringList({"16 298 5 1"}));
    for (const char* number : {"0000000031", "0000000032", "0000000033"})
        EXPECT_TRUE(FindStationNode(tree, 1, number)) << number;
    // The last name must land on the last number, with its accented letter intact.
    EXPECT_EQ(FindStationNode(tree, 1, "0000000033")->Data()->Name, "10_12A_005 mémoire de masse");
    // Exactly one save, with the last pause typed; the rejected "x" and the kept 3500 never
    // reached the driver.
    EXPECT_EQ(driver.saved, QList<int>({4000}));
}

// Tries two ways of keeping nothing with the driver registered: Cancel with the right, and Accept
// without it.
TEST_F(MSDialogTest, Kvr7000LinkSettingsAreKeptOnlyOnOkWithTheRight)
{
    TFakeKvr7000 driver;
    TService<IKvr7000Service>::Register(&driver);
    {
        // The inner scope destroys the dialog before the list is checked, so a save made while
        // closing would show up as well.
        TMSDialog dialog;
        dialog.Prepare(Region("000000000001"), QString());
        auto* protocol = Child<QComboBox>(dialog, "TypProtokollComboBox");
        protocol->setCurrentIndex(5);
        protocol->activated(5);
        Child<QLineEdit>(dialog, "FEdit2")->setText("4000");
        dialog.reject();  // Cancel keeps nothing
    }
    EXPECT_TRUE(driver.saved.isEmpty());
    CurrentRights.Configuration = false;
    {
        TMSDialog dialog;
        dialog.Prepare(Region("000000000001"), QString());
        auto* protocol = Child<QComboBox>(dialog, "TypProtokollComboBox");
        protocol->setCurrentIndex(5);
        protocol->activated(5);
        Child<QRadioButton>(dialog, "KVR7000EntreeHex")->setChecked(true);
        // Accept is called directly, past the OK button. Without the right it still reports
        // success and closes, but must neither save nor register.
        EXPECT_TRUE(dialog.Accept());
    }
    // Only EXPECT checks come before this line, and they do not leave the test, so the driver is
    // taken out even when one fails.
    TService<IKvr7000Service>::Register(nullptr);
    EXPECT_TRUE(driver.saved.isEmpty());
    EXPECT_TRUE(driver.registered.isEmpty());
    EXPECT_TRUE(ProgramOptions.KVR_Adr_Dec);  // the entry mode is no more kept than the rest
}

namespace {

// Answers each request for the camera's picture with a few bytes.
class TCameraPeer : public QTcpServer {
public:
    // Each new connection gets a handler that drops whatever has arrived and sends a fixed reply.
    // Content-Length 4 matches the four bytes of "JPEG", so both must change together.
    // disconnectFromHost closes only after the pending bytes are written. All of it runs from
    // signals, so the test must keep the event loop going.
    TCameraPeer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write("HTTP/1.0 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nJPEG");
                socket->disconnectFromHost();
            });
        });
        // Without a port argument the system picks a free one, so Address() is usable only after
        // this call.
        listen(QHostAddress::LocalHost);
    }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(serverPort()); }
};

// Notes the objects a modal window blocks, as Qt tells them.
class TBlockedObjects : public QObject {
public:
    // A filter on the application object sees events before their receivers do, whichever window
    // they are for. It has to be installed before the modal dialog is shown, or the blocking
    // events are missed.
    TBlockedObjects() { QCoreApplication::instance()->installEventFilter(this); }
    ~TBlockedObjects() override { QCoreApplication::instance()->removeEventFilter(this); }
    // Qt may tell the widget or its native window, so both are looked up. A widget without a
    // native window gives null here, which is never in the set.
    bool Blocked(QWidget* window) const
    {
        return blocked.contains(window) || blocked.contains(window->windowHandle());
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::WindowBlocked)
            blocked.insert(object);
        else if (event->type() == QEvent::WindowUnblocked)
            blocked.remove(object);
        // Returning false lets the event go on to its receiver; the filter only listens.
        return false;
    }

private:
    // Pointers are compared, never followed.
    QSet<QObject*> blocked;
};

}  // namespace

// The picture window must stay usable although the dialog that opened it blocks the rest of the
// application.
TEST_F(MSDialogTest, CameraPictureOpensWithinReachWhileTheDialogIsModal)
{
    TCameraPeer camera;
    TBlockedObjects blocked;
    QWidget mainWindow;
    mainWindow.show();
    // Created with the main window as parent, so an early return through ASSERT_TRUE still
    // destroys it along with that window.
    auto* dialog = new TMSDialog(&mainWindow);
    dialog->Prepare(Station("0000000001"), "0000000001");
    // Modality takes effect when a window is shown, so it is set first. show() is used and not
    // exec(), which would hold the test until the dialog closed.
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    ASSERT_EQ(QApplication::activeModalWidget(), dialog);
    Child<QLineEdit>(*dialog, "CameraIPEdit")->setText(camera.Address());
    Child<QPushButton>(*dialog, "GetCameraImageButton")->click();
    QWidget* picture = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            // The dialog hands out no pointer to the picture window, so it is searched for by
            // object name among the top-level windows.
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->objectName() == QLatin1String("CameraForm") && window->isVisible())
                    picture = window;
            return picture != nullptr;
        },
        5000));
    QCoreApplication::processEvents();
    ShowForALook(*picture);
    // The dialog stays the active modal window: the picture opens beside it and does not take over
    // the modality.
    EXPECT_EQ(QApplication::activeModalWidget(), dialog);
    // Centred on the screen, not wherever the window manager finds room.
    EXPECT_LE((picture->geometry().center() - picture->screen()->availableGeometry().center()).manhattanLength(), 4);
    EXPECT_FALSE(blocked.Blocked(picture));
    // The counter-check: the main window is blocked, so the filter does receive the events and the
    // line above means something.
    EXPECT_TRUE(blocked.Blocked(&mainWindow));
    delete dialog;
}

TEST_F(MSDialogTest, VariablesTypedForANewStationReachBothTablesAndComeBack)
{
    auto* dialog = new TMSDialog;
    dialog->Prepare(Region("000000000001"), QString());
    dialog->show();
    auto* memo = Child<QPlainTextEdit>(*dialog, "IniMemo");
    // A fresh record's blank padding is not shown: what is typed starts the text.
    EXPECT_EQ(memo->toPlainText(), QString());
    Child<QLineEdit>(*dialog, "Nr_Edit")->setFocus();
    // Typing goes to the focused control. Enter then moves the focus on, so the next text lands in
    // the control after the number.
    Type(*dialog, "12");
    PressEnter(*dialog);
    Type(*dialog, "Echo");
    memo->setFocus();
    Type(*dialog, "UVFNR=ABC");
    Child<QPushButton>(*dialog, "OK_Button")->click();
    EXPECT_FALSE(dialog->isVisible());
    delete dialog;

    TMsParameter stored;
    ASSERT_TRUE(ReadStationParams(nullptr, ws.WorkspaceFolder(), "0000000012", 1, stored));
    // Trimmed, because the stored text may carry blank padding.
    EXPECT_EQ(stored.IniText.trimmed(), "UVFNR=ABC");
    // The same entry is read by a second route: GetUvfNumber must give the part after the equals
    // sign.
    EXPECT_EQ(GetUvfNumber(ws.WorkspaceFolder(), "0000000012"), "ABC");
    TMSDialog reopened;
    reopened.Prepare(FindStationNode(tree, 1, "0000000012"), "0000000012");
    EXPECT_EQ(Child<QPlainTextEdit>(reopened, "IniMemo")->toPlainText(), "UVFNR=ABC");
}

TEST_F(MSDialogTest, MemosHoldNoMoreThanTheirCellKeeps)
{
    TMSDialog dialog;
    dialog.Prepare(Station("0000000001"), "0000000001");
    dialog.show();
    for (const char* name : {"IniMemo", "Notiz_Memo"}) {
        auto* memo = Child<QPlainTextEdit>(dialog, name);
        memo->setFocus();
        // 240 characters, one line break and the first 9 of the next 16 make 250, so "9abcdef" is
        // cut off. The line break counts as a character.
        Type(dialog, QString(240, 'x'));
        PressEnter(dialog);
        Type(dialog, "0123456789abcdef");
        EXPECT_EQ(memo->toPlainText().size(), 250) << name;
        EXPECT_TRUE(memo->toPlainText().endsWith("\n012345678")) << name;
    }
    Child<QPushButton>(dialog, "OK_Button")->click();
    TMsParameter stored;
    ASSERT_TRUE(ReadStationParams(nullptr, ws.WorkspaceFolder(), "0000000001", 1, stored));
    // Compared without trimming, unlike the note: the text itself must end here.
    EXPECT_TRUE(stored.IniText.endsWith("\n012345678"));
    EXPECT_TRUE(stored.Note.trimmed().endsWith("\n012345678"));
}

// The station's survey coordinates and map point show as typed ("0.#####"), never with the
// digits of the stored single.
TEST_F(MSDialogTest, StoredCoordinatesShowAsTyped)
{
    for (const char* typed : {"123.45", "0.1", "4.9", "12.7", "518910.3"}) {
        TMsParameter p;
        ASSERT_TRUE(ReadStationParams(nullptr, ws.WorkspaceFolder(), "0000000001", 1, p));
        // One value goes into all four fields as a single. 518910.3 is the hard case: the nearest
        // single is 518910.3125, which five decimals would show in full, while the edit must read
        // 518910.3.
        p.Easting = p.Northing = p.MapX[1] = p.MapY[1] = QString::fromLatin1(typed).toFloat();
        ASSERT_TRUE(WriteStationParams(ws.WorkspaceFolder(), "0000000001", p, 1));
        TMSDialog dialog;
        dialog.Prepare(Station("0000000001"), "0000000001");
        for (const char* edit : {"rechts_Edit", "hoch_Edit", "map_x_Edit", "map_y_Edit"})
            EXPECT_EQ(Child<QLineEdit>(dialog, edit)->text(), typed) << edit;
    }
}

TEST_F(MSDialogTest, EnterMovesFromControlToControlAndTheNameTakesTheFirstKeys)
{
    TMSDialog dialog;
    dialog.Prepare(Region("000000000001"), QString());
    dialog.show();
    // For a new station the number can be edited too, yet the name has the focus when the dialog
    // appears.
    EXPECT_EQ(Focused(dialog), "Name_Edit");
    Type(dialog, "Foxtrot");
    PressEnter(dialog);
    EXPECT_EQ(Focused(dialog), "Ort_Edit");
    // In a QDialog Enter normally presses the default button, so the dialog still being open shows
    // that it only moved the focus.
    EXPECT_TRUE(dialog.isVisible());
    Type(dialog, "Weir");
    PressEnter(dialog);
    EXPECT_EQ(Focused(dialog), "Notiz_Memo");
    // The memos keep Enter for their lines.
    Type(dialog, "a");
    PressEnter(dialog);
    Type(dialog, "b");
    EXPECT_EQ(Child<QPlainTextEdit>(dialog, "Notiz_Memo")->toPlainText(), "a\nb");
    EXPECT_EQ(Focused(dialog), "Notiz_Memo");
    // In the map's y field Enter neither moves on nor presses OK.
    Child<QTabWidget>(dialog, "PageControl1")->setCurrentWidget(Child<QWidget>(dialog, "Karte_Sheet"));
    // The sheet is brought to the front first, since an edit on a hidden page cannot hold the
    // focus.
    Child<QLineEdit>(dialog, "map_y_Edit")->setFocus();
    PressEnter(dialog);
    EXPECT_EQ(Focused(dialog), "map_y_Edit");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Child<QLineEdit>(dialog, "Name_Edit")->text(), "Foxtrot");
    EXPECT_EQ(Child<QLineEdit>(dialog, "Ort_Edit")->text(), "Weir");
    // None of the Enter presses may have stored a station under the number zero.
    EXPECT_FALSE(FindStationNode(tree, 1, "0000000000"));
}

TEST_F(MSDialogTest, AlarmAndOutputTypeListsOfferNothingAndStoreNone)
{
    TMSDialog dialog;
    dialog.Prepare(Station("0000000001"), "0000000001");
    Child<QTabWidget>(dialog, "PageControl1")->setCurrentWidget(Child<QWidget>(dialog, "Komm_Sheet"));
    Look(dialog);
    auto* alarm = Child<QComboBox>(dialog, "TypAlarmComboBox");
    auto* output = Child<QComboBox>(dialog, "TypAusgabeComboBox");
    EXPECT_EQ(alarm->count(), 0);
    EXPECT_FALSE(alarm->isEnabled());
    EXPECT_FALSE(Child<QLabel>(dialog, "TypAlarmComboBoxLabel")->isEnabled());
    EXPECT_EQ(Child<QLabel>(dialog, "TypAlarmComboBoxLabel")->text(), LangText(442));
    EXPECT_EQ(output->count(), 0);
    // Both lists are empty, but only the alarm list is disabled; the output list stays enabled.
    EXPECT_TRUE(output->isEnabled());
    EXPECT_EQ(Child<QLabel>(dialog, "TypAusgabeComboBoxLabel")->text(), LangText(443));
    // OK writes nothing for an unchanged station, so the place is edited to make it write. Only
    // then do the stored types say something about this dialog.
    Child<QLineEdit>(dialog, "Ort_Edit")->setText("Quay");
    Child<QLineEdit>(dialog, "Ort_Edit")->textEdited("Quay");
    ASSERT_TRUE(dialog.Accept());
    TMsParameter stored;
    ASSERT_TRUE(ReadStationParams(nullptr, ws.WorkspaceFolder(), "0000000001", 1, stored));
    // An empty combo box has the current index -1, and that is what must be stored.
    EXPECT_EQ(stored.AlarmType, -1);
    EXPECT_EQ(stored.OutputType, -1);
}

TEST_F(MSDialogTest, DeleteInTheTimeZoneListTakesTheStationBackToNoTimeZone)
{
    {
        TMSDialog dialog;
        dialog.Prepare(Station("0000000001"), "0000000001");
        dialog.show();
        auto* zone = Child<QComboBox>(dialog, "TimeZoneComboBox");
        EXPECT_EQ(Child<QLabel>(dialog, "UTCLabel")->text(), "UTC/GMT");
        zone->setCurrentIndex(26);
        zone->activated(26);
        ASSERT_TRUE(dialog.Accept());
    }
    TMsParameter stored;
    ASSERT_TRUE(ReadStationParams(nullptr, ws.WorkspaceFolder(), "0000000001", 1, stored));
    // The list index itself is stored: 26 comes back and is shown as +01:00 when the dialog is
    // reopened.
    EXPECT_EQ(stored.TimeZone, 26);

    TMSDialog dialog;
    dialog.Prepare(Station("0000000001"), "0000000001");
    dialog.show();
    auto* zone = Child<QComboBox>(dialog, "TimeZoneComboBox");
    EXPECT_EQ(zone->currentText(), "+01:00");
    zone->setFocus();
    // The key goes straight to the list. Index -1 means no entry is selected, and it is stored as
    // it is, replacing the 26.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(zone, &press);
    EXPECT_EQ(zone->currentIndex(), -1);
    ASSERT_TRUE(dialog.Accept());
    ASSERT_TRUE(ReadStationParams(nullptr, ws.WorkspaceFolder(), "0000000001", 1, stored));
    EXPECT_EQ(stored.TimeZone, -1);
}

TEST_F(MSDialogTest, ANewStationIsPlacedOnTheDialogsMapWithATypeOfTheMapConfiguration)
{
    // The symbol table is global, so it is copied here and put back at the end for the tests that
    // follow.
    const TSymbolTypeTable kept = StationTypes;
    StationTypes = TSymbolTypeTable{};
    StationTypes.Count = 2;
    // Types are counted from 1, the combo box from 0. List entry 1 is therefore Types[2],
    // "Weather", and picking it must store symbol 2.
    StationTypes.Types[1] = {QStringLiteral("Any"), QChar(u'A'), 0};
    StationTypes.Types[2] = {QStringLiteral("Weather"), QChar(u'W'), 0};
    {
        TMSDialog dialog;
        dialog.Prepare(Region("000000000001"), QString());
        dialog.show();
        Child<QLineEdit>(dialog, "Nr_Edit")->setText("13");
        Child<QLineEdit>(dialog, "Name_Edit")->setText("Foxtrot");
        Child<QTabWidget>(dialog, "PageControl1")->setCurrentWidget(Child<QWidget>(dialog, "Karte_Sheet"));
        // Lets the layout settle, so that the map has its real size when its centre is worked out
        // below.
        QApplication::processEvents();
        EXPECT_TRUE(Child<QPushButton>(dialog, "Voll_Button")->isEnabled());
        auto* symbols = Child<QComboBox>(dialog, "MapSymbolComboBox");
        ASSERT_EQ(symbols->count(), 2);
        // The first entry shows language text 318 and not the configured name "Any".
        EXPECT_EQ(symbols->itemText(0), LangText(318));
        EXPECT_EQ(symbols->itemText(1), "Weather");
        symbols->setCurrentIndex(1);
        symbols->activated(1);
        auto* map = Child<QWidget>(dialog, "Map");
        auto* x = Child<QLineEdit>(dialog, "map_x_Edit");
        ASSERT_EQ(x->text(), "0");
        const QPointF centre(map->width() / 2.0, map->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, centre, map->mapToGlobal(centre), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(map, &press);
        ASSERT_NE(x->text(), "0");
        ASSERT_TRUE(dialog.Accept());
        TMsParameter stored;
        ASSERT_TRUE(ReadStationParams(nullptr, ws.WorkspaceFolder(), "0000000013", 1, stored));
        // The edit shows the point as "0.#####"; the point itself is stored.
        const qsizetype point = x->text().indexOf('.');
        EXPECT_TRUE(point < 0 || x->text().size() - point - 1 <= 5) << x->text().toStdString();
        // The edit rounds to five decimals, so it may differ from the stored point by half of the
        // last one, 0.000005.
        EXPECT_NEAR(stored.MapX[1], x->text().toFloat(), 0.5e-5);
        EXPECT_NE(stored.MapY[1], 0);
        EXPECT_EQ(stored.MapSymbol, 2);
        const TTreeNode* node = FindStationNode(tree, 1, "0000000013");
        ASSERT_TRUE(node);
        // The tree node must carry the symbol as well as the stored parameters.
        EXPECT_EQ(node->DataAs<TMS>()->MapSymbol, 2);
    }
    StationTypes = kept;
}

TEST_F(MSDialogTest, TheStationPictureFillsItsSheet)
{
    QImage picture(80, 60, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // The picture is saved before Prepare, because the visible sheet is expected to follow from
    // it.
    ASSERT_TRUE(picture.save(QDir(ws.StationFolder("0000000001")).filePath("station.bmp")));
    TMSDialog dialog;
    dialog.Prepare(Station("0000000001"), "0000000001");
    dialog.resize(620, 520);
    dialog.show();
    auto* pages = Child<QTabWidget>(dialog, "PageControl1");
    auto* sheet = Child<QWidget>(dialog, "Image_Sheet");
    ASSERT_TRUE(pages->isTabVisible(pages->indexOf(sheet)));
    pages->setCurrentWidget(sheet);
    QApplication::processEvents();
    // The picture is only 60 pixels high and the dialog 520, so a label that kept the picture's
    // size would fall well short of half the sheet.
    EXPECT_GT(Child<QLabel>(dialog, "Station_Image")->height(), sheet->height() / 2);
}

// Opened while a stay-on-top window (the communication window) is shown, Properties belongs to the
// window it was opened from and opens above the stay-on-top one, not under it; that window closing
// meanwhile leaves the dialog open.
TEST_F(MSDialogTest, PropertiesOpenOverAStayOnTopWindow)
{
    // Makes OpenShellWindow able to open this dialog; the empty registration at the end takes that
    // back.
    RegisterStationDialog();
    QWidget mainWindow;
    mainWindow.show();
    QApplication::setActiveWindow(&mainWindow);
    // On the heap and without a parent, so that it can be deleted while the dialog is open.
    auto* onTop = new QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    onTop->show();
    TShellWindowRequest request;
    request.Workspace = 1;
    request.Node = Station("0000000001");
    request.Station = "0000000001";
    QWidget* owner = nullptr;
    bool onTopToo = false;
    bool stillOpen = false;
    // OpenShellWindow returns only once the dialog is closed, so the checks are queued beforehand
    // and run inside its event loop. The reject there is what lets the call return, with false.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TMSDialog*>(QApplication::activeModalWidget());
        owner = dialog ? dialog->parentWidget() : nullptr;
        onTopToo = dialog && dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        if (dialog)
            dialog->reject();
    });
    EXPECT_FALSE(OpenShellWindow(TShellWindow::StationDialog, request));
    EXPECT_EQ(owner, &mainWindow);
    EXPECT_TRUE(onTopToo);
    // The main window is made active again, so that the second opening starts from the same owner.
    QApplication::setActiveWindow(&mainWindow);
    QTimer::singleShot(0, [&] {
        // Qt deletes children with their parent. The dialog belongs to the main window and not to
        // this one, so it must survive.
        delete onTop;
        auto* dialog = qobject_cast<TMSDialog*>(QApplication::activeModalWidget());
        stillOpen = dialog && dialog->isVisible();
        if (dialog)
            dialog->reject();
    });
    EXPECT_FALSE(OpenShellWindow(TShellWindow::StationDialog, request));
    EXPECT_TRUE(stillOpen);
    RegisterShellWindow(TShellWindow::StationDialog, {});
}

TEST_F(MSDialogTest, AnAddressShowsAsTypedAndIsStoredWithLeadingZeros)
{
    TMSDialog dialog;
    dialog.Prepare(Station("0000000001"), "0000000001");
    dialog.show();
    Child<QTabWidget>(dialog, "PageControl1")->setCurrentWidget(Child<QWidget>(dialog, "Komm_Sheet"));
    auto* address = Child<QLineEdit>(dialog, "Adresse_Edit");
    address->setFocus();
    // Selecting the whole address makes the typed digits replace it instead of adding to it.
    address->selectAll();
    Type(dialog, "12");
    EXPECT_EQ(address->displayText().trimmed(), "12");
    ASSERT_TRUE(dialog.Accept());
    TMsParameter stored;
    ASSERT_TRUE(ReadStationParams(nullptr, ws.WorkspaceFolder(), "0000000001", 1, stored));
    // The stored address is filled up to four digits, so 12 becomes 0012, while the edit showed it
    // without the zeros.
    EXPECT_EQ(stored.Address, "0012");
}
