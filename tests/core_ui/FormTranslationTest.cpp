/*
 * Checks how a window's controls take their captions from a text table when the language changes.
 * The tests build small forms, give the controls numeric tags that are ids in the table, run
 * TranslateComponents or RetranslateOpenForms and compare the captions that result. The table and
 * the language offset are global, so the fixture installs its own before a test and puts the
 * earlier ones back afterwards. The rules differ by kind of control: a colon, an ampersand or an
 * id with no text is handled differently from one to the next.
 */
#include "core/ui/FormTranslation.h"

#include "core/base/LangTexts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class FormTranslationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each row is an id followed by one text per language, split by tabs. Row 4 has only its
        // first text, so English has to fall back to "Leer", and id 202 is absent so that a
        // control asking for it keeps its old caption. The call returns the table it replaces,
        // which TearDown needs.
        previous = InstallLangTable(TLangTable::Parse("1\tFenster\tWindow\tFenêtre\tVentana\n"
                                                      "2\t&Datei\t&File\t&Fichier\t&Archivo\n"
                                                      "3\tName\tName\tNom\tNombre\n"
                                                      "4\tLeer\t\t\t\n"
                                                      "100\tArt\tKind\tType\tTipo\n"
                                                      "200\tEins\tOne\tUn\tUno\n"
                                                      "201\tZwei\tTwo\tDeux\tDos\n"
                                                      "318\tTag\tDay\tJour\tDía\n"
                                                      "319\tWoche\tWeek\tSemaine\tSemana\n"
                                                      "320\tMonat\tMonth\tMois\tMes\n"
                                                      "400\tWert:\tValue:\tValeur :\tValor:\n"));
        previousOffset = LanguageOffset();
        SetLanguageOffset(EnglishOffset);
    }
    void TearDown() override
    {
        InstallLangTable(previous);
        SetLanguageOffset(previousOffset);
    }
    TLangTable previous;
    int previousOffset = 0;
};

// Makes a tagged child that its parent owns. The object name lets a test find it again with
// findChild.
template <typename T>
T* Add(QWidget* parent, const char* name, int tag, const QString& text = {})
{
    auto* widget = new T(parent);
    widget->setObjectName(name);
    SetTag(widget, tag);
    // The choice must be made at compile time, as a group box has setTitle but no setText, and
    // combo boxes and tab widgets have neither. For those two the text argument is ignored.
    if constexpr (std::is_base_of_v<QGroupBox, T>)
        widget->setTitle(text);
    else if constexpr (!std::is_base_of_v<QComboBox, T> && !std::is_base_of_v<QTabWidget, T>)
        widget->setText(text);
    return widget;
}

} // namespace

TEST_F(FormTranslationTest, CaptionsFollowTheKindOfControl)
{
    QDialog form;
    SetTag(&form, 1);
    // A label that ended in a colon keeps one: tag 3 turns "Name:" into "Name:" but "x" into
    // "Name". A text that brings its own colon does not get a second, so "Wert:" becomes "Value:".
    // Tag 0 leaves the label alone, and the ampersand of "&File" is dropped.
    struct {
        const char* name;
        int tag;
        const char* before;
        const char* expected;
    } const labels[] = {
        {"ColonLabel", 3, "Name:", "Name:"},
        {"PlainLabel", 3, "x", "Name"},
        {"EmptyLabel", 3, "", "Name"},
        {"FallbackLabel", 4, "x", "Leer"},
        {"UntaggedLabel", 0, "stays:", "stays:"},
        {"AmpLabel", 2, "", "File"},
        {"OwnColonLabel", 400, "Wert:", "Value:"},
    };
    for (const auto& c : labels)
        Add<QLabel>(&form, c.name, c.tag, c.before);
    auto* check = Add<QCheckBox>(&form, "CheckBox", 3, "Name:");
    auto* radio = Add<QRadioButton>(&form, "Radio", 3, "n");
    // Unlike the check box above, a push button and a group box lose the colon of their old
    // caption: "b:" becomes "File", "g:" becomes "Name".
    auto* button = Add<QPushButton>(&form, "Button", 2, "b:");
    auto* group = Add<QGroupBox>(&form, "Group", 3, "g:");
    // A child of the group box, not of the form, to show that translation reaches nested controls.
    auto* nested = Add<QLabel>(group, "NestedLabel", 3, "n:");
    auto* action = new QAction("a", &form);
    // Actions and menus keep the ampersand, which Qt reads as the mnemonic mark there.
    SetTag(action, 2);
    auto* menu = new QMenu("m", &form);
    SetTag(menu, 2);

    TranslateComponents(&form);

    EXPECT_EQ(form.windowTitle(), "Window");
    for (const auto& c : labels)
        EXPECT_EQ(form.findChild<QLabel*>(c.name)->text(), QString::fromUtf8(c.expected)) << c.name;
    EXPECT_EQ(check->text(), "Name:");
    EXPECT_EQ(radio->text(), "Name");
    EXPECT_EQ(button->text(), "File");
    EXPECT_EQ(group->title(), "Name");
    EXPECT_EQ(nested->text(), "Name:");
    EXPECT_EQ(action->text(), "&File");
    EXPECT_EQ(menu->title(), "&File");

    // The second pass starts from the captions the first one wrote, so the label's colon has to
    // survive each pass: "Name:" becomes "Nom:".
    SetLanguageOffset(FrenchOffset);
    TranslateComponents(&form);
    EXPECT_EQ(form.findChild<QLabel*>("ColonLabel")->text(), "Nom:");
    EXPECT_EQ(action->text(), QString::fromUtf8("&Fichier"));
}

TEST_F(FormTranslationTest, ComboBoxKeepsSelectionAndRadioGroupTakesCaptionAndItems)
{
    QDialog form;
    // The tag is the id of the first item and the others follow by position: item 2 takes 318 + 2
    // = 320, "Month".
    auto* combo = Add<QComboBox>(&form, "Combo", 318);
    combo->addItems({"a", "b", "c"});
    combo->setCurrentIndex(2);
    auto* group = new QGroupBox("g", &form);
    auto* layout = new QVBoxLayout(group);
    auto* first = new QRadioButton("1", group);
    auto* second = new QRadioButton("2", group);
    auto* third = new QRadioButton("3", group); // id 202 has no text
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(third);
    SetRadioGroupTag(group, 100, 200);
    // Both ids share one tag: the caption's id in the upper part, the first button's id in the
    // lower 16 bits, here 6553600 + 200 = 6553800.
    EXPECT_EQ(Tag(group), 100 * 65536 + 200);
    auto* untitled = new QGroupBox("keep", &form);
    auto* only = new QRadioButton("x", untitled);
    // Caption id 0 leaves the title as it is, while the button still takes text 201.
    SetRadioGroupTag(untitled, 0, 201);

    TranslateComponents(&form);

    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(combo->itemText(0), "Day");
    EXPECT_EQ(combo->itemText(1), "Week");
    EXPECT_EQ(combo->itemText(2), "Month");
    EXPECT_EQ(group->title(), "Kind");
    EXPECT_EQ(first->text(), "One");
    EXPECT_EQ(second->text(), "Two");
    EXPECT_EQ(third->text(), "3");
    EXPECT_EQ(untitled->title(), "keep");
    EXPECT_EQ(only->text(), "Two");
}

TEST_F(FormTranslationTest, TabTextsAndColumnHeaders)
{
    QDialog form;
    auto* tabs = new QTabWidget(&form);
    auto* page = new QWidget;
    auto* other = new QWidget;
    tabs->addTab(other, "other");
    tabs->addTab(page, "page");
    // The tag belongs to the page widget, although the text it changes is shown by the tab widget.
    SetTag(page, 3);
    auto* tree = new QTreeWidget(&form);
    tree->setHeaderLabels({"a", "b", "c"});
    // One id per column from the left; the 0 leaves column 1 with its "b".
    SetColumnTags(tree, {318, 0, 320});
    auto* table = new QTableWidget(1, 2, &form);
    SetColumnTags(table, {319, 318, 320}); // more tags than columns
    auto* view = new QTableView(&form);
    QStandardItemModel model(0, 2);
    view->setModel(&model);
    SetColumnTags(view, {0, 3});

    TranslateComponents(&form);

    EXPECT_EQ(tabs->tabText(0), "other");
    EXPECT_EQ(tabs->tabText(1), "Name");
    EXPECT_EQ(tree->headerItem()->text(0), "Day");
    EXPECT_EQ(tree->headerItem()->text(1), "b");
    EXPECT_EQ(tree->headerItem()->text(2), "Month");
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Week");
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Day");
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Name");
}

namespace {

// Counts its calls and deletes the other window from within ApplyLanguage, which changes the set
// of open windows while RetranslateOpenForms is going through it.
class TTestForm : public QWidget, public TTranslatableForm {
public:
    explicit TTestForm(int* calls) : calls(calls) {}
    int* calls;
    QPointer<QWidget> closeOnApply;
    void ApplyLanguage() override
    {
        ++*calls;
        TranslateComponents(this);
        // The QPointer turns null once its window is gone, and deleting null does nothing, so this
        // also holds for a form with no partner.
        delete closeOnApply.data();
    }
};

} // namespace

TEST_F(FormTranslationTest, RetranslateOpenFormsCallsEachTranslatableWindow)
{
    int calls = 0;
    // On the heap, because either form may be deleted by the other.
    auto* first = new TTestForm(&calls);
    auto* second = new TTestForm(&calls);
    SetTag(first, 1);
    SetTag(second, 1);
    // Tagged like the others but not a TTranslatableForm, so its title must stay.
    QWidget plain;
    SetTag(&plain, 1);
    plain.setWindowTitle("plain");
    // Whichever runs first closes the other, which then must not be called.
    first->closeOnApply = second;
    second->closeOnApply = first;
    QPointer<QWidget> firstAlive(first), secondAlive(second);

    RetranslateOpenForms();

    EXPECT_EQ(calls, 1);
    // Exactly one of the two must be left. Which one depends on the order of the calls, so the
    // test does not fix it.
    ASSERT_NE(bool(firstAlive), bool(secondAlive));
    QWidget* survivor = firstAlive ? firstAlive.data() : secondAlive.data();
    EXPECT_EQ(survivor->windowTitle(), "Window");
    EXPECT_EQ(plain.windowTitle(), "plain");
    delete survivor;

    int unusedCalls = 0;
    // Never shown, yet it is still called.
    TTestForm alone(&unusedCalls);
    RetranslateOpenForms();
    EXPECT_EQ(unusedCalls, 1);
}
