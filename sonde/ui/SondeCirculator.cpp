/*
 * Keeps pairs of Start and Stop buttons in step with one running state. A click writes the setting
 * and updates the buttons at once, without waiting for the write's result.
 */
#include "sonde/ui/SondeCirculator.h"

#include "sonde/ui/SondePage.h"
#include "sonde/window/SondeWindowState.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

const QString CirculatorSetting = QStringLiteral("Circltr");

}  // namespace

TSondeCirculator::TSondeCirculator(TSondeWindowState& state, QObject* parent) : QObject(parent), state(state) {}

QHBoxLayout* TSondeCirculator::AddButtons(QWidget* parent, const char* startName, const char* stopName)
{
    QPushButton* start = SondeButton(parent, startName, 0, QStringLiteral("Start"));
    QPushButton* stop = SondeButton(parent, stopName, 0, QStringLiteral("Stop"));
    start->setEnabled(false);
    stop->setEnabled(false);
    connect(start, &QPushButton::clicked, this, [this] { Switch(true); });
    connect(stop, &QPushButton::clicked, this, [this] { Switch(false); });
    // Guarded pointers are stored because the buttons belong to their parent page, which may be
    // destroyed before this object; Show skips those that are gone.
    buttons.emplace_back(start, stop);
    auto* row = new QHBoxLayout;
    row->addWidget(start);
    row->addWidget(stop);
    return row;
}

void TSondeCirculator::ShowSetting()
{
    const QByteArray value = state.Setting(CirculatorSetting);
    // Only the first byte counts, and only the value 1 means running.
    if (!value.isEmpty())
        Show(value[0] == 1);
}

void TSondeCirculator::Switch(bool on)
{
    // Sent as a byte of value 1 or 0, matching the test in ShowSetting.
    state.WriteSetting(CirculatorSetting, {}, QByteArray(1, char(on ? 1 : 0)));
    Show(on);
}

void TSondeCirculator::Show(bool running)
{
    for (const auto& [start, stop] : buttons) {
        if (start)
            start->setEnabled(!running);
        if (stop)
            stop->setEnabled(running);
    }
}
