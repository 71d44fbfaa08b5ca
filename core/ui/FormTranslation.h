#pragma once

#include <QList>
#include <QObject>

class QGroupBox;
class QWidget;

// Windows are translated by the text ids stored on their controls.
//
// The id of a control's text lives in the dynamic property "tag" (int) of the widget, action or
// menu; 0 or no property means "not translated". Set it with SetTag when building the window.
// What TranslateComponents does with the id depends on the kind of object:
//
//   window (top-level widget)          window title := LangText(tag)
//   QPushButton, QToolButton, other
//   QAbstractButton, QGroupBox          text/title := LangText(tag)
//   tab page (a page of a QTabWidget)  its tab text := LangText(tag)
//   QLabel, QCheckBox, QRadioButton    text := LangText(tag); a ":" that ends the current text is
//                                      kept after the new one
//   QAction, QMenu                     text/title := LangMenuText(tag) (accelerator "&" kept)
//   radio group                        a QGroupBox holding QRadioButtons, its tag made by
//                                      SetRadioGroupTag: caption id * 65536 + first item id; the
//                                      radio buttons (in creation order) are its items
//   QComboBox                          items := TranslateItems(items, tag); selection kept
//   QTreeWidget, QTableWidget, other
//   item views                         property "columnTags" (QVariantList of int, or set with
//                                      SetColumnTags): header column i := LangText(columnTags[i])
//                                      where that id is not 0; no "tag" needed
//
// A new text that is empty leaves the control's text as it is. Independently of "tag", a
// widget's tool tip follows the id in its property "toolTipTag" (set with SetToolTipTag).

void SetTag(QObject* object, int textId);
int Tag(const QObject* object);

// Shows the text of textId as the widget's tool tip now and after every language switch.
void SetToolTipTag(QWidget* widget, int textId);

// Marks a group box as a radio group of the given caption id (0: keep the title) and first item id.
void SetRadioGroupTag(QGroupBox* group, int captionId, int firstItemId);
bool IsRadioGroup(const QObject* object);

void SetColumnTags(QObject* view, const QList<int>& columnTags);

// Translates the container itself and every object it holds, in order, by their tags.
void TranslateComponents(QWidget* container);

// A window that can re-apply the language while open: ApplyLanguage runs TranslateComponents on
// the window and then sets the texts that tags cannot express (captions, column headers, lists).
class TTranslatableForm {
public:
    virtual ~TTranslatableForm() = default;
    virtual void ApplyLanguage() = 0;
};

// After a language switch: calls ApplyLanguage of every open top-level window that implements
// TTranslatableForm, in the application's order. Other windows keep their texts until opened again.
void RetranslateOpenForms();
