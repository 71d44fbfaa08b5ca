/*
 * Reads the sonde's sensor records once and shows them as one tab per sensor entry, with a line
 * edit per record and a Save button per tab. Tick starts the reading through the session, and
 * ShowSensors builds the tabs when the answer comes. The edits, buttons and records are kept in
 * lists that share the tab's index, which is also the index into the sonde's Sensors, so tabs must
 * not be moved or removed on their own. Save checks the current tab's entries and hands them to
 * the session.
 */
#include "sonde/ui/SondeSensorSetupPage.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "sonde/window/SondeSetupControls.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TSondeSensorSetupPage::TSondeSensorSetupPage(TSondeWindowState& windowState, QWidget* parent) : TSondePage(windowState, parent)
{
    setObjectName("SensorSetupTabSheet");
    auto* layout = new QVBoxLayout(this);
    subPages = new QTabWidget(this);
    subPages->setObjectName("SensorSetupPageControl");
    layout->addWidget(subPages);
}

void TSondeSensorSetupPage::Tick()
{
    // Sondes before revision 3.0 keep no sensor slots.
    if (requested || !state.Gates().SensorSlots)
        return;
    // Set before the reading starts, so that a further Tick does not ask for it again. A sonde
    // without sensor slots returns earlier and leaves the flag false.
    requested = true;
    setCursor(Qt::WaitCursor);
    state.Session->Run([](TQuorvaneSonde& sonde) { sonde.ReadSensors(); }, [this] {
        unsetCursor();
        ShowSensors();
    });
}

// Appends to the tabs and lists without clearing them, so it must run once per page; the requested
// flag in Tick sees to that.
void TSondeSensorSetupPage::ShowSensors()
{
    const QList<TSensorSetup>& sensors = state.Sonde().Sensors;
    for (int s = 0; s < sensors.size(); ++s) {
        auto* page = new QWidget(subPages);
        page->setObjectName(QStringLiteral("SensorSubPage%1").arg(s + 1));
        auto* grid = new QGridLayout(page);
        QList<QLineEdit*> row;
        for (int i = 0; i < sensors[s].Records.size(); ++i) {
            const QByteArray& record = sensors[s].Records[i];
            auto* label = SondeLabel(page, QStringLiteral("SensorLabel%1_%2").arg(s + 1).arg(i + 1).toLatin1().constData(), 0,
                                     state.Translation.Translate(SensorRecordLabel(record).trimmed()));
            label->setFixedWidth(140);
            auto* edit = new QLineEdit(SensorValueText(SensorRecordValue(record)), page);
            edit->setObjectName(QStringLiteral("SensorEdit%1_%2").arg(s + 1).arg(i + 1));
            edit->setFixedWidth(100);
            // An empty record still gets its row, which keeps edit i matched to record i, but
            // there is nothing in it to change.
            edit->setEnabled(!record.isEmpty());
            grid->addWidget(label, i, 0);
            grid->addWidget(edit, i, 1);
            row << edit;
        }
        auto* save = SondeButton(page, QStringLiteral("SaveSensorSetupButton%1").arg(s + 1).toLatin1().constData(), 976, LangText(976));
        connect(save, &QPushButton::clicked, this, &TSondeSensorSetupPage::Save);
        // With 3 records the edits take rows 0 to 2, the button row 4, and row 5 takes up the
        // spare height.
        grid->addWidget(save, int(sensors[s].Records.size()) + 1, 0);
        grid->setRowStretch(int(sensors[s].Records.size()) + 2, 1);
        grid->setColumnStretch(2, 1);
        edits << row;
        saveButtons << save;
        records << sensors[s].Records;
        subPages->addTab(page, QStringLiteral("Slot %1").arg(sensors[s].Slot));
    }
    // The new buttons start enabled, so the login level has to be applied once they exist.
    UpdateLevel();
}

void TSondeSensorSetupPage::UpdateLevel()
{
    const bool operate = state.LevelStates().Operate;
    for (QPushButton* save : saveButtons)
        save->setEnabled(operate);
}

void TSondeSensorSetupPage::Save()
{
    const int s = subPages->currentIndex();
    if (s < 0 || s >= edits.size())
        return;
    // Works on a copy: if a later entry does not read, the values already set are dropped and
    // records stays as last written.
    QList<QByteArray> values = records[s];
    for (int i = 0; i < edits[s].size() && i < values.size(); ++i) {
        QLineEdit* edit = edits[s][i];
        if (values[i].isEmpty())
            continue;
        float value = 0;
        if (!TryStrToSingleLocal(edit->text(), value)) {
            edit->selectAll();
            edit->setFocus();
            ShowMessage(LangText(417));
            return;
        }
        SetSensorRecordValue(values[i], value);
    }
    // Carries the outcome from the work to the answer; an empty optional means the write
    // succeeded.
    auto error = std::make_shared<std::optional<QString>>();
    state.Session->Run(
        [s, values, error](TQuorvaneSonde& sonde) {
            sonde.Sensors[s].Records = values;
            if (!sonde.WriteSensorSetup(s + 1))
                *error = sonde.Link.LastErrorText;
        },
        [this, s, values, error] {
            if (*error)
                ShowMessage(QStringLiteral("ERRORCODE ") + **error);
            else
                records[s] = values;
        });
}
