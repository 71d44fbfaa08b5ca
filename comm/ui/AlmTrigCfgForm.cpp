/*
 * Shows the trigger groups as lists side by side and changes them by drag and drop or the remove
 * button. The event filter on the list viewports judges a drag and hands a drop to AcceptDrag,
 * which updates the groups before the visible list. The groups member mirrors the lists, with the
 * same index for both, and LoadGroups refills the two together.
 */
#include "comm/ui/AlmTrigCfgForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "platform/table/Table.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

// Takes the name from the source list's current item, not from the drag's data. The text is empty
// if the source is no list widget or has no current item.
QString DraggedName(QObject* source)
{
    auto* list = qobject_cast<QListWidget*>(source);
    return list && list->currentItem() ? list->currentItem()->text() : QString();
}

// The source is null for a drag from another application. A widget without the property yields an
// invalid variant, which reads as false.
bool FromPollingList(QObject* source)
{
    return source && source->property(TKAlmAZATrigCfgForm::PollingListProperty).toBool();
}

}  // namespace

TKAlmAZATrigCfgForm::TKAlmAZATrigCfgForm(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName("KAlmAZATrigCfgForm");
    setAttribute(Qt::WA_DeleteOnClose);
    auto* grid = new QGridLayout(this);
    for (int g = 0; g < TriggerGroupCount; ++g) {
        const QString letter(QChar('A' + g));
        auto* label = new QLabel(letter, this);
        label->setObjectName("LblAZA" + letter);
        lists[g] = new QListWidget(this);
        lists[g]->setObjectName("ListBoxAZA" + letter);
        lists[g]->setAcceptDrops(true);
        lists[g]->setMinimumWidth(120);
        // Item views receive drag and drop events on their viewport, so a filter on the list
        // itself would miss them.
        lists[g]->viewport()->installEventFilter(this);
        grid->addWidget(label, 0, g);
        grid->addWidget(lists[g], 1, g);
        // Pressing an item clears the other lists' selections, so that the remove button has one
        // target.
        connect(lists[g], &QListWidget::itemPressed, this, [this, g] {
            for (int other = 0; other < TriggerGroupCount; ++other)
                if (other != g)
                    lists[other]->clearSelection();
        });
    }
    auto* remove = new QPushButton(this);
    remove->setObjectName("ButRemove");
    SetTag(remove, 37);
    auto* close = new QPushButton(this);
    close->setObjectName("ButBeenden");
    SetTag(close, 5304);
    grid->addWidget(remove, 2, 3);
    grid->addWidget(close, 2, 4);
    connect(remove, &QPushButton::clicked, this, &TKAlmAZATrigCfgForm::RemoveClick);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    ApplyLanguage();
    LoadGroups();
    resize(640, 320);
}

void TKAlmAZATrigCfgForm::ApplyLanguage()
{
    TranslateComponents(this);
    setWindowTitle(LangText(5610) + QStringLiteral(": ") + LangText(5621));
}

// If loading throws, groups keeps its previous contents and the lists are filled from those again.
void TKAlmAZATrigCfgForm::LoadGroups()
{
    try {
        groups = LoadTriggerGroups();
    } catch (const EDatabaseError& e) {
        ShowMessage(e.Message());
    }
    for (int g = 0; g < TriggerGroupCount; ++g) {
        lists[g]->clear();
        lists[g]->addItems(groups[g]);
    }
}

// The group index is not checked here and must be below TriggerGroupCount. The row appears only
// after the group has taken the name, so a failed save leaves the list unchanged.
bool TKAlmAZATrigCfgForm::AcceptDrag(QObject* source, int group, const QString& name)
{
    if (!FromPollingList(source))
        return false;
    try {
        if (!AddToTriggerGroup(groups, group, name))
            return false;
    } catch (const EDatabaseError& e) {
        ShowMessage(e.Message());
        return false;
    }
    lists[group]->addItem(name);
    return true;
}

void TKAlmAZATrigCfgForm::RemoveClick()
{
    // Selections made by keyboard do not clear the other lists. If several remain, the last group
    // wins and one name is removed per click.
    for (int g = TriggerGroupCount - 1; g >= 0; --g) {
        const QList<QListWidgetItem*> selected = lists[g]->selectedItems();
        if (selected.isEmpty())
            continue;
        try {
            RemoveFromTriggerGroup(groups, g, selected.first()->text());
        } catch (const EDatabaseError& e) {
            ShowMessage(e.Message());
        }
        // Reloads after success and failure alike. This deletes the items that selected points to,
        // so the loop must end here.
        LoadGroups();
        return;
    }
}

bool TKAlmAZATrigCfgForm::eventFilter(QObject* watched, QEvent* event)
{
    for (int g = 0; g < TriggerGroupCount; ++g) {
        if (watched != lists[g]->viewport())
            continue;
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // Drag enter and drag move events both derive from QDropEvent, so one cast serves
            // both.
            auto* drag = static_cast<QDropEvent*>(event);
            const bool fits = FromPollingList(drag->source()) && !groups[g].contains(DraggedName(drag->source()));
            fits ? drag->acceptProposedAction() : drag->ignore();
            // Returning true keeps the list's own drag handling from overruling the decision.
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (AcceptDrag(drop->source(), g, DraggedName(drop->source())))
                drop->acceptProposedAction();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
