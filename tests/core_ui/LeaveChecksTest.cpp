// Checks run when a field is left run again when its window is confirmed, and a memo holds no more
// than its column stores.

#include "core/base/LangTexts.h"
#include "core/ui/LeaveChecks.h"
#include "core/ui/PlainTextLimit.h"
#include "tests/support/TestSupport.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

constexpr int NotANumberText = 417;

// A number field on the second sheet of a window, as the dialogs lay out theirs, and its OK button.
struct TSheetWindow {
    TSheetWindow()
    {
        auto* layout = new QVBoxLayout(&Window);
        layout->addWidget(Sheets);
        layout->addWidget(Ok);
        Sheets->addTab(new QWidget, QStringLiteral("first"));
        Sheets->addTab(Second, QStringLiteral("second"));
        (new QVBoxLayout(Second))->addWidget(Number);
        CheckWhenLeft(Number, NumberCheck(NotANumberText));
        Window.show();
    }
    QWidget Window;
    QTabWidget* Sheets = new QTabWidget;
    QWidget* Second = new QWidget;
    QLineEdit* Number = new QLineEdit;
    QPushButton* Ok = new QPushButton;
};

TEST(LeaveChecksTest, AFieldRefusedWhenLeftIsRefusedAgainAtEveryConfirmation)
{
    TMessageCapture messages;
    TSheetWindow w;
    w.Sheets->setCurrentWidget(w.Second);
    w.Number->setFocus();
    w.Number->setText(QStringLiteral("abc"));
    w.Ok->setFocus();
    emit w.Number->editingFinished();
    EXPECT_EQ(messages.Messages(), QStringList{LangText(NotANumberText)});
    EXPECT_EQ(w.Window.focusWidget(), w.Number);

    // Qt does not tell of the untouched field again: the window asks for its checks.
    for (int confirmation = 1; confirmation <= 2; ++confirmation) {
        w.Sheets->setCurrentIndex(0);
        w.Ok->setFocus();
        EXPECT_FALSE(RecheckLeftFields(&w.Window)) << confirmation;
        EXPECT_EQ(messages.Messages().size(), 1 + confirmation);
        EXPECT_EQ(messages.Messages().last(), LangText(NotANumberText));
        EXPECT_EQ(w.Sheets->currentWidget(), w.Second) << "the refused field is brought into view";
        EXPECT_EQ(w.Window.focusWidget(), w.Number);
    }

    // A field the user cannot reach holds nobody up; a number passes.
    w.Number->setEnabled(false);
    EXPECT_TRUE(RecheckLeftFields(&w.Window));
    w.Number->setEnabled(true);
    w.Number->setText(QStringLiteral("12,5"));
    EXPECT_TRUE(RecheckLeftFields(&w.Window));
    EXPECT_EQ(messages.Messages().size(), 3);
}

TEST(LeaveChecksTest, LeavingForTheButtonThatChecksItselfShowsOneMessageNotTwo)
{
    TMessageCapture messages;
    TSheetWindow w;
    LeaveChecksSkippedFor(w.Ok);
    w.Number->setFocus();
    w.Number->setText(QStringLiteral("abc"));
    w.Ok->setFocus();
    emit w.Number->editingFinished();
    EXPECT_TRUE(messages.Messages().isEmpty());
    EXPECT_FALSE(RecheckLeftFields(&w.Window));
    EXPECT_EQ(messages.Messages(), QStringList{LangText(NotANumberText)});
}

// A memo whose lines are stored joined with CR LF: each line break takes two of the column's
// characters, whether the text is typed, pasted or set.
TEST(PlainTextLimitTest, AMemoStopsAtItsColumnWidthCountingLineBreaksAsStored)
{
    constexpr int width = 10;
    const struct {
        const char* name;
        QString text;
        QString kept;
    } cases[] = {
        {"width", QStringLiteral("0123456789"), QStringLiteral("0123456789")},
        {"width + 1", QStringLiteral("0123456789A"), QStringLiteral("0123456789")},
        {"lines at the width", QStringLiteral("0123\n4567"), QStringLiteral("0123\n4567")},
        {"lines one beyond", QStringLiteral("0123\n45678"), QStringLiteral("0123\n4567")},
    };
    for (const auto& c : cases) {
        QPlainTextEdit set;
        LimitPlainTextLength(&set, width, 2);
        set.setPlainText(c.text);
        EXPECT_EQ(set.toPlainText(), c.kept) << c.name << " (set)";

        QPlainTextEdit typed;
        LimitPlainTextLength(&typed, width, 2);
        for (const QChar ch : c.text)
            typed.insertPlainText(QString(ch));
        EXPECT_EQ(typed.toPlainText(), c.kept) << c.name << " (typed)";
    }
    // Typed into the middle of a full memo, the new character is the one dropped.
    QPlainTextEdit full;
    LimitPlainTextLength(&full, width, 2);
    full.setPlainText(QStringLiteral("0123\n4567"));
    QTextCursor cursor = full.textCursor();
    cursor.setPosition(2);
    full.setTextCursor(cursor);
    full.insertPlainText(QStringLiteral("X"));
    EXPECT_EQ(full.toPlainText(), QStringLiteral("0123\n4567"));
}

}  // namespace
