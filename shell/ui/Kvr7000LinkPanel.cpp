/*
 * Edits the four numbers of a station's KVR7000 link and passes them to the driver service. The
 * array stored holds the last valid numbers and the edits are its display: typing goes through
 * EditChanged into the array, and ShowValues writes the array back into the edits. The constructor
 * loads the numbers, Values reads the array rather than the edits, and nothing reaches the driver
 * until Store is called.
 */
#include "shell/ui/Kvr7000LinkPanel.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// Index of the messages per acknowledgement in both edits and stored.
constexpr int AckEdit = 3;

}  // namespace

TKvr7000LinkPanel::TKvr7000LinkPanel(const QString& workspaceNumber, const QString& stationNumber, QWidget* parent)
    : QGroupBox(parent), workspace(workspaceNumber), station(stationNumber)
{
    setObjectName(QStringLiteral("KVR7000LinkPanel"));
    setMinimumSize(305, 175);  // wider where the texts need it
    auto* grid = new QGridLayout(this);
    const char* names[] = {"FEdit1", "FEdit2", "FEdit3", "FEdit4"};
    for (size_t i = 0; i < edits.size(); ++i) {
        edits[i] = new QLineEdit(this);
        edits[i]->setObjectName(QLatin1String(names[i]));
        edits[i]->setFixedWidth(85);
        edits[i]->installEventFilter(this);
        connect(edits[i], &QLineEdit::textChanged, this, [this, i] { EditChanged(int(i)); });
    }
    grid->addWidget(new QLabel(QStringLiteral("Time out"), this), 0, 0);
    grid->addWidget(new QLabel(QString::fromUtf8("temps d´attente"), this), 0, 2);
    grid->addWidget(edits[0], 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("ms"), this), 1, 1);
    grid->addWidget(edits[1], 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("ms"), this), 1, 3);
    finalAckCheck = new QCheckBox(QStringLiteral("Envoyer un acquit final seulement"), this);
    finalAckCheck->setObjectName(QStringLiteral("FinalAckCheckBox"));
    grid->addWidget(finalAckCheck, 2, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Nombre des messages par acquit"), this), 3, 0, 1, 2);
    grid->addWidget(edits[AckEdit], 3, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("Nombre d´essai de collecte"), this), 4, 0, 1, 2);
    grid->addWidget(edits[2], 4, 2);
    // clicked comes only from the user, not from setChecked. The final acknowledgement alone is
    // kept as -1 and locks the edit; unticking starts again from 0.
    connect(finalAckCheck, &QCheckBox::clicked, this, [this](bool finalOnly) {
        edits[AckEdit]->setEnabled(!finalOnly);
        stored[AckEdit] = finalOnly ? -1 : 0;
        ShowValues();
    });

    TKvr7000LinkSettings settings;
    bool hasRow = false;
    if (IKvr7000Service* driver = TService<IKvr7000Service>::Get())
        settings = driver->LoadLinkSettings(workspace, station, hasRow);
    // This order fixes which edit shows which value, and Values hands them back in the same order.
    // Without a driver the defaults of the settings type are shown.
    stored = {settings.TimeOut, settings.Pause, settings.Attempts, settings.AckInterval};
    ShowValues();
}

bool TKvr7000LinkPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A click into a value selects it whole, so typing replaces it.
    if (event->type() == QEvent::MouseButtonRelease) {
        // Done on release, because the press itself places the cursor and would clear an earlier
        // selection.
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            edit->selectAll();
    }
    return QGroupBox::eventFilter(watched, event);
}

void TKvr7000LinkPanel::ShowValues()
{
    // A setText that changes the text runs EditChanged, which reads the same number back, so
    // stored stays as it is.
    for (size_t i = 0; i < edits.size(); ++i)
        edits[i]->setText(QString::number(stored[i]));
}

void TKvr7000LinkPanel::EditChanged(int index)
{
    // Only whole numbers: anything else puts the kept value back at once.
    bool ok = false;
    // With 500 kept, typing x makes 500x, toInt fails and 500 returns. An empty field is no number
    // either, so deleting the last digit brings the kept value back.
    const int value = edits[size_t(index)]->text().toInt(&ok);
    if (ok)
        stored[size_t(index)] = value;
    else
        edits[size_t(index)]->setText(QString::number(stored[size_t(index)]));
}

TKvr7000LinkSettings TKvr7000LinkPanel::Values() const
{
    return {stored[0], stored[1], stored[2], stored[AckEdit]};
}

void TKvr7000LinkPanel::Store() const
{
    if (IKvr7000Service* driver = TService<IKvr7000Service>::Get())
        driver->SaveLinkSettings(workspace, station, Values());
}
