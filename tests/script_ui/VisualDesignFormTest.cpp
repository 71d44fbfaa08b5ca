// The visual designer offscreen, opened from the script editor: the palette names new controls,
// clicks select, handles resize, Delete removes, and closing writes the block back only after a
// change and a Yes.

#include "script/ui/ScriptEditorForm.h"
#include "script/ui/SourceEdit.h"
#include "script/ui/MenuEditorForm.h"
#include "script/ui/VisualDesignForm.h"
#include "tests/core/WorkspaceFixture.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTreeWidget>
#include <QTableWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class VisualDesignFormTest : public ::testing::Test {
protected:
    TWorkspaceFixture ws;
    TMessageCapture messages;
    QPointer<TScriptEditorForm> editor = new TScriptEditorForm(TWorkspaceFixture::Workspace);

    ~VisualDesignFormTest() override
    {
        editor->Source()->setModified(false);
        delete editor;
    }
    TVisualDesignForm* OpenDesigner(const QString& script)
    {
        editor->Source()->setText(script);
        editor->findChild<QPushButton*>("VisualDesignerButton")->click();
        return editor->findChild<TVisualDesignForm*>("VisualDesignForm");
    }
    // The menu editor of a design with one menu item, over a script with one handler procedure.
    TMenuEditorForm* OpenMenuEditor(TVisualDesignForm*& designer)
    {
        designer = OpenDesigner(QStringLiteral(
            "// *** VisualFormStart\r\nAddMenu('File1','File','','');\r\n// *** VisualFormEnd\r\n"
            "procedure Pick(name: String);\r\nbegin\r\nend;\r\n"));
        if (designer == nullptr) {
            return nullptr;
        }
        designer->findChild<QPushButton*>("PaletteButton10")->click();
        return designer->findChild<TMenuEditorForm*>("MenuEditorForm");
    }
    static void Mouse(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        QMouseEvent event(type, QPointF(at), QPointF(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    static void Click(QWidget* target, const QPoint& at)
    {
        Mouse(target, QEvent::MouseButtonPress, at);
        Mouse(target, QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
};

} // namespace

TEST_F(VisualDesignFormTest, ClosingWithoutChangesLeavesTheScriptByteForByte)
{
    const QString script = QStringLiteral("x := 1;\r\n// *** VisualFormStart\r\nAddEdit('Edit1',1,2,3,4);\r\n"
                                          "// *** VisualFormEnd\r\n");
    TVisualDesignForm* designer = OpenDesigner(script);
    ASSERT_TRUE(designer != nullptr);
    EXPECT_FALSE(editor->findChild<QPushButton*>("VisualDesignerButton")->isEnabled());
    bool asked = false;
    designer->AskSaveChanges = [&asked](const QString&) {
        asked = true;
        return QMessageBox::Yes;
    };
    EXPECT_TRUE(designer->close());
    EXPECT_FALSE(asked);
    EXPECT_EQ(editor->Source()->text(), script);
    EXPECT_TRUE(editor->findChild<QPushButton*>("VisualDesignerButton")->isEnabled());
}

TEST_F(VisualDesignFormTest, PaletteNamesDeleteAndYesWriteTheBlockAtTheScriptsStart)
{
    TVisualDesignForm* designer = OpenDesigner(QStringLiteral("PrintLn(1);\r\n"));
    ASSERT_TRUE(designer != nullptr);
    QWidget* palette = designer->findChild<QWidget*>("ToolForm");
    ASSERT_TRUE(palette != nullptr);
    palette->findChild<QPushButton*>("PaletteButton1")->click();
    palette->findChild<QPushButton*>("PaletteButton1")->click();
    QWidget* surface = designer->findChild<QWidget*>("DesignSurface");
    Click(surface, {150, 110}); // Button2, the later one, lies on top of Button1
    EXPECT_EQ(designer->Selected(), QStringLiteral("Button2"));
    Click(surface, {10, 10});
    EXPECT_EQ(designer->Selected(), QString());
    EXPECT_FALSE(designer->findChild<QWidget*>("Handle1")->isVisible());
    designer->Select("Button1");
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(designer, &del);
    EXPECT_EQ(designer->Selected(), QStringLiteral("Button2"));
    palette->findChild<QPushButton*>("PaletteButton1")->click();
    ASSERT_EQ(designer->Design().Controls.size(), 2u);
    EXPECT_EQ(designer->Design().Controls[1].Name, QStringLiteral("Button1"));

    designer->AskSaveChanges = [](const QString&) { return QMessageBox::Yes; };
    EXPECT_TRUE(designer->close());
    EXPECT_EQ(editor->Source()->text(),
              QStringLiteral("// *** VisualFormStart\r\n// This code was created automatically. DO NOT EDIT !!!\r\n"
                             "CreateWindow('VisualDesignForm','Visual Designer',554,577);\r\n"
                             "AddButton('Button2','Button2','',100,100,100,24);\r\n"
                             "AddButton('Button1','Button1','',100,100,100,24);\r\n"
                             "// *** VisualFormEnd\r\nPrintLn(1);\r\n"));
    EXPECT_TRUE(editor->IsModified());
}

TEST_F(VisualDesignFormTest, HandleEightResizesAndDraggingMovesTheSelectedControl)
{
    TVisualDesignForm* designer =
        OpenDesigner(QStringLiteral("// *** VisualFormStart\r\nAddScrollBar('Bar1',100,100,100,24);\r\n// *** VisualFormEnd\r\n"));
    ASSERT_TRUE(designer != nullptr);
    QWidget* surface = designer->findChild<QWidget*>("DesignSurface");
    Click(surface, {110, 110});
    ASSERT_EQ(designer->Selected(), QStringLiteral("Bar1"));
    QWidget* handle8 = designer->findChild<QWidget*>("Handle8");
    ASSERT_TRUE(handle8->isVisible());
    Mouse(handle8, QEvent::MouseButtonPress, {3, 3});
    Mouse(handle8, QEvent::MouseMove, {23, 13});
    Mouse(handle8, QEvent::MouseButtonRelease, {23, 13}, Qt::NoButton);
    const TDesignControl& bar = designer->Design().Controls.front();
    EXPECT_EQ(QRect(bar.Left, bar.Top, bar.Width, bar.Height), QRect(100, 100, 120, 34));
    Mouse(surface, QEvent::MouseButtonPress, {110, 110});
    Mouse(surface, QEvent::MouseMove, {140, 130});
    Mouse(surface, QEvent::MouseButtonRelease, {140, 130}, Qt::NoButton);
    EXPECT_EQ(QPoint(bar.Left, bar.Top), QPoint(130, 120));
    designer->AskSaveChanges = [](const QString&) { return QMessageBox::No; };
    designer->close();
    EXPECT_TRUE(editor->Source()->text().contains("AddScrollBar('Bar1',100,100,100,24);"));
}

TEST_F(VisualDesignFormTest, AStartMarkerWithoutEndOpensNoDesigner)
{
    const QString script = QStringLiteral("// *** VisualFormStart\r\nAddLabel('L','x',1,2,3,4);\r\n");
    EXPECT_EQ(OpenDesigner(script), nullptr);
    EXPECT_EQ(editor->Source()->text(), script);
    EXPECT_EQ(messages.Messages().size(), 1);
}

TEST_F(VisualDesignFormTest, InspectorEditsTheSelectionAndCreatesHandlersInTheScript)
{
    TVisualDesignForm* designer = OpenDesigner(QStringLiteral("procedure Button1Click(name:String);\r\nbegin\r\nend;\r\n"));
    ASSERT_TRUE(designer != nullptr);
    designer->findChild<QPushButton*>("PaletteButton1")->click();
    designer->Select("Button1");
    auto* inspector = designer->findChild<QWidget*>("InspectorForm");
    auto* grid = inspector->findChild<QTableWidget*>("InspectorGrid");
    ASSERT_EQ(grid->item(1, 0)->text(), QStringLiteral("Caption"));
    grid->item(1, 1)->setText("Start");
    EXPECT_EQ(designer->Design().Controls[0].Caption, QStringLiteral("Start"));
    EXPECT_EQ(designer->findChild<QPushButton*>("Button1")->text(), QStringLiteral("Start"));

    inspector->findChild<QTabBar*>("InspectorTabs")->setCurrentIndex(1);
    ASSERT_EQ(grid->item(0, 0)->text(), QStringLiteral("OnClick"));
    emit grid->cellDoubleClicked(0, 1);
    EXPECT_TRUE(editor->Source()->text().endsWith(
        "end;\r\n\r\nprocedure Button1Click_(name:String);\r\nbegin\r\n\r\nend;\r\n"));
    EXPECT_EQ(designer->Design().Controls[0].Events.Of("OnClick"), QStringLiteral("Button1Click_"));
    EXPECT_EQ(editor->Source()->selectedText(), QStringLiteral("procedure"));
    designer->AskSaveChanges = [](const QString&) { return QMessageBox::Yes; };
    designer->close();
    EXPECT_TRUE(editor->Source()->text().contains("AddButton('Button1','Start','Button1Click_',100,100,100,24);"));
}

TEST_F(VisualDesignFormTest, MenuEditorRebuildsTheMenuFromItsTree)
{
    TVisualDesignForm* designer = nullptr;
    TMenuEditorForm* menuEditor = OpenMenuEditor(designer);
    ASSERT_TRUE(menuEditor != nullptr);
    EXPECT_EQ(menuEditor->findChild<QComboBox*>("OnSelectBox")->itemText(0), QStringLiteral("Pick"));
    auto* tree = menuEditor->findChild<QTreeWidget*>("MenuTree");
    tree->setCurrentItem(tree->topLevelItem(0));
    menuEditor->AddItem(); // menu0 under File1
    auto* text = menuEditor->findChild<QLineEdit*>("TextEdit");
    text->setText("Open");
    emit text->editingFinished();
    menuEditor->findChild<QComboBox*>("OnSelectBox")->setEditText("Pick");
    menuEditor->findChild<QPushButton*>("OKButton")->click();
    ASSERT_EQ(designer->Design().Menu.size(), 2u);
    EXPECT_EQ(AddMenuLine(designer->Design().Menu[1]), QStringLiteral("AddMenu('menu0','Open','Pick','File1');"));
}

TEST_F(VisualDesignFormTest, MemoTextAndComboItemsAreEditedThroughTheButtonInTheirCell)
{
    TVisualDesignForm* designer = OpenDesigner(QStringLiteral("PrintLn(1);\r\n"));
    ASSERT_TRUE(designer != nullptr);
    designer->findChild<QPushButton*>("PaletteButton9")->click();
    designer->findChild<QPushButton*>("PaletteButton8")->click();
    designer->findChild<QPushButton*>("PaletteButton3")->click();
    auto* inspector = designer->findChild<QWidget*>("InspectorForm");
    auto* grid = inspector->findChild<QTableWidget*>("InspectorGrid");
    auto* textBox = inspector->findChild<QPlainTextEdit*>("TextBox");
    const struct {
        const char* control;
        const char* row;
        int index;
    } cases[] = {{"Memo1", "Text", 0}, {"ComboBox1", "Items", 1}};
    for (const auto& c : cases) {
        designer->Select(c.control);
        ASSERT_EQ(grid->item(1, 0)->text(), QLatin1String(c.row));
        auto* button = grid->findChild<QToolButton*>(QLatin1String(c.row) + "Button");
        ASSERT_TRUE(button != nullptr) << c.row;
        button->click();
        QApplication::processEvents();
        EXPECT_TRUE(textBox->isVisibleTo(inspector)) << c.row;
        EXPECT_FALSE(grid->isVisibleTo(inspector));
        EXPECT_EQ(inspector->focusWidget(), textBox);
        textBox->setPlainText("one\ntwo");
        inspector->findChild<QPushButton*>("TextOkButton")->click();
        EXPECT_TRUE(grid->isVisibleTo(inspector));
        EXPECT_EQ(designer->Design().Controls[size_t(c.index)].Lines, QStringList({"one", "two"})) << c.row;
    }
    designer->Select("ComboBox1");
    ShowForALook(*designer);
    // An edit field's text is typed in its cell: no button there.
    designer->Select("Edit1");
    ASSERT_EQ(grid->item(1, 0)->text(), QStringLiteral("Text"));
    EXPECT_EQ(grid->cellWidget(1, 1), nullptr);

    designer->ChoosePictureFile = [] { return QStringLiteral("/nonexistent.bmp"); };
    designer->findChild<QPushButton*>("PaletteButton7")->click();
    designer->Select("Image1");
    ASSERT_EQ(grid->item(1, 0)->text(), QStringLiteral("ImageFile"));
    grid->findChild<QToolButton*>("ImageFileButton")->click();
    QApplication::processEvents();
    EXPECT_EQ(designer->Design().Controls[0].PictureFile, QString());
    EXPECT_EQ(messages.Messages().size(), 1);
}

TEST_F(VisualDesignFormTest, AHandleResizeIsShownAndKeptByTheNextInspectorEdit)
{
    TVisualDesignForm* designer = OpenDesigner(QStringLiteral("PrintLn(1);\r\n"));
    ASSERT_TRUE(designer != nullptr);
    designer->findChild<QPushButton*>("PaletteButton1")->click();
    Click(designer->findChild<QWidget*>("DesignSurface"), {110, 110});
    ASSERT_EQ(designer->Selected(), QStringLiteral("Button1"));
    QWidget* handle8 = designer->findChild<QWidget*>("Handle8");
    Mouse(handle8, QEvent::MouseButtonPress, {3, 3});
    Mouse(handle8, QEvent::MouseMove, {23, 13});
    Mouse(handle8, QEvent::MouseButtonRelease, {23, 13}, Qt::NoButton);
    auto* grid = designer->findChild<QWidget*>("InspectorForm")->findChild<QTableWidget*>("InspectorGrid");
    ASSERT_EQ(grid->item(2, 0)->text(), QStringLiteral("Height"));
    EXPECT_EQ(grid->item(2, 1)->text(), QStringLiteral("34"));
    EXPECT_EQ(grid->item(3, 1)->text(), QStringLiteral("120"));
    grid->item(1, 1)->setText("Go");
    const TDesignControl& button = designer->Design().Controls.front();
    EXPECT_EQ(button.Caption, QStringLiteral("Go"));
    EXPECT_EQ(QRect(button.Left, button.Top, button.Width, button.Height), QRect(100, 100, 120, 34));
    EXPECT_EQ(designer->findChild<QPushButton*>("Button1")->size(), QSize(120, 34));
}

TEST_F(VisualDesignFormTest, ANewImageGoesAmongTheImagesBelowTheOtherControls)
{
    TVisualDesignForm* designer = OpenDesigner(QStringLiteral(
        "// *** VisualFormStart\r\nAddImage('Image1',0,0,10,10);\r\nAddButton('Button1','B','',100,100,100,24);\r\n"
        "// *** VisualFormEnd\r\n"));
    ASSERT_TRUE(designer != nullptr);
    designer->findChild<QPushButton*>("PaletteButton7")->click();
    QStringList order;
    for (const TDesignControl& control : designer->Design().Controls)
        order << control.Name;
    EXPECT_EQ(order, QStringList({"Image1", "Image2", "Button1"}));
    // The button stays in front: a click where both lie picks it.
    QWidget* surface = designer->findChild<QWidget*>("DesignSurface");
    const QObjectList stacked = surface->children();
    EXPECT_LT(stacked.indexOf(surface->findChild<QWidget*>("Image2")), stacked.indexOf(surface->findChild<QWidget*>("Button1")));
    Click(surface, {110, 110});
    EXPECT_EQ(designer->Selected(), QStringLiteral("Button1"));
    // A clicked image comes to the front of the images only.
    Click(surface, {150, 150});
    EXPECT_EQ(designer->Selected(), QStringLiteral("Image2"));
    Click(surface, {5, 5});
    EXPECT_EQ(designer->Selected(), QStringLiteral("Image1"));
    order.clear();
    for (const TDesignControl& control : designer->Design().Controls)
        order << control.Name;
    EXPECT_EQ(order, QStringList({"Image2", "Image1", "Button1"}));
    const QObjectList restacked = surface->children();
    EXPECT_LT(restacked.indexOf(surface->findChild<QWidget*>("Image1")), restacked.indexOf(surface->findChild<QWidget*>("Button1")));
}

TEST_F(VisualDesignFormTest, TheWindowsPropertiesIncludeItsPlace)
{
    TVisualDesignForm* designer = OpenDesigner(QStringLiteral("PrintLn(1);\r\n"));
    ASSERT_TRUE(designer != nullptr);
    designer->Select(QString());
    auto* grid = designer->findChild<QWidget*>("InspectorForm")->findChild<QTableWidget*>("InspectorGrid");
    QStringList names;
    for (int row = 0; row < grid->rowCount(); ++row)
        names << grid->item(row, 0)->text();
    EXPECT_EQ(names, QStringList({"Name", "Caption", "Height", "Width", "Left", "Top"}));
    designer->move(30, 40);
    EXPECT_EQ(grid->item(4, 1)->text(), QStringLiteral("30"));
    EXPECT_EQ(grid->item(5, 1)->text(), QStringLiteral("40"));
    grid->item(4, 1)->setText("60");
    EXPECT_EQ(designer->x(), 60);
    EXPECT_EQ(designer->y(), 40);
}

TEST_F(VisualDesignFormTest, CtrlLReadsAFileIntoTheDesignAndCtrlSWritesItsCalls)
{
    TVisualDesignForm* designer = OpenDesigner(QStringLiteral("PrintLn(1);\r\n"));
    ASSERT_TRUE(designer != nullptr);
    const QString loaded = ws.ProgramFolder() + "/design.txt";
    QFile file(loaded);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("AddButton('Go','It''s','',10,10,80,24);\r\nAddLabel('Note','Hint',10,40,80,20);\r\n");
    file.close();
    designer->ChooseDesignFileToLoad = [&] { return loaded; };
    const QString saved = ws.ProgramFolder() + "/saved.txt";
    designer->ChooseDesignFileToSave = [&] { return saved; };
    auto key = [designer](int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::ControlModifier);
        QApplication::sendEvent(designer, &press);
    };
    key(Qt::Key_L);
    ASSERT_EQ(designer->Design().Controls.size(), 2u);
    EXPECT_EQ(designer->Design().Controls[0].Caption, QStringLiteral("It's"));
    EXPECT_TRUE(designer->findChild<QPushButton*>("Go") != nullptr);
    EXPECT_TRUE(designer->IsChanged());
    key(Qt::Key_S);
    QFile written(saved);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(text.contains("AddButton('Go','It''s','',10,10,80,24);\r\n"));
    EXPECT_FALSE(text.contains("VisualForm"));
    EXPECT_EQ(CreateDesignCode(designer->Design()), text);

    designer->ChooseDesignFileToLoad = [] { return QStringLiteral("/nonexistent/design.txt"); };
    key(Qt::Key_L);
    EXPECT_FALSE(messages.Messages().isEmpty()); // says why; the design stays
    EXPECT_EQ(designer->Design().Controls.size(), 2u);
    designer->AskSaveChanges = [](const QString&) { return QMessageBox::No; };
    designer->close();
}

TEST_F(VisualDesignFormTest, InspectorEventCellsOfferTheMatchingProcedures)
{
    TVisualDesignForm* designer = OpenDesigner(QStringLiteral(
        "procedure Go(name: String);\r\nbegin\r\nend;\r\nprocedure Moved(s: String; i: Integer);\r\nbegin\r\nend;\r\n"));
    ASSERT_TRUE(designer != nullptr);
    designer->findChild<QPushButton*>("PaletteButton1")->click();
    designer->Select("Button1");
    auto* inspector = designer->findChild<QWidget*>("InspectorForm");
    auto* grid = inspector->findChild<QTableWidget*>("InspectorGrid");
    inspector->findChild<QTabBar*>("InspectorTabs")->setCurrentIndex(1);
    ASSERT_EQ(grid->item(0, 0)->text(), QStringLiteral("OnClick"));
    grid->setCurrentCell(0, 1);
    grid->editItem(grid->item(0, 1));
    auto* choices = grid->findChild<QComboBox*>("ChoiceBox");
    ASSERT_TRUE(choices != nullptr);
    ASSERT_EQ(choices->count(), 1);
    EXPECT_EQ(choices->itemText(0), QStringLiteral("Go"));
    choices->setCurrentIndex(0);
    grid->setCurrentCell(0, 0); // leaving the cell takes the choice
    EXPECT_EQ(designer->Design().Controls[0].Events.Of("OnClick"), QStringLiteral("Go"));
    designer->AskSaveChanges = [](const QString&) { return QMessageBox::No; };
    designer->close();
}

TEST_F(VisualDesignFormTest, ClosingTheEditorFirstOffersTheDesignersChangesToTheScript)
{
    TVisualDesignForm* designer = OpenDesigner(QStringLiteral("PrintLn(1);\r\n"));
    ASSERT_TRUE(designer != nullptr);
    designer->AddFromPalette(1);
    QStringList asked;
    QMessageBox::StandardButton designerAnswer = QMessageBox::Cancel;
    designer->AskSaveChanges = [&](const QString&) {
        asked << "designer";
        return designerAnswer;
    };
    editor->AskSaveChanges = [&](const QString&) {
        asked << "editor";
        return QMessageBox::Cancel;
    };

    // Cancel in the designer keeps both windows and asks the editor nothing.
    EXPECT_FALSE(editor->close());
    EXPECT_EQ(asked, QStringList{"designer"});
    EXPECT_TRUE(designer->isVisible());

    // Yes writes the design into the script before the editor asks about its own changes.
    asked.clear();
    designerAnswer = QMessageBox::Yes;
    EXPECT_FALSE(editor->close());
    EXPECT_EQ(asked, (QStringList{"designer", "editor"}));
    EXPECT_TRUE(editor->Source()->text().contains(QStringLiteral("AddButton('Button1'")));
    EXPECT_TRUE(editor->findChild<QPushButton*>("VisualDesignerButton")->isEnabled());
}

TEST_F(VisualDesignFormTest, PaletteAndInspectorOpenBesideTheDesignedWindowNotOverIt)
{
    TVisualDesignForm* designer = OpenDesigner(
        QStringLiteral("// *** VisualFormStart\r\nCreateWindow('F','F',200,150);\r\n// *** VisualFormEnd\r\n"));
    ASSERT_TRUE(designer != nullptr);
    designer->move(100, 100);
    designer->hide();
    designer->show();
    const QRect window = designer->frameGeometry();
    for (const char* tool : {"ToolForm", "InspectorForm"}) {
        const QWidget* shown = designer->findChild<QWidget*>(tool);
        ASSERT_TRUE(shown != nullptr && shown->isVisible()) << tool;
        EXPECT_FALSE(shown->frameGeometry().intersects(window)) << tool;
    }
}

TEST_F(VisualDesignFormTest, MenuEditorOpensWithNoNodeSelectedAndNoHandlerShown)
{
    TVisualDesignForm* designer = nullptr;
    TMenuEditorForm* menuEditor = OpenMenuEditor(designer);
    ASSERT_TRUE(menuEditor != nullptr);
    auto* handlers = menuEditor->findChild<QComboBox*>("OnSelectBox");
    EXPECT_EQ(handlers->count(), 1);
    EXPECT_EQ(handlers->currentText(), QString());
    EXPECT_EQ(menuEditor->findChild<QTreeWidget*>("MenuTree")->currentItem(), nullptr);
    EXPECT_FALSE(menuEditor->findChild<QPushButton*>("DeleteButton")->isEnabled());
}

TEST_F(VisualDesignFormTest, ThePaletteIsATitleOnlyToolWindowThatStaysWhileTheDesignerIsOpen)
{
    TVisualDesignForm* designer = OpenDesigner(QStringLiteral("// *** VisualFormStart\r\n// *** VisualFormEnd\r\n"));
    ASSERT_TRUE(designer != nullptr);
    QApplication::processEvents();
    QWidget* palette = designer->findChild<QWidget*>("ToolForm");
    ASSERT_TRUE(palette != nullptr);
    const Qt::WindowFlags flags = palette->windowFlags();
    EXPECT_EQ(palette->windowType(), Qt::Tool);
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    for (const Qt::WindowType icon : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                      Qt::WindowMaximizeButtonHint, Qt::WindowSystemMenuHint})
        EXPECT_FALSE(flags.testFlag(icon)) << icon;

    EXPECT_FALSE(palette->close());
    EXPECT_TRUE(palette->isVisible());
    EXPECT_FALSE(editor->findChild<QPushButton*>("VisualDesignerButton")->isEnabled());
    // A window manager that draws border icons anyway: the palette does not stay minimised.
    palette->showMinimized();
    QApplication::processEvents();
    EXPECT_FALSE(palette->isMinimized());
    EXPECT_TRUE(palette->isVisible());

    const QPointer<QWidget> gone(palette);
    EXPECT_TRUE(designer->close());
    QApplication::processEvents();
    EXPECT_TRUE(!gone || !gone->isVisible());
    EXPECT_TRUE(editor->findChild<QPushButton*>("VisualDesignerButton")->isEnabled());
}

TEST_F(VisualDesignFormTest, ScrollBarsAndPickersAreDrawnUnderTheButtonsPlacedBeforeThem)
{
    TVisualDesignForm* designer = OpenDesigner(QStringLiteral(
        "// *** VisualFormStart\r\nAddButton('Button1','Button1','',100,100,100,24);\r\n"
        "AddScrollBar('ScrollBar1',40,100,300,17,0,0,100);\r\n"
        "AddDatePicker('DatePicker1',100,140,160,24);\r\nAddEdit('Edit1',100,140,100,24);\r\n"
        "// *** VisualFormEnd\r\n"));
    ASSERT_TRUE(designer != nullptr);
    designer->AskSaveChanges = [](const QString&) { return QMessageBox::No; };
    QApplication::processEvents();
    QWidget* surface = designer->findChild<QWidget*>("DesignSurface");
    ASSERT_TRUE(surface != nullptr);
    const QImage drawn = surface->grab().toImage();
    const QColor background = surface->palette().color(surface->backgroundRole());
    const struct {
        const char* Windowed;
        const char* Drawn;
        QPoint Beside;  // a point of the drawn control outside the windowed one
    } cases[] = {{"Button1", "ScrollBar1", QPoint(60, 108)}, {"Edit1", "DatePicker1", QPoint(230, 152)}};
    for (const auto& c : cases) {
        auto* windowed = surface->findChild<QWidget*>(c.Windowed);
        auto* hidden = surface->findChild<QWidget*>(c.Drawn);
        ASSERT_TRUE(windowed && hidden) << c.Windowed;
        EXPECT_FALSE(hidden->isVisible()) << c.Drawn;
        // The windowed control's own face, whole, where both overlap.
        const QRect inner = windowed->geometry().adjusted(6, 6, -6, -6);
        const QImage face = windowed->grab().toImage().copy(inner.translated(-windowed->pos()));
        EXPECT_EQ(drawn.copy(inner).convertToFormat(face.format()), face) << c.Windowed;
        // Beside it, the drawn control and not the bare surface.
        bool painted = false;
        for (int dx = -3; dx <= 3 && !painted; ++dx)
            painted = drawn.pixelColor(c.Beside + QPoint(dx, 0)) != background;
        EXPECT_TRUE(painted) << c.Drawn;
    }
}
