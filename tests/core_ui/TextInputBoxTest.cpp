// An input box for a text of a fixed-width column stops at the width: what is typed or pasted
// beyond it never reaches the answer, and exactly the width comes back whole.

#include "core/ui/TextInputBox.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

// The lengths 7, 8 and 9 lie below, at and above the width of 8. The callback is queued first and
// fills in the box while AskTextWithin blocks.
TEST(TextInputBoxTest, TheEditStopsAtTheColumnWidth)
{
    struct TCase {
        QString Pasted;
        QString Answer;
    };
    const std::vector<TCase> cases = {
        {QString(7, 'a'), QString(7, 'a')},
        {QString(8, 'a'), QString(8, 'a')},
        {QString(9, 'a'), QString(8, 'a')},
    };
    for (const TCase& c : cases) {
        int maxLength = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            auto* edit = box->findChild<QLineEdit*>("InputEdit");
            auto* ok = box->findChild<QPushButton*>("OkButton");
            // Without the expected widgets the box is rejected, so AskTextWithin returns and the
            // test fails instead of hanging.
            if (!edit || !ok)
                return box->reject();
            maxLength = edit->maxLength();
            edit->clear();
            // Inserting at the cursor works like a paste and is cut at the maximum length: nine
            // letters leave eight.
            edit->insert(c.Pasted);
            ok->click();
        });
        // Differs from all expected answers, so an answer that was never written would show.
        QString answer = "old";
        ASSERT_TRUE(AskTextWithin(nullptr, "Caption", "Name", answer, 8));
        EXPECT_EQ(maxLength, 8);
        EXPECT_EQ(answer, c.Answer);
    }

    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            auto* cancel = box->findChild<QPushButton*>("CancelButton");
            EXPECT_NE(cancel, nullptr);
            cancel ? cancel->click() : box->reject();
        }
    });
    QString kept = "kept";
    EXPECT_FALSE(AskTextWithin(nullptr, "Caption", "Name", kept, 8));
    // Cancel must leave the caller's variable as it was.
    EXPECT_EQ(kept, "kept");
}
