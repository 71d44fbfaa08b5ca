// The sensor dialog offscreen on the fixture workspace, through its object names: a new sensor is
// stored on OK with its alarm levels, and an existing sensor with data cannot change its interval.

#include "core/base/LangTexts.h"
#include "core/stations/StationParams.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/SensorDialog.h"
#include "tests/shell_ui/DialogFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace {

class SensorDialogTest : public DialogFixture {};

}  // namespace

TEST_F(SensorDialogTest, NewSensorWithAlarmLevelsIsStoredOnOk)
{
    TSensorDialog dialog;
    dialog.Prepare(Station("0000000002"), 1, "0000000002", QString());
    EXPECT_EQ(Child<QComboBox>(dialog, "Interval_ComboBox")->currentText(), "15 min");
    Child<QLineEdit>(dialog, "Nr_Edit")->setText("7");
    Child<QLineEdit>(dialog, "Name_Edit")->setText("Abfluss");
    Child<QLineEdit>(dialog, "Name_Edit")->textEdited("Abfluss");
    Child<QCheckBox>(dialog, "LimitsActiveCheckBox")->setChecked(true);
    Child<QLineEdit>(dialog, "AlarmLimitValueEdit")->setText("5");
    Child<QPushButton>(dialog, "AddAlarmLevelButton")->click();
    Child<QLineEdit>(dialog, "AlarmLimitValueEdit")->setText("5");
    Child<QPushButton>(dialog, "AddAlarmLevelButton")->click();
    EXPECT_EQ(messages.Messages().value(0), "Limit already exists!");
    EXPECT_EQ(Child<QTableWidget>(dialog, "UpperAlarmLimitsGrid")->rowCount(), 1);
    Look(dialog);
    ASSERT_TRUE(dialog.Accept());
    TSsParameter stored;
    ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder("0000000002"), "0007", 1, stored));
    EXPECT_EQ(stored.Name.trimmed(), "Abfluss");
    EXPECT_EQ(stored.LimitCount, 1);
    EXPECT_EQ(stored.LimitValue[1], 5);
    EXPECT_TRUE(Sensor("0000000002", "0007"));
}

TEST_F(SensorDialogTest, ExistingSensorWithDataKeepsItsInterval)
{
    {
        QFile data(ws.StationFolder("0000000001") + "SSD0001");
        ASSERT_TRUE(data.open(QIODevice::Append));
        data.write(QByteArray(83, 'x'));
    }
    TSensorDialog dialog;
    dialog.Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
    Look(dialog);
    EXPECT_FALSE(Child<QLineEdit>(dialog, "Nr_Edit")->isEnabled());
    EXPECT_FALSE(Child<QComboBox>(dialog, "Interval_ComboBox")->isEnabled());
    EXPECT_EQ(Child<QLineEdit>(dialog, "Name_Edit")->text(), "Pegel");
    // The live-map template is stored on its own, escaped.
    Child<QLineEdit>(dialog, "OnlineTemplateEdit")->setText("<b>");
    Child<QLineEdit>(dialog, "OnlineTemplateEdit")->textEdited("<b>");
    ASSERT_TRUE(dialog.Accept());
    QFile liveMap(ws.WorkspaceFolder() + "live_map.txt");
    ASSERT_TRUE(liveMap.open(QIODevice::ReadOnly));
    EXPECT_EQ(liveMap.readAll(), "0000000001/0001=<TEXT>&lt;b&gt;</TEXT>\r\n");
    EXPECT_EQ(Sensor("0000000001", "0001")->DataAs<TSensor>()->LiveMapText, "<b>");
}
