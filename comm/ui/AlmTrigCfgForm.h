#pragma once

#include "comm/alarms/AlarmTriggerGroups.h"
#include "core/ui/FormTranslation.h"

#include <QWidget>

class QListWidget;

// The alarm trigger groups A to E: polling configurations are dragged in from a configuration
// list in polling mode; Delete removes the selected one. Frees itself when closed.
class TKAlmAZATrigCfgForm : public QWidget, public TTranslatableForm {
    Q_OBJECT
public:
    explicit TKAlmAZATrigCfgForm(QWidget* owner = nullptr);

    void LoadGroups();
    // Adds the name to the group (0-4) when it comes from a polling configuration list and the
    // group does not hold it yet; true when added and saved.
    bool AcceptDrag(QObject* source, int group, const QString& name);
    void RemoveClick();
    void ApplyLanguage() override;
    QListWidget* GroupList(int group) const { return lists[group]; }

    // The dynamic property that marks the list box of a configuration list in polling mode.
    static constexpr char PollingListProperty[] = "pollingConfigList";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* lists[TriggerGroupCount] = {};
    TTriggerGroups groups;
};
