/*
 * Applies language texts to live controls by ids kept as dynamic properties, so no table of
 * controls is needed. TranslateComponents walks a container and hands each object to
 * TranslateObject, which picks the handling by the object's type and property. The setters mostly
 * just store ids, which take effect at the next walk; the tool tip setter also applies its text at
 * once. After a language switch RetranslateOpenForms lets each translatable window start its own
 * walk.
 */
#include "core/ui/FormTranslation.h"

#include "core/base/LangTexts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVariant>

namespace {

const char* const TagProperty = "tag";
const char* const RadioGroupProperty = "radioGroup";
const char* const ColumnTagsProperty = "columnTags";
const char* const ToolTipTagProperty = "toolTipTag";

// Label-like captions keep a trailing ":" of their design-time text.
QString WithColon(const QString& current, const QString& text)
{
    // With the current text "Pfad:" the new text "Path" becomes "Path:", while "Path:" is not
    // given a second colon.
    if (!current.isEmpty() && current.endsWith(QLatin1Char(':')) && !text.endsWith(QLatin1Char(':')))
        return text + QLatin1Char(':');
    return text;
}

// Finds the tab widget of which page is directly a page. The loop is needed because Qt puts an
// internal stack between the two. It ends at the nearest tab widget: for a control deeper inside a
// page indexOf gives -1 and the result is null, so that control's tag cannot rename the tab.
QTabWidget* TabWidgetOf(QWidget* page, int* index)
{
    for (QWidget* p = page->parentWidget(); p; p = p->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
            *index = tabs->indexOf(page);
            return *index >= 0 ? tabs : nullptr;
        }
    }
    return nullptr;
}

void TranslateRadioGroup(QGroupBox* group, int tag)
{
    QList<QRadioButton*> buttons = group->findChildren<QRadioButton*>();
    QStringList items;
    for (QRadioButton* button : buttons)
        items << button->text();
    // The low 16 bits hold the first item id and the rest the caption id. The current texts go in
    // with the list, and the loop below needs an entry back for each button.
    TranslateItems(items, tag % 65536);
    for (qsizetype i = 0; i < buttons.size(); ++i)
        buttons[i]->setText(items.at(i));
    if (tag / 65536 > 0) {
        const QString caption = LangText(tag / 65536);
        if (!caption.isEmpty())
            group->setTitle(caption);
    }
}

void TranslateComboBox(QComboBox* combo, int tag)
{
    const int selected = combo->currentIndex();
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    TranslateItems(items, tag);
    for (int i = 0; i < combo->count(); ++i)
        combo->setItemText(i, items.at(i));
    combo->setCurrentIndex(selected);
}

void TranslateColumns(QObject* object)
{
    // The position in the list is the column number; an id of 0 holds the place of a column that
    // keeps its header.
    const QVariantList tags = object->property(ColumnTagsProperty).toList();
    for (int column = 0; column < tags.size(); ++column) {
        const int tag = tags.at(column).toInt();
        const QString text = tag != 0 ? LangText(tag) : QString();
        if (text.isEmpty())
            continue;
        if (auto* tree = qobject_cast<QTreeWidget*>(object)) {
            tree->headerItem()->setText(column, text);
        } else if (auto* table = qobject_cast<QTableWidget*>(object)) {
            if (column >= table->columnCount())
                continue;
            // A table widget has no header item for a column until one is set, even though it
            // displays a number there.
            if (QTableWidgetItem* item = table->horizontalHeaderItem(column))
                item->setText(text);
            else
                table->setHorizontalHeaderItem(column, new QTableWidgetItem(text));
        } else if (auto* view = qobject_cast<QAbstractItemView*>(object); view && view->model()) {
            view->model()->setHeaderData(column, Qt::Horizontal, text);
        }
    }
}

void TranslateToolTip(QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    const QString text = widget ? LangText(object->property(ToolTipTagProperty).toInt()) : QString();
    if (!text.isEmpty())
        widget->setToolTip(text);
}

void TranslateObject(QObject* object)
{
    // Columns and tool tips come before the tag test because they have ids of their own and must
    // work on objects without a tag.
    if (!object->property(ColumnTagsProperty).isNull())
        TranslateColumns(object);
    if (!object->property(ToolTipTagProperty).isNull())
        TranslateToolTip(object);
    const int tag = Tag(object);
    if (tag == 0)
        return;

    if (auto* action = qobject_cast<QAction*>(object)) {
        const QString text = LangMenuText(tag);
        if (!text.isEmpty())
            action->setText(text);
        return;
    }
    // A QMenu is a top-level widget too, so it has to be handled before the window branch below,
    // which would set its window title.
    if (auto* menu = qobject_cast<QMenu*>(object)) {
        const QString text = LangMenuText(tag);
        if (!text.isEmpty())
            menu->setTitle(text);
        return;
    }
    // Radio groups and combo boxes must leave before the plain lookup: their tags stand for a
    // packed pair or the start of an item list, not for one text.
    if (auto* group = qobject_cast<QGroupBox*>(object); group && IsRadioGroup(group)) {
        TranslateRadioGroup(group, tag);
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(object)) {
        TranslateComboBox(combo, tag);
        return;
    }

    const QString text = LangText(tag);
    if (text.isEmpty())
        return;
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return;
    int tabIndex = -1;
    if (widget->isWindow()) {
        widget->setWindowTitle(text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(WithColon(label->text(), text));
    } else if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) {
        auto* button = static_cast<QAbstractButton*>(widget);
        button->setText(WithColon(button->text(), text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(text);
    } else if (QTabWidget* tabs = TabWidgetOf(widget, &tabIndex)) {
        tabs->setTabText(tabIndex, text);
    }
}

} // namespace

void SetTag(QObject* object, int textId)
{
    object->setProperty(TagProperty, textId);
}

int Tag(const QObject* object)
{
    // A missing property converts to 0, which is the value for "not translated".
    return object->property(TagProperty).toInt();
}

void SetToolTipTag(QWidget* widget, int textId)
{
    widget->setProperty(ToolTipTagProperty, textId);
    TranslateToolTip(widget);
}

void SetRadioGroupTag(QGroupBox* group, int captionId, int firstItemId)
{
    // Caption 12 and first item 340 give 12 * 65536 + 340 = 786772, which TranslateRadioGroup
    // splits again by division and remainder. The item id must stay below 65536 and the caption id
    // at or below 32767 to fit an int.
    SetTag(group, captionId * 65536 + firstItemId);
    group->setProperty(RadioGroupProperty, true);
}

bool IsRadioGroup(const QObject* object)
{
    return object->property(RadioGroupProperty).toBool();
}

void SetColumnTags(QObject* view, const QList<int>& columnTags)
{
    QVariantList tags;
    for (int tag : columnTags)
        tags << tag;
    view->setProperty(ColumnTagsProperty, tags);
}

void TranslateComponents(QWidget* container)
{
    if (!container)
        return;
    TranslateObject(container);
    // The search is recursive and follows QObject ownership, so dialogs parented to the container
    // are translated along with its controls.
    const QList<QObject*> objects = container->findChildren<QObject*>();
    for (QObject* object : objects)
        TranslateObject(object);
}

void RetranslateOpenForms()
{
    // A window's routine may close other windows; skip those that are gone by their turn.
    QList<QPointer<QWidget>> windows;
    // Qt lists hidden top-level widgets as well, so a translatable window that is only hidden is
    // also updated.
    for (QWidget* window : QApplication::topLevelWidgets())
        windows << window;
    for (const QPointer<QWidget>& window : windows) {
        // The interface is no QObject, hence dynamic_cast; a window already destroyed gives a null
        // pointer here and is skipped.
        if (auto* form = dynamic_cast<TTranslatableForm*>(window.data()))
            form->ApplyLanguage();
    }
}
