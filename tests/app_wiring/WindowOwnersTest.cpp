// Every dialog, question and editor a user reaches from the stay-on-top communication window, from
// a graph window and while a timed message is up, on the program started as main() starts it: the
// window it belongs to, and whether it stands above the communication window. Offscreen there is
// no window manager, so "above" is read as one applies it: a window with the stay-on-top mark, or
// a transient of a shown window that stands above (a transient of a window that has gone is not).

#include "comm/ui/CommMainDlgForm.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/stations/StationTree.h"
#include "core/ui/ProgramEnd.h"
#include "graph/ui/GraphForm.h"
#include "graph/ui/GraphWindowService.h"
#include "platform/settings/Registry.h"
#include "shell/ui/Vantor3Form.h"
#include "tests/app_wiring/ExampleProgram.h"
#include "tests/app_wiring/ProgramBoxes.h"
#include "tests/comm_link/DirectLinePath.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

const QString OwnersStation = QStringLiteral("0000001001");

// Whether a window manager keeps the window above onTop: it stays on top itself, or it is a
// transient of a shown window that does (or of onTop).
bool StandsAbove(const QWidget* window, const QWidget* onTop)
{
    if (window == onTop)
        return false;
    for (const QWidget* w = window; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        if (w != window && !w->isVisible())
            return false;
        if (w == onTop || w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return true;
    }
    return false;
}

struct TShownWindow {
    QPointer<QWidget> Window;
    QString Name;
    QPointer<QWidget> Owner;
    bool Above = false;
};

// Records every window of the program as it is shown, with its owner and its place against the
// communication window; modal ones are answered at once (Cancel or No; OK or Yes where confirmed),
// unless held.
class TShownWindows : public QObject {
public:
    explicit TShownWindows(const QWidget* onTop) : onTop(onTop) { qApp->installEventFilter(this); }
    ~TShownWindows() override { qApp->removeEventFilter(this); }
    std::vector<TShownWindow> Shown;
    std::function<bool(const QWidget&)> Hold = [](const QWidget&) { return false; };
    bool Confirm = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Show || !window || !window->isWindow() || window->windowType() == Qt::Popup ||
            window->windowType() == Qt::ToolTip)
            return false;
        const QString name = window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                             : window->objectName();
        QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        Shown.push_back({window, name, owner, StandsAbove(window, onTop)});
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog && dialog->isModal() && !Hold(*dialog))
            QMetaObject::invokeMethod(dialog, [this, d = QPointer<QDialog>(dialog)] { Answer(d); }, Qt::QueuedConnection);
        return false;
    }

private:
    void Answer(QDialog* dialog) const
    {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QAbstractButton* yes = box ? (box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)
                                                                     : box->button(QMessageBox::Ok))
                                   : nullptr;
        // A dialog's own Cancel button closes it without the question that closing it otherwise asks.
        auto* cancel = dialog ? dialog->findChild<QPushButton*>(QStringLiteral("CancelButton")) : nullptr;
        if (Confirm && yes)
            yes->click();
        else if (cancel)
            cancel->click();
        else if (dialog)
            dialog->reject();
    }

    const QWidget* onTop;
};

class WindowOwnersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartExampleProgram(home.path(), settings.path(), jobs, queue);
        if (HasFatalFailure())
            return;
        main = new TVantor3Form;
        main->ConfirmClose = [] { return true; };
        main->show();
        const TShellWindowRequest request = SensorRequest();
        ASSERT_TRUE(OpenShellWindow(TShellWindow::CommunicationWindow, request));
        comm = Shown<TUV3KomMainDlgFrm>();
        ASSERT_NE(comm, nullptr);
        ASSERT_TRUE(comm->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        ASSERT_TRUE(OpenShellWindow(TShellWindow::EvaluateSensor, request));
        auto* graphs = dynamic_cast<TGraphWindowService*>(TService<IGraphWindowService>::Get());
        ASSERT_TRUE(graphs && !graphs->Windows().isEmpty());
        graph = graphs->Windows().last();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (main) {
            EXPECT_TRUE(CloseProgram(main, nullptr, QDeadlineTimer(ProgramClosingBoundMs)));
        }
        TService<IMessageQueueService>::Register(nullptr);
        TService<IJobSchedulerService>::Register(nullptr);
        SetSettingsFolder({});
        ProgramOptions = TProgramOptions();
        SelectedNode = nullptr;
    }
    template <class Window>
    static Window* Shown()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<Window*>(window); found && found->isVisible())
                return found;
        return nullptr;
    }
    TShellWindowRequest SensorRequest() const
    {
        TShellWindowRequest request;
        request.Workspace = 1;
        request.Station = OwnersStation;
        request.Sensor = QStringLiteral("0001");
        request.Node = FindStationNode(main->StationTree(), 1, OwnersStation);
        return request;
    }

    QTemporaryDir home;
    QTemporaryDir settings;
    TGermanFormats formats;
    TJobScheduler jobs;
    TMessageQueue queue{[] { return ProgramDir(); }};
    TVantor3Form* main = nullptr;
    QPointer<TUV3KomMainDlgFrm> comm;
    QPointer<TGraphForm> graph;
};

}  // namespace

TEST_F(WindowOwnersTest, EveryDialogAndQuestionBelongsToItsWindowAndStandsAboveTheCommunicationWindow)
{
    const TProgramBoxes boxes;
    const int path = SaveDirectLinePath(QStringLiteral("Owners line"), 5);
    ASSERT_GE(path, 0);
    comm->SelectCommPath(path);
    const auto question = [] { AskUser({.Text = QStringLiteral("Delete?"), .NoByDefault = true}); };
    const auto message = [] { ShowMessage(QStringLiteral("A message")); };
    const auto shell = [this](TShellWindow window) { return [this, window] { OpenShellWindow(window, SensorRequest()); }; };
    const auto item = [](QWidget* window, const char* name) {
        return [window, name] { window->findChild<QAction*>(QString::fromLatin1(name))->trigger(); };
    };
    const struct {
        const char* Scenario;
        std::function<QWidget*()> From;  // the window the user works in
        std::function<void()> Open;
        const char* Opened;
        std::function<QWidget*()> Owner;
        bool Confirm = false;  // questions on the way answered OK
    } cases[] = {
        {"a message from the communication window", [&] { return comm.data(); }, message, "ProgramMessageBox",
         [&] { return comm.data(); }},
        {"a question from the communication window", [&] { return comm.data(); }, question, "QuestionBox",
         [&] { return comm.data(); }},
        {"the path dialog", [&] { return comm.data(); },
         [&] { comm->findChild<QPushButton*>(QStringLiteral("ButKomWegEdit"))->click(); }, "UV3KomPortDlgFrm",
         [&] { return comm.data(); }},
        {"deleting the path", [&] { return comm.data(); },
         [&] { comm->findChild<QPushButton*>(QStringLiteral("ButKomWegDel"))->click(); }, "QuestionBox",
         [&] { return comm.data(); }},
        {"Sensor Properties from the tree beside it", [&] { return static_cast<QWidget*>(main); },
         shell(TShellWindow::SensorDialog), "SensorDialog", [&] { return static_cast<QWidget*>(main); }},
        {"Station Properties from the tree beside it", [&] { return static_cast<QWidget*>(main); },
         shell(TShellWindow::StationDialog), "MSDialog", [&] { return static_cast<QWidget*>(main); }},
        {"the options beside it", [&] { return static_cast<QWidget*>(main); }, shell(TShellWindow::OptionsDialog),
         "V3OptionsForm", [&] { return static_cast<QWidget*>(main); }},
        {"the alarm levels beside it", [&] { return static_cast<QWidget*>(main); },
         shell(TShellWindow::AlarmLevelBrowser), "AlarmLevelBrowserForm", [&] { return static_cast<QWidget*>(main); }},
        {"a message from the graph window", [&] { return graph.data(); }, message, "ProgramMessageBox",
         [&] { return comm.data(); }},
        {"the trend dialog", [&] { return graph.data(); }, item(graph, "TrendMenuItem"), "TrendDlg",
         [&] { return graph.data(); }},
        {"a new info entry", [&] { return graph.data(); }, item(graph, "NewSSInfoMenuItem"), "InfoForm",
         [&] { return graph.data(); }, true},
    };
    for (const auto& c : cases) {
        TShownWindows shown(comm);
        shown.Confirm = c.Confirm;
        QApplication::setActiveWindow(c.From());
        c.Open();
        ASSERT_TRUE(PumpUntil([&] {
            return std::any_of(shown.Shown.begin(), shown.Shown.end(),
                               [&](const TShownWindow& s) { return s.Name == QLatin1String(c.Opened); });
        }, 5000)) << c.Scenario;
        for (const TShownWindow& s : shown.Shown) {
            if (s.Name != QLatin1String(c.Opened))
                continue;
            EXPECT_EQ(s.Owner.data(), c.Owner()) << c.Scenario << ": "
                                                 << (s.Owner ? s.Owner->objectName().toStdString() : "no owner");
            EXPECT_TRUE(s.Above) << c.Scenario;
            if (s.Window && !s.Window->isModal())
                s.Window->close();
        }
        QApplication::processEvents();
    }
}

// A file of the handheld that could not be copied shows its error for some seconds; the deletion
// question that the run's end asks meanwhile belongs to the communication window, not to the box
// that closes itself, and stays above that window once the box has gone.
TEST_F(WindowOwnersTest, AQuestionAskedWhileATimedMessageIsUpOutlivesTheMessageAboveTheCommunicationWindow)
{
    const TProgramBoxes boxes;
    TShownWindows shown(comm);
    QPointer<QWidget> timed;
    QString timedName;
    QPointer<QWidget> asked;
    bool aboveAfterwards = false;
    shown.Hold = [](const QWidget& window) {
        return window.objectName() == QLatin1String("TimerMessageForm") ||
               window.objectName() == QLatin1String("QuestionBox");
    };
    QApplication::setActiveWindow(comm);
    QTimer::singleShot(0, comm, [&] {
        // Inside the timed message, as the run's end comes: the question, then the message's end.
        timed = QApplication::activeModalWidget();
        timedName = timed ? timed->objectName() : QString();
        QTimer::singleShot(1500, comm, [&] {
            asked = QApplication::activeModalWidget();
            aboveAfterwards = asked && asked->isVisible() && (!timed || !timed->isVisible()) && StandsAbove(asked, comm);
            if (auto* box = qobject_cast<QMessageBox*>(asked.data()))
                box->button(QMessageBox::No)->click();
        });
        AskUser({.Text = QStringLiteral("Delete the copied files?"), .NoByDefault = true});
    });
    ShowSelfClosingMessage(QStringLiteral("VANTOR3"), QStringLiteral("Unable to open source file"), 1);
    EXPECT_EQ(timedName, QStringLiteral("TimerMessageForm"));
    const std::vector<TShownWindow>& seen = shown.Shown;
    const auto question = std::find_if(seen.begin(), seen.end(),
                                       [](const TShownWindow& s) { return s.Name == QLatin1String("QuestionBox"); });
    ASSERT_NE(question, seen.end());
    EXPECT_EQ(question->Owner.data(), comm.data())
        << (question->Owner ? question->Owner->objectName().toStdString() : "no owner");
    EXPECT_TRUE(aboveAfterwards);
}
