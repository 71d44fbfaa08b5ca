// The tide-program export window offscreen: labels, default target, the overwrite question and
// the refusal of a graph without single values.

#include "export/ui/ExportUnitForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "tests/support/MessageIconCapture.h"
#include "tests/support/TestSensorStore.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace seriestest;

namespace {

// Drives the real window with a one-value series. Message and question sinks stand in for the
// boxes: they collect the texts in messages and questions, and the question gets whatever answer
// holds at that moment.
class ExportUnitFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store.Write({{At(2005, 3, 1, 0, 15), 1.234, 0}}, 9000);
        data = store.Open();
        // The source keeps only a raw pointer to the cursor, which the fixture owns in data. The
        // period ends at 13:00, well after the single value at 00:15.
        source = {"01", "Nord", "0000001234", "Pegel", "0012", "Wasserstand", At(2005, 3, 1), At(2005, 3, 1, 13),
                  true, data.get()};
        // The sinks capture this fixture, so TearDown must put the previous ones back before the
        // object is destroyed.
        savedMessages = SetMessageSink([this](const QString& text) { messages << text; });
        savedQuestions = SetQuestionSink([this](const QString& text) {
            questions << text;
            return answer;
        });
    }
    void TearDown() override
    {
        SetMessageSink(savedMessages);
        SetQuestionSink(savedQuestions);
    }
    template <class T> T* Child(const char* name) const
    {
        T* child = form.findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QString Target() const { return home.path() + "/PEGEL/000/00005061.BOG"; }
    QByteArray Written() const
    {
        QFile file(Target());
        // "<missing>" tells an absent file from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    TGermanFormats formats;
    TTestStore store;
    std::unique_ptr<TBinSensorData> data;
    TTideExportSource source;
    QTemporaryDir home;
    // Declared after data and store, so it is destroyed before the cursor it was shown for.
    TExportUnitForm form;
    QStringList messages, questions;
    // False means that an existing file is not replaced unless a test changes it.
    bool answer = false;
    TMessageSink savedMessages;
    TQuestionSink savedQuestions;
};

} // namespace

TEST_F(ExportUnitFormTest, ShowsTheGraphsSensorAndWritesTheDefaultTarget)
{
    ASSERT_TRUE(form.ShowFor(source, home.path()));
    EXPECT_EQ(form.windowTitle(), "Export Tide-Programm PEG  (*.BOG-Datei)");
    EXPECT_EQ(Child<QLabel>("RegionLabel")->text(), "01 / Nord");
    EXPECT_EQ(Child<QLabel>("StationLabel")->text(), "0000001234 / Pegel");
    EXPECT_EQ(Child<QLabel>("SensorLabel")->text(), "0012 / Wasserstand");
    EXPECT_EQ(Child<QLabel>("PeriodLabel")->text(), "01.03.2005 00:00  -  01.03.2005 13:00");
    EXPECT_EQ(Child<QLineEdit>("TargetEdit")->text(), Target());
    EXPECT_TRUE(Child<QCheckBox>("TimesHundredCheckBox")->isChecked());

    Child<QPushButton>("StartButton")->click();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    // 20 bytes come before the values, then two bytes a minute: 00:00 to 00:15 inclusive is 16
    // values, 52 bytes in all.
    EXPECT_EQ(Written().size(), 20 + 2 * 16); // 00:00 to 00:15
    // 1.234 * 100 = 123.4 is stored as 123, or 0x7B, low byte first. The explicit length is needed
    // because a plain C string would end at the zero byte.
    EXPECT_EQ(Written().mid(20, 2), QByteArray("\x7B\x00", 2));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(Child<QPushButton>("StartButton")->text(), "Ausgeben");
}

TEST_F(ExportUnitFormTest, AnExistingFileIsReplacedOnlyWhenTheUserAgrees)
{
    // QFile does not create folders, so the path has to exist before the old file can be placed
    // there.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Target()).absolutePath()));
    QFile old(Target());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    ASSERT_TRUE(form.ShowFor(source, home.path()));
    // Refusing leaves the old content alone and still closes the window, unlike a failed export.
    Child<QPushButton>("StartButton")->click();
    EXPECT_EQ(questions, QStringList({Target() + "  existiert bereits !\nSoll überschrieben / gelöscht werden ?"}));
    EXPECT_EQ(Written(), "old");
    EXPECT_FALSE(form.isVisible());

    answer = true;
    ASSERT_TRUE(form.ShowFor(source, home.path()));
    // Without the factor 1.234 is stored as 1, which sets the bytes apart from the 0x7B of the
    // default setting.
    Child<QCheckBox>("TimesHundredCheckBox")->setChecked(false);
    Child<QPushButton>("StartButton")->click();
    EXPECT_EQ(Written().mid(20, 2), QByteArray("\x01\x00", 2));
}

TEST_F(ExportUnitFormTest, AGraphWithoutSingleValuesIsRefused)
{
    // The refusal comes from ShowFor itself: it returns false after the message and the window
    // never appears.
    source.SingleValues = false;
    EXPECT_FALSE(form.ShowFor(source, home.path()));
    EXPECT_EQ(messages, QStringList({"Diese Konvertierung benötigt die Datenart EINZELWERTE !\nEnde der Ausgabe !"}));
    EXPECT_FALSE(form.isVisible());
}

// A file that cannot be written (its folder is a file) and a value beyond the 16-bit field: an
// error box, and the window stays open with the typed target and choices for another try.
TEST_F(ExportUnitFormTest, AFailedExportIsAnErrorAndKeepsTheWindowWithWhatWasTyped)
{
    QFile blocker(home.filePath("taken"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unwritable = home.filePath("taken/P.BOG");
    TTestStore high;
    // 400 * 100 = 40000 exceeds 32767, the largest signed 16-bit number. The error names the time
    // of the value, 00:15.
    high.Write({{At(2005, 3, 1, 0, 15), 400, 0}}, 9000);
    auto highData = high.Open();
    struct TCase {
        TBinSensorData* data;
        QString target;
        QString error;
    };
    const TCase cases[] = {{data.get(), unwritable, LangText1(9101, unwritable)},
                           {highData.get(), Target(),
                            LangText1(9102, FormatDateUser(At(2005, 3, 1, 0, 15)) + ' ' +
                                                FormatTimeUser(At(2005, 3, 1, 0, 15)))}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        // Created anew for each case, so the icons and texts belong to one export. The errors
        // arrive here and not in the plain message sink, which must stay empty.
        const TMessageIconCapture boxes;
        source.Cursor = c.data;
        ASSERT_TRUE(form.ShowFor(source, home.path()));
        Child<QLineEdit>("TargetEdit")->setText(c.target);
        // Set again for each case because the form is reused; without the factor 400 would fit the
        // field.
        Child<QCheckBox>("TimesHundredCheckBox")->setChecked(true);
        Child<QPushButton>("StartButton")->click();
        EXPECT_EQ(boxes.Icons(), QList<TMessageIcon>{TMessageIcon::Error});
        EXPECT_EQ(boxes.Texts(), QStringList{c.error});
        EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(Child<QLineEdit>("TargetEdit")->text(), c.target);
        EXPECT_TRUE(Child<QCheckBox>("TimesHundredCheckBox")->isChecked());
        EXPECT_EQ(Child<QPushButton>("StartButton")->text(), "Ausgeben");
        // Closed by hand, since a failed export leaves it open and the next case has to start from
        // a hidden window.
        form.close();
    }
}
