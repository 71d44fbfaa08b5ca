// The script boxes offscreen: the question box answered No and the input box cancelled, found
// by their object names while they wait.

#include "script/ui/ScriptDialogBoxes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Acts on the modal box once it is open.
void WhenOpen(const char* name, std::function<void(QWidget*)> act)
{
    QTimer::singleShot(0, [name, act] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName(), name);
        act(box);
    });
}

} // namespace

TEST(ScriptDialogBoxesTest, BoxesGiveTheUsersAnswer)
{
    TScriptDialogBoxes boxes;
    WhenOpen("ScriptMessageBox", [](QWidget* box) {
        EXPECT_EQ(box->windowTitle(), "Question");
        box->findChild<QPushButton*>("NoButton")->click();
    });
    EXPECT_FALSE(boxes.ShowDialog(TScriptDialogKind::Question, "Go on?"));
    // A plain message is captioned by the program, as the program's own boxes are.
    WhenOpen("ScriptMessageBox", [](QWidget* box) {
        EXPECT_EQ(box->windowTitle(), "VANTOR 3");
        box->findChild<QPushButton*>("OkButton")->click();
    });
    boxes.ShowDialog(TScriptDialogKind::Message, "Done.");
    WhenOpen("ScriptMessageBox", [](QWidget* box) { box->findChild<QPushButton*>("OkButton")->click(); });
    EXPECT_TRUE(boxes.ShowDialog(TScriptDialogKind::OkCancel, "Sure?"));
    WhenOpen("ScriptMessageBox", [](QWidget* box) { static_cast<QDialog*>(box)->reject(); });
    EXPECT_FALSE(boxes.ShowDialog(TScriptDialogKind::OkCancel, "Closed?"));
    // A cancelled input keeps the default, also when the text was edited.
    WhenOpen("ScriptInputBox", [](QWidget* box) {
        box->findChild<QLineEdit*>("InputEdit")->setText("edited");
        static_cast<QDialog*>(box)->reject();
    });
    EXPECT_EQ(boxes.InputBox("Title", "Name?", "anna"), "anna");
    WhenOpen("ScriptInputBox", [](QWidget* box) {
        box->findChild<QLineEdit*>("InputEdit")->setText("bert");
        box->findChild<QPushButton*>("OkButton")->click();
    });
    EXPECT_EQ(boxes.InputBox("Title", "Name?", "anna"), "bert");
}

// A one-letter text still gives a box wide enough for its whole caption beside the title bar's
// buttons.
TEST(ScriptDialogBoxesTest, AShortTextKeepsTheCaptionWhole)
{
    TScriptDialogBoxes boxes;
    for (const TScriptDialogKind kind : {TScriptDialogKind::Error, TScriptDialogKind::OkCancel}) {
        int width = 0, captionWidth = 0;
        WhenOpen("ScriptMessageBox", [&](QWidget* box) {
            width = box->width();
            captionWidth = QFontMetrics(QApplication::font()).horizontalAdvance(box->windowTitle());
            static_cast<QDialog*>(box)->reject();
        });
        boxes.ShowDialog(kind, "x");
        EXPECT_GE(width, captionWidth + 120);
    }
}

// A long one-line text is shown whole: the box wraps it instead of cutting it at its right edge.
TEST(ScriptDialogBoxesTest, ALongOneLineTextIsShownWhole)
{
    TScriptDialogBoxes boxes;
    const QString text = QString("0123456789 ").repeated(20);
    bool whole = false;
    WhenOpen("ScriptMessageBox", [&](QWidget* box) {
        auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        whole = label->wordWrap() || label->width() >= label->fontMetrics().horizontalAdvance(text);
        static_cast<QDialog*>(box)->reject();
    });
    boxes.ShowDialog(TScriptDialogKind::Message, text);
    EXPECT_TRUE(whole);
}

TEST(ScriptDialogBoxesTest, AShortPromptKeepsTheInputBoxsCaptionWhole)
{
    TScriptDialogBoxes boxes;
    int room = 0;
    WhenOpen("ScriptInputBox", [&](QWidget* box) {
        room = box->width() - QFontMetrics(QApplication::font()).horizontalAdvance(box->windowTitle());
        static_cast<QDialog*>(box)->reject();
    });
    boxes.InputBox("Enter the gauge's new name", "x", "");
    EXPECT_GE(room, 120);
}

TEST(ScriptDialogBoxesTest, ABoxAskedWhileNoWindowIsActiveOpensOverTheWindowOfTheLastBox)
{
    QWidget editor;
    editor.setObjectName("Editor");
    editor.show();
    QApplication::setActiveWindow(&editor);
    TScriptDialogBoxes boxes;
    WhenOpen("ScriptMessageBox", [](QWidget* box) {
        EXPECT_EQ(box->parentWidget()->objectName(), "Editor");
        box->findChild<QPushButton*>("YesButton")->click();
        QApplication::setActiveWindow(nullptr);  // the gap before the window manager activates another
    });
    EXPECT_TRUE(boxes.ShowDialog(TScriptDialogKind::Question, "Go on?"));
    QApplication::setActiveWindow(nullptr);
    WhenOpen("ScriptInputBox", [](QWidget* box) {
        EXPECT_EQ(box->parentWidget() ? box->parentWidget()->objectName() : QString(), "Editor");
        static_cast<QDialog*>(box)->reject();
    });
    EXPECT_EQ(boxes.InputBox("Cap", "Prompt", "def"), "def");
}
