// Script windows offscreen, through their object names: controls built by a script, handlers
// bound and unbound, a close asked for inside a click handler, a close refused while the program
// runs, properties by name, the window's key preview, and the program kept alive by its windows
// until the last one closes.

#include "script/ui/ScriptForm.h"

#include "core/base/MessageService.h"
#include "core/stations/StationTree.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/env/RunningPrograms.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/StationTreePanel.h"
#include "tests/script_ui/ScriptWindowFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Drives script windows from both sides: Run executes a script in the fixture's context, and the
// test then finds the windows and controls it left behind by object name and clicks, types or
// drops on them. Most handlers write into a control named Log, so a test reads there what the
// script saw. The main block ends before Run returns, yet the program stays alive while its window
// is open, which is why later clicks still find their handlers. A closed window is hidden first
// and deleted later, so tests call Flush before they check that the form or its program is gone.
class ScriptFormTest : public ScriptWindowFixture {
protected:
    void SetUp() override { RegisterScriptFormService(true); }
    void TearDown() override
    {
        // The context is closed while the form service is still registered; in the opposite order,
        // windows a test left open would have to end without the service behind them.
        CloseContext();
        RegisterScriptFormService(false);
    }
    // The name is compared exactly, and window names are stored in upper case, so a window created
    // as 'Input' is found as "INPUT". Null means that no such window is showing.
    static TScriptForm* Form(const QString& name)
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* form = dynamic_cast<TScriptForm*>(widget);
            // The visibility check makes a window that is closed but still waiting for its
            // deletion count as gone.
            if (form != nullptr && form->objectName() == name && form->isVisible()) {
                return form;
            }
        }
        return nullptr;
    }
    // Counts across the whole application and not per context, with the same visibility rule as
    // Form, so a closed window drops out before its object is deleted.
    static int FormCount()
    {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            count += dynamic_cast<TScriptForm*>(widget) != nullptr && widget->isVisible() ? 1 : 0;
        }
        return count;
    }
    // Null stands both for a missing window and for a missing control or one of another widget
    // class. Unlike window names, control names keep the case the script gave them, so "Edit1" has
    // to be asked for as written.
    template <class T> static T* Control(const QString& form, const char* name)
    {
        TScriptForm* window = Form(form);
        return window != nullptr ? window->findChild<T*>(name) : nullptr;
    }
};

TEST_F(ScriptFormTest, ScriptBuildsControlsAndReadsThemBack)
{
    // Two statements repeat a name in another case: 'INPUT' after 'Input' and 'edit1' after
    // 'Edit1'. Neither replaces what exists, so the window keeps its caption "Values" and Edit1
    // still reads 'first'.
    const std::string out = Run("CreateWindow('Input', 'Values', 300, 200);\n"
                            "CreateWindow('INPUT', 'Again', 100, 100);\n"
                            "AddEditField('Edit1', 10, 10, 100, 20, 'first');\n"
                            "AddEditField('edit1', 10, 40, 100, 20, 'second');\n"
                            "AddMemo('Memo1', 10, 70, 100, 50, 'a' + #13#10 + 'b');\n"
                            "AddScrollBar('Bar', 10, 130, 100, 20, 500, 0, 1000);\n"
                            "AddCheckBox('Box', 'Yes', 10, 150, 100, 20, 'yes');\n"
                            "AddCheckBox('Box2', 'On', 10, 170, 100, 20, 'True');\n"
                            "AddComboBox('Combo', 120, 10, 100, 20);\n"
                            "AddItemToComboBox('Combo', 'one');\n"
                            "Print(GetEditText('Edit1') + ';');\n"
                            "Print(GetMemoText('Memo1') + ';');\n"
                            "Print(IntToStr(GetScrollBarPosition('Bar')) + ';');\n"
                            "if IsChecked('Box') then Print('checked;') else Print('unchecked;');\n"
                            "if IsChecked('Box2') then Print('checked;') else Print('unchecked;');\n"
                            "Print('[' + GetEditText('Edit1', 'Nowhere') + '];');\n"
                            "SetEditText('Edit1', 'changed');\n"
                            "Print(GetEditText('Edit1') + ';' + GetComboBoxItem('Combo'));\n");
    // The memo gives back the carriage return and line feed although the Qt widget separates lines
    // by a line feed alone. The scroll bar created with 500, 0 and 1000 reads 100, while its
    // maximum is 1000. 'yes' leaves a box unchecked and 'True' checks it. Asking an unknown window
    // for a field is no error, and adding an item to the combo box does not select it, so nothing
    // follows "changed;".
    EXPECT_EQ(out, "first;a\r\nb;100;unchecked;checked;[];changed;");
    // An assertion and not an expectation, because the next line uses the result of Form without a
    // null check.
    ASSERT_EQ(FormCount(), 1);
    EXPECT_EQ(Form("INPUT")->windowTitle(), "Values");
    ASSERT_NE(Control<QScrollBar>("INPUT", "Bar"), nullptr);
    EXPECT_EQ(Control<QScrollBar>("INPUT", "Bar")->maximum(), 1000);
}

namespace {

// Workspaces 1 and 2, each with one region holding station 0000000001 and its sensor 0001.
class TTwoWorkspaceTree {
public:
    TTwoWorkspaceTree()
    {
        // Region, station and sensor carry the same numbers in both workspaces, so the top node
        // alone tells the two branches apart. A target that compared just station and sensor
        // numbers would accept the wrong branch.
        for (int workspace : {1, 2}) {
            TTreeNode* ws = Child(nullptr, std::make_shared<TWS>(), QString::number(workspace));
            TTreeNode* region = Child(ws, std::make_shared<TGebiet>(), "000000000001");
            TTreeNode* station = Child(region, std::make_shared<TMS>(), "0000000001");
            Sensors.push_back(Child(station, std::make_shared<TSensor>(), "0001"));
        }
    }
    TStationTree Tree;
    // The index is the workspace number minus one: Sensors[0] lies in workspace 1, Sensors[1] in
    // workspace 2. The pointers refer to nodes made by Tree, so they may be used only while this
    // object lives.
    std::vector<TTreeNode*> Sensors;

private:
    // A null parent makes a top node. The node's text and its data's Number are the same string.
    TTreeNode* Child(TTreeNode* parent, std::shared_ptr<TNamedObject> data, const QString& number)
    {
        // The number has to be set before the data is moved into the node, since the pointer is
        // empty afterwards.
        data->Number = number;
        TTreeNode* node = Tree.AddChild(parent, number);
        node->SetData(std::move(data));
        return node;
    }
};

// Drags node over the widget and drops it there; whether the drag was accepted.
bool DragAndDrop(QWidget* target, TTreeNode* node)
{
    // The node itself travels in this global; the mime data beside it carries just the node's
    // text.
    DragTreeNode = node;
    QMimeData data;
    data.setData(QLatin1String(TreeNodeMimeType), node->Text().toUtf8());
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // A drop follows an accepted enter event only, as in a real drag. A refused node therefore
    // leaves the target's text untouched.
    if (enter.isAccepted())
        QApplication::sendEvent(target, &drop);
    // Cleared so that the global does not keep pointing at a node whose tree ends with the test.
    DragTreeNode = nullptr;
    return enter.isAccepted();
}

} // namespace

TEST_F(ScriptFormTest, MemosTakeStationsAndSensorsOfTheirWorkspaceFromTheMainWindow)
{
    Run("CreateWindow('Pick', 'Pick', 300, 200); AddMemo('Memo1', 10, 10, 200, 100, '');");
    auto* memo = Control<QPlainTextEdit>("PICK", "Memo1");
    ASSERT_NE(memo, nullptr);
    TTwoWorkspaceTree tree;
    // Turns the fixture's workspace number into an index of Sensors, and 1 - own gives the other
    // one: workspace 1 makes own 0 and the foreign index 1.
    const int own = TWorkspaceFixture::Workspace - 1;
    // Drag events go to the viewport, because that is the widget of a scroll area that receives
    // them.
    EXPECT_TRUE(DragAndDrop(memo->viewport(), tree.Sensors[size_t(own)]));
    EXPECT_TRUE(DragAndDrop(memo->viewport(), tree.Sensors[size_t(own)]->Parent()));
    EXPECT_FALSE(DragAndDrop(memo->viewport(), tree.Sensors[size_t(1 - own)])) << "another workspace";
    EXPECT_FALSE(DragAndDrop(memo->viewport(), tree.Sensors[size_t(own)]->Parent()->Parent())) << "a region";
    // A sensor is written as station/sensor and a station as its number, each on its own line in
    // the order dropped. The two refused drags in between leave no trace.
    EXPECT_EQ(memo->toPlainText(), "0000000001/0001\n0000000001");
}

TEST_F(ScriptFormTest, ClickHandlersRunAndCloseWindowClosesAfterTheHandler)
{
    // The count covers the whole process, so the test compares with this starting value and not
    // with zero.
    const int programsBefore = TProgramRun::ProgramCount();
    // The faulty SetEventHandler comes last on purpose: its error is the whole output after the
    // bar, and everything bound before it stays in force for the clicks below.
    EXPECT_EQ(Run("procedure Clicked(name: String);\n"
                  "begin\n"
                  "  SetEditText('Log', GetEditText('Log') + name + ';');\n"
                  "end;\n"
                  "procedure Quit(name: String);\n"
                  "begin\n"
                  "  CloseWindow;\n"
                  "  SetEditText('Log', 'closing');\n"
                  "end;\n"
                  "CreateWindow('Main', 'Buttons', 300, 200);\n"
                  "AddEditField('Log', 10, 10, 200, 20);\n"
                  "AddButton('Ok', 'OK', 'Clicked', 10, 40, 80, 24);\n"
                  "AddButton('Off', 'Off', '', 100, 40, 80, 24);\n"
                  "AddButton('Bye', 'Bye', 'Quit', 190, 40, 80, 24);\n"
                  "AddCheckBox('Box', 'Box', 10, 70, 80, 20);\n"
                  "SetEventHandler('Box', 'OnClick', 'Clicked');\n"
                  "SetEventHandler('Self', 'OnClick', 'Clicked');\n"
                  "SetEventHandler('Missing', 'OnClick', 'Clicked');\n"),
              "|Error: Unknown component: Missing");
    // The program outlives its main block while its window is open.
    EXPECT_EQ(TProgramRun::ProgramCount(), programsBefore + 1);
    // The handler appends the name it is given, so the log grows to "Ok;" and then, past the
    // silent Off button, to "Ok;Box;". The check box reaches the same procedure through
    // SetEventHandler instead of AddButton.
    Control<QPushButton>("MAIN", "Ok")->click();
    Control<QPushButton>("MAIN", "Off")->click();
    Control<QCheckBox>("MAIN", "Box")->click();
    EXPECT_EQ(Control<QLineEdit>("MAIN", "Log")->text(), "Ok;Box;");

    // A QPointer turns null when its object is deleted, which lets the test tell a hidden form
    // from a destroyed one.
    QPointer<TScriptForm> form = Form("MAIN");
    // Quit writes to Log after its CloseWindow, so the form has to outlast the handler. When click
    // returns the window is hidden and no longer current, but the object still exists because its
    // own button was on the call stack; Flush then deletes it, and the program goes with it.
    Control<QPushButton>("MAIN", "Bye")->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(context->Windows.CurrentName.isEmpty());
    Flush();
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(context->Windows.IsEmpty());
    EXPECT_EQ(TProgramRun::ProgramCount(), programsBefore);
}

// A click passes the control's name; a handler declared without that parameter cannot take it.
// The click is refused as an error of the program, the user is told why, and the window goes on.
TEST_F(ScriptFormTest, AClickHandlerWithoutTheNameParameterIsRefusedAndTheWindowGoesOn)
{
    QStringList shown;
    // The sink is global. Replacing it collects the texts in a list, and the previous one is kept
    // for restoring.
    const TMessageSink saved = SetMessageSink([&shown](const QString& text) { shown << text; });
    EXPECT_EQ(Run("procedure Bare;\n"
                  "begin\n"
                  "  SetEditText('Log', 'bare');\n"
                  "end;\n"
                  "procedure Named(name: String);\n"
                  "begin\n"
                  "  SetEditText('Log', name);\n"
                  "end;\n"
                  "CreateWindow('Main', 'Buttons', 300, 200);\n"
                  "AddEditField('Log', 10, 10, 200, 20);\n"
                  "AddButton('Go', 'Go', 'Bare', 10, 40, 80, 24);\n"
                  "AddButton('Ok', 'OK', 'Named', 100, 40, 80, 24);\n"),
              "");
    // The error must not travel out of the click into Qt's event code; it has to arrive as a
    // message instead.
    EXPECT_NO_THROW(Control<QPushButton>("MAIN", "Go")->click());
    EXPECT_EQ(Control<QLineEdit>("MAIN", "Log")->text(), "");
    // Asserted because the next line reads the first entry. The procedure name is then matched
    // without regard to case.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("Bare", Qt::CaseInsensitive)) << shown[0].toStdString();
    // The second button shows that the refused click did not end the program: Named still runs,
    // and the number of messages stays at one.
    Control<QPushButton>("MAIN", "Ok")->click();
    EXPECT_EQ(Control<QLineEdit>("MAIN", "Log")->text(), "Ok");
    EXPECT_EQ(shown.size(), 1);
    // The replacement sink refers to the local list, so it has to be taken out before that list
    // goes out of scope.
    SetMessageSink(saved);
}

TEST_F(ScriptFormTest, ImageMouseHandlersBindAndUnbindOneEventEach)
{
    // Press and release are first bound to the same procedure, then the release is unbound again.
    // If unbinding touched more than the one event, the press or the move would be missing from
    // the log.
    Run("procedure Down(name: String; x, y: Integer; button, shift: String);\n"
        "begin\n"
        "  SetEditText('Log', GetEditText('Log') + 'down ' + name + IntToStr(x) + ',' + IntToStr(y) + button + shift + ';');\n"
        "end;\n"
        "procedure Move(name: String; x, y: Integer; shift: String);\n"
        "begin\n"
        "  SetEditText('Log', GetEditText('Log') + 'move' + shift + ';');\n"
        "end;\n"
        "CreateWindow('Pic', 'Picture', 300, 200);\n"
        "AddEditField('Log', 10, 10, 280, 20);\n"
        "AddImage('Img', 10, 40, 100, 100);\n"
        "SetEventHandler('Img', 'OnMouseDown', 'Down');\n"
        "SetEventHandler('Img', 'OnMouseUp', 'Down');\n"
        "SetEventHandler('Img', 'OnMouseMove', 'Move');\n"
        "SetEventHandler('Img', 'OnMouseUp', '');\n");
    QLabel* image = Control<QLabel>("PIC", "Img");
    ASSERT_NE(image, nullptr);
    // The position is given both relative to the image and on the screen. A move reports no held
    // button, as it does when the mouse merely passes over.
    auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
        QMouseEvent event(type, QPointF(5, 7), image->mapToGlobal(QPointF(5, 7)), button,
                          type == QEvent::MouseMove ? Qt::NoButton : button, modifiers);
        QApplication::sendEvent(image, &event);
    };
    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier);
    send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoModifier);
    send(QEvent::MouseMove, Qt::NoButton, Qt::AltModifier);
    // The press at 5,7 gives "down Img5,7", RIGHT and CTRL: with Ctrl and Shift both held, the
    // handler is told CTRL alone. The release adds nothing, and the move adds "moveALT;".
    EXPECT_EQ(Control<QLineEdit>("PIC", "Log")->text(), "down Img5,7RIGHTCTRL;moveALT;");
}

// The second script shows when a bad target is noticed: column 47 is where EndGraphic starts, so
// BeginGraphic accepts the unknown name and the error comes when the drawing is finished.
TEST_F(ScriptFormTest, ScriptsDrawIntoImageControls)
{
    EXPECT_EQ(Run("CreateWindow('Pic', 'Picture', 300, 200);\n"
                  "AddImage('Img', 10, 10, 100, 50);\n"
                  "BeginGraphic('Img', 100, 100);\n"
                  "BrushColor('RED'); ClearArea(0, 0, 100, 100, 'RED');\n"
                  "Print('[' + EndGraphic + ']');\n"),
              "[]");
    const QImage shown = Control<QLabel>("PIC", "Img")->pixmap().toImage();
    // The picture takes the control's 100 by 50 pixels, although the script draws in an area of
    // 100 by 100. The pixel at 50,25 is the middle of the result.
    ASSERT_EQ(shown.size(), QSize(100, 50));
    EXPECT_EQ(QColor(shown.pixel(50, 25)), QColor(Qt::red));
    // A name that is no image of the window is a file name as before.
    EXPECT_EQ(Run("SelectWindow('Pic'); BeginGraphic('Nothing'); EndGraphic"),
              "|Runtime Error: Unknown filetype [line: 1, column: 47, pos: 47]");
}

TEST_F(ScriptFormTest, KeysReachTheWindowHandlerFirstThenTheControl)
{
    // The handler is bound to the window and not to the edit field, and it logs into a separate
    // memo, so the field's own text shows what the field did with the same keys.
    Run("procedure Key(key: Integer; shift: String);\n"
        "begin\n"
        "  SetMemoText('Log', GetMemoText('Log') + IntToStr(key) + shift + ';');\n"
        "end;\n"
        "CreateWindow('Keys', 'Keys', 300, 200);\n"
        "AddMemo('Log', 10, 40, 200, 100);\n"
        "AddEditField('Edit', 10, 10, 100, 20);\n"
        "SetEventHandler('', 'OnKeyDown', 'Key');\n");
    QLineEdit* edit = Control<QLineEdit>("KEYS", "Edit");
    // The event is sent straight to the edit field, and still the window's handler sees it. Qt's
    // code for A is 65, hence "65SHIFTCTRL;"; here both modifiers are reported, unlike in the
    // mouse handlers.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier, "a");
    QApplication::sendEvent(edit, &press);
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
    QApplication::sendEvent(edit, &plain);
    TScriptForm* form = Form("KEYS");
    EXPECT_EQ(form->ControlValue("Log", TDesignKind::Memo)->ToString(), "65SHIFTCTRL;66;");
    // Both keys went on to the field after the handler. It holds just "b" because a line edit does
    // not insert text while Ctrl is held.
    EXPECT_EQ(edit->text(), "b");
}

TEST_F(ScriptFormTest, PropertiesByName)
{
    // Booleans come back as the texts True and False, while Left comes back as the number 25. The
    // number 12 is no valid caption, and as nothing catches that error the last Print is not
    // executed.
    const std::string out = Run("CreateWindow('Props', 'Props', 300, 200);\n"
                            "AddButton('Ok', 'OK', '', 10, 40, 80, 24);\n"
                            "SetProperty('Ok', 'Caption', 'Go');\n"
                            "SetProperty('Ok', 'Left', 25);\n"
                            "SetProperty('', 'Caption', 'Renamed');\n"
                            "SetProperty('Ok', 'Enabled', False);\n"
                            "Print(GetProperty('Ok', 'Caption') + ';' + GetProperty('Ok', 'Visible') + ';');\n"
                            "Print(GetProperty('Ok', 'Enabled') + ';' + IntToStr(GetProperty('Ok', 'Left')) + ';');\n"
                            "SetProperty('Ok', 'Caption', 12);\n"
                            "Print('not reached');\n");
    // "Go;True;False;25;|" is 18 characters long: the printed values and the bar before the error.
    // The rest is searched for its message only, so the test does not depend on the reported
    // position.
    EXPECT_EQ(out.substr(0, 18), "Go;True;False;25;|") << out;
    EXPECT_NE(out.find("Invalid property value"), std::string::npos) << out;
    EXPECT_EQ(out.find("not reached"), std::string::npos) << out;
    EXPECT_EQ(Form("PROPS")->windowTitle(), "Renamed");
}

// A property value of the wrong type and a window name that is no identifier reach the script
// as exceptions it can catch; a menu item's missing parent still ends the run.
TEST_F(ScriptFormTest, WindowErrorsAreCaughtByTheScriptExceptMenuParents)
{
    EXPECT_EQ(Run("CreateWindow('Catch', 'Catch', 300, 200);\n"
                  "AddButton('Ok', 'OK', '', 10, 40, 80, 24);\n"
                  "try SetProperty('Ok', 'Caption', 12); except Print('property;'); end;\n"
                  "try CreateWindow('1 bad', 'Bad', 100, 100); except Print('name;'); end;\n"
                  "try AddMenu('X', 'X', '', 'Nothing'); except Print('menu'); end;\n"),
              "property;name;|Runtime Error: Menu item Nothing not found! [line: 5, column: 5, pos: 232]");
}

TEST_F(ScriptFormTest, CloseIsRefusedWhileTheProgramRuns)
{
    // Starts as true, so the test also fails if the timer below does not fire during the run.
    bool closed = true;
    // Queued before Run, because Run does not return until the main block is over. ProcessMessages
    // then delivers it while the program is still running and its window already exists.
    QTimer::singleShot(0, qApp, [&] { closed = Form("BUSY")->close(); });
    Run("CreateWindow('Busy', 'Busy', 200, 100);\n"
        "ProcessMessages;\n");
    EXPECT_FALSE(closed);
    ASSERT_NE(Form("BUSY"), nullptr);
    // Once the main block has ended the user may close it.
    EXPECT_TRUE(Form("BUSY")->close());
}

TEST_F(ScriptFormTest, MenuItemsCallTheirHandlerAndBadParentsEndTheRun)
{
    // 'Log' exists but is an edit field, which gives another message than a parent that does not
    // exist at all. The run ends there, while the window and the menu items added before it
    // remain.
    const std::string out = Run("procedure Picked(name: String);\n"
                            "begin\n"
                            "  SetEditText('Log', name);\n"
                            "end;\n"
                            "CreateWindow('Menus', 'Menus', 300, 200);\n"
                            "AddEditField('Log', 10, 10, 200, 20);\n"
                            "AddMenu('FileMenu', 'File');\n"
                            "AddMenu('OpenItem', 'Open', 'Picked', 'FileMenu');\n"
                            "AddMenu('Lost', 'Lost', 'Picked', 'Log');\n"
                            "Print('not reached');\n");
    EXPECT_EQ(out, "|Runtime Error: Log is not a menu item! [line: 9, column: 1, pos: 232]");
    // The action carries the item's name as its object name, and the handler receives that name
    // although the run ended with an error.
    Form("MENUS")->findChild<QAction*>("OpenItem")->trigger();
    EXPECT_EQ(Control<QLineEdit>("MENUS", "Log")->text(), "OpenItem");
    // A second run in the same context can select the window that the first one left open. Column
    // 24 is where AddMenu starts.
    EXPECT_EQ(Run("SelectWindow('Menus'); AddMenu('X', 'X', '', 'Nothing')"),
              "|Runtime Error: Menu item Nothing not found! [line: 1, column: 24, pos: 24]");
}

namespace {

// A "Clock" window whose timers count their ticks into its "Log" field; lastTick runs at the
// tick that ends the count, timers are the statements that add and set the timers.
QString ClockScript(const QString& lastTick, const QString& timers)
{
    // The field is updated before lastTick runs, so the final count is already visible when that
    // statement closes the window or stops a timer. Ticks is a program variable and keeps its
    // value between ticks because the program stays alive. Both arguments are pasted in as they
    // are and have to be complete statements.
    return "var Ticks: Integer;\n"
           "procedure Tick;\n"
           "begin\n"
           "  Ticks := Ticks + 1;\n"
           "  SetEditText('Log', IntToStr(Ticks));\n" +
           lastTick +
           "end;\n"
           "CreateWindow('Clock', 'Clock', 200, 100);\n"
           "AddEditField('Log', 10, 10, 100, 20);\n" +
           timers;
}

// Lets the event loop run while going answers true, for at most the given time.
void PumpWhile(const std::function<bool()>& going, int milliseconds)
{
    // Running out of time is not reported here, so callers check the state they waited for
    // afterwards.
    const QDeadlineTimer patience(milliseconds);
    while (going() && !patience.hasExpired()) {
        // Works in slices of about 50 ms, so the condition and the deadline are looked at again
        // between them.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

} // namespace

TEST_F(ScriptFormTest, TimersTickIntoTheProgramAndEndWithTheWindow)
{
    // The timer starts at 1000 ms and is then set to 1 ms. The third tick closes the window from
    // inside the timer's own handler.
    Run(ClockScript("  if Ticks = 3 then CloseWindow('Clock');\n",
                    "AddTimer('T1', 'Tick', 1000);\nSetTimerInterval('T1', 1);\n"));
    QPointer<TScriptForm> form = Form("CLOCK");
    ASSERT_FALSE(form.isNull());
    // The pointer is tested before the visibility because the form can already be deleted while
    // events are being handled.
    PumpWhile([&form] { return form && form->isVisible(); }, 30000);
    Flush();
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(context->Windows.IsEmpty());
}

// An interval of 0 stops a timer; it does not make it tick without pause.
TEST_F(ScriptFormTest, ATimerSetToIntervalZeroStopsTicking)
{
    // Both timers feed the same counter. T2 is created with interval 0 and T1 is set to 0 at the
    // second tick, so a tick from either of them after that would push the count past 2.
    Run(ClockScript("  if Ticks = 2 then SetTimerInterval('T1', 0);\n",
                    "AddTimer('T1', 'Tick', 5);\nAddTimer('T2', 'Tick', 0);\n"));
    QPointer<TScriptForm> form = Form("CLOCK");
    ASSERT_FALSE(form.isNull());
    auto* log = form->findChild<QLineEdit*>("Log");
    ASSERT_NE(log, nullptr);
    PumpWhile([log] { return log->text() != "2"; }, 30000);
    // Keeps handling events for another 300 ms, time for about 60 more ticks at the old interval
    // of 5 ms.
    PumpWhile([] { return true; }, 300);
    EXPECT_EQ(log->text(), "2");
    form->close();
    Flush();
}

TEST_F(ScriptFormTest, StoppingTheProgramClosesItsWindows)
{
    const int programsBefore = TProgramRun::ProgramCount();
    Run("CreateWindow('One', 'One', 200, 100); CreateWindow('Two', 'Two', 200, 100);");
    ASSERT_EQ(FormCount(), 2);
    // Programs are stopped by serial number. The loop picks the one that belongs to this test's
    // context, since other programs may be listed too; 0 remains if none is found.
    std::uint64_t serial = 0;
    for (TProgramRun* run : TProgramRun::RunningScripts()) {
        serial = TScriptContext::Of(*run) == context.get() ? run->Serial : serial;
    }
    ASSERT_TRUE(StopRunningProgram(serial));
    // Both windows belong to one program, so a single stop has to close the two of them and
    // release the program.
    Flush();
    EXPECT_EQ(FormCount(), 0);
    EXPECT_EQ(TProgramRun::ProgramCount(), programsBefore);
}

// A click handler runs a script file in the same context: the program of the window stays the one
// kept, so its windows and its handlers go on.
TEST_F(ScriptFormTest, AScriptRunFromAHandlerLeavesTheWindowsProgramKept)
{
    QFile nested(ws.WorkspaceFolder() + "nested.vs");
    ASSERT_TRUE(nested.open(QIODevice::WriteOnly));
    nested.write("Print('n');");
    // Closing writes the buffered text to disk before the script reads the file.
    nested.close();
    Run("var clicks: Integer;\n"
        "procedure Go(name: String);\n"
        "begin\n"
        "  ExecuteScript('" + nested.fileName() + "');\n"
        "  clicks := clicks + 1;\n"
        "  SetGlobalVar('clicks', clicks);\n"
        "end;\n"
        "CreateWindow('Main', 'Main', 200, 100);\n"
        "AddButton('Go', 'Go', 'Go', 10, 10, 80, 24);\n");
    Control<QPushButton>("MAIN", "Go")->click();
    Flush();
    Control<QPushButton>("MAIN", "Go")->click();
    Flush();
    // The count lives in a variable of the window's program. It reaches 2 only if the same program
    // served both clicks; one started afresh would report 1.
    EXPECT_EQ(context->GetVariable("clicks").ToInt(), 2);
    int kept = 0;
    for (TProgramRun* run : TProgramRun::RunningScripts()) {
        // Counts the programs of this context that have no caller, so a nested run would not be
        // mistaken for the kept one.
        kept += TScriptContext::Of(*run) == context.get() && run->ParentProgram == nullptr ? 1 : 0;
    }
    EXPECT_EQ(kept, 1);
}

// The script manager stops the program while its click handler lets events through (here in its
// finally block): its windows close, and the program goes only once the handler has returned.
TEST_F(ScriptFormTest, AProgramStoppedDuringItsHandlerIsFreedAfterTheHandler)
{
    const int programsBefore = TProgramRun::ProgramCount();
    // Stopping breaks off the try block, but the finally block still runs and lets events through
    // while the handler is on the call stack. That is the moment the test measures.
    Run("procedure Go(name: String);\n"
        "begin\n"
        "  try\n"
        "    ProcessMessages;\n"
        "    ProcessMessages;\n"
        "  finally\n"
        "    ProcessMessages;\n"
        "    ProcessMessages;\n"
        "  end;\n"
        "end;\n"
        "CreateWindow('Main', 'Main', 200, 100);\n"
        "AddButton('Go', 'Go', 'Go', 10, 10, 80, 24);\n");
    std::uint64_t serial = 0;
    for (TProgramRun* run : TProgramRun::RunningScripts()) {
        serial = TScriptContext::Of(*run) == context.get() ? run->Serial : serial;
    }
    // A value no count can have, so a timer that did not fire is noticed.
    int programsAfterStop = -1;
    // The outer timer fires in a ProcessMessages of the handler and stops the program. The inner
    // one is queued during that pass and fires in a later one, so it counts the programs after the
    // stop but before the handler returns.
    QTimer::singleShot(0, qApp, [&] {
        EXPECT_TRUE(StopRunningProgram(serial));
        QTimer::singleShot(0, qApp, [&] { programsAfterStop = TProgramRun::ProgramCount(); });
    });
    Control<QPushButton>("MAIN", "Go")->click();
    // One more than before: the stopped program still exists at that moment, because its handler
    // had not finished.
    EXPECT_EQ(programsAfterStop, programsBefore + 1);
    EXPECT_EQ(FormCount(), 0);
    // The program is freed through the event loop after the click has returned, so each attempt
    // flushes before it counts.
    EXPECT_TRUE(WaitUntil([&] {
        Flush();
        return TProgramRun::ProgramCount() == programsBefore;
    }));
}

} // namespace
