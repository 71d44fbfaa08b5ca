// A script's file and printer dialogs offscreen: the window that owns each, found by its object
// name while it waits, with a stay-on-top window and a message that closes itself up.

#include "core/ui/ScreenFit.h"
#include "script/env/functions/FileDialogFunctions.h"
#include "script/ui/ScriptFileDialogBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct TSeenDialog {
    QString Name;
    QPointer<QWidget> Owner;
    bool OnTop = false;
};

// Opens each of the script's dialogs with the given window active, notes what it sees of the one
// that waits and cancels it.
std::vector<TSeenDialog> OpenAndCancelEach(QWidget* active)
{
    TScriptFileRequest save;
    save.Save = true;
    save.FileName = QStringLiteral("a.txt");
    const std::function<void()> opens[] = {
        [&save] { ScriptFileDialogs().AskFile(save); },
        [] { ScriptFileDialogs().AskPrinterSetup(); },
    };
    std::vector<TSeenDialog> seen;
    for (const auto& open : opens) {
        QApplication::setActiveWindow(active);
        QTimer::singleShot(0, [&seen] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen.push_back({dialog->objectName(), dialog->parentWidget(),
                            dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint)});
            dialog->reject();
        });
        open();
    }
    return seen;
}

}  // namespace

TEST(ScriptFileDialogBoxesTest, AScriptsDialogsBelongToTheWindowWorkedInAndOpenAboveAStayOnTopWindow)
{
    RegisterScriptFileDialogs(true);
    const auto shown = [](QWidget& window, const char* name) {
        window.setObjectName(QLatin1String(name));
        window.show();
    };
    QWidget main;
    shown(main, "MainWindow");
    QWidget comm(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    shown(comm, "CommunicationWindow");
    QWidget timed(&main, Qt::Window | Qt::WindowStaysOnTopHint);
    MarkClosesItself(timed);
    shown(timed, "TimedMessage");

    const struct {
        QWidget* active;
        QWidget* owner;
    } cases[] = {
        {&comm, &comm},   // asked from the stay-on-top window
        {&timed, &main},  // a message that closes itself is up: its own owner stands in
        {&main, &main},   // the stay-on-top window up beside: the dialogs open above it
    };
    for (const auto& c : cases) {
        const std::vector<TSeenDialog> seen = OpenAndCancelEach(c.active);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].Name, "ScriptFileDialog");
        EXPECT_EQ(seen[1].Name, "PrinterSetupDialog");
        for (const TSeenDialog& dialog : seen) {
            EXPECT_EQ(dialog.Owner, c.owner) << dialog.Name.toStdString() << " with " << c.active->objectName().toStdString();
            EXPECT_TRUE(dialog.OnTop) << dialog.Name.toStdString() << " with " << c.active->objectName().toStdString();
        }
    }
    timed.hide();
    comm.hide();
    QApplication::setActiveWindow(nullptr);
    RegisterScriptFileDialogs(false);
    EXPECT_EQ(ScriptFileDialogs().AskFile({}), QString()) << "without the windows a dialog answers cancel";
    EXPECT_FALSE(ScriptFileDialogs().AskPrinterSetup());
}
