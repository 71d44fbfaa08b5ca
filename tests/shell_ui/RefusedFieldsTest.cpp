// Every field of the station and sensor dialogs that is checked when it is left: a value it
// refuses gives its message at the first OK and again at the second, and nothing is stored.

#include "core/base/LangTexts.h"
#include "core/base/Services.h"
#include "core/stations/VirtualSensorDefs.h"
#include "shell/ui/MSDialog.h"
#include "shell/ui/SensorDialog.h"
#include "shell/ui/SensorDropLabel.h"
#include "tests/shell_ui/DialogFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Compiles what has no "+*" and does not end in ">"; a text with ">" or "False" is a condition.
class TRefusingFormulaCheck : public IFormulaCheckService {
public:
    // Sets the type even for a text it refuses. "X1*2" gives type 1 and passes, "X1>" gives type 3
    // and fails at its end, and "X1+*2" gives type 1 and fails for its "+*".
    bool CheckFormulaSyntax(const QString& text, int& type) override
    {
        type = text.contains('>') || text.compare("False", Qt::CaseInsensitive) == 0 ? 3 : 1;
        return !text.contains("+*") && !text.endsWith('>');
    }
};

// The service is registered as a pointer to a member, so it must be taken out before the fixture
// ends. TearDown therefore undoes the steps of SetUp in reverse order.
class RefusedFieldsTest : public AddressBookDialogFixture {
protected:
    void SetUp() override
    {
        AddressBookDialogFixture::SetUp();
        TService<IFormulaCheckService>::Register(&formulaCheck);
    }
    void TearDown() override
    {
        TService<IFormulaCheckService>::Register(nullptr);
        AddressBookDialogFixture::TearDown();
    }
    // Every file of the workspace, by its content.
    QMap<QString, QByteArray> StoredFiles() const
    {
        // Maps each path to a hash of its content. Two such maps differ when a file was added,
        // removed or changed, while a file rewritten with the same content counts as unchanged.
        QMap<QString, QByteArray> files;
        for (QDirIterator it(ws.WorkspaceFolder(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                files[file.fileName()] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
        }
        return files;
    }
    TRefusingFormulaCheck formulaCheck;
};

using TPrepare = std::function<void(QDialog&, DialogFixture&)>;

// Brings the sensor dialog into a state where its redundancy fields matter: monitoring on, a
// partner dropped, and a valid limit and time window. A case then spoils one field, so the message
// can only come from that one.
void MonitoredByARedundantSensor(QDialog& dialog, DialogFixture& f)
{
    dialog.findChild<QCheckBox*>("RedundantCheckBox")->click();
    dialog.findChild<TSensorDropLabel*>("Redundant_SS_Label")
        ->Dropped(FindSensorNode(*MainStationTree(), 1, "0000000002", "0002"));
    dialog.findChild<QLineEdit*>("Redundant_Diff1_Edit")->setText("0.5");
    dialog.findChild<QLineEdit*>("RedTimeWin1Edit")->setText("00:15:00");
    Q_UNUSED(f);
}

void AFormulaSensor(QDialog& dialog, DialogFixture&)
{
    auto* kind = dialog.findChild<QComboBox*>("VirtuellSsTyp_ComboBox");
    kind->setCurrentIndex(vtFormula);
    // setCurrentIndex does not emit activated, which Qt sends only for a choice made by the user,
    // so it is called here as well.
    kind->activated(vtFormula);
    dialog.findChild<TSensorDropLabel*>("VSMSNR_Label1")
        ->Dropped(FindSensorNode(*MainStationTree(), 1, "0000000002", "0010"));
    // A valid formula, so that a case for another field is not stopped by this one.
    dialog.findChild<QLineEdit*>("Formel_Edit")->setText("X1*2");
}

TEST_F(RefusedFieldsTest, ARefusedValueIsRefusedAgainOnTheSecondOkAndNothingIsStored)
{
    const TPrepare asOpened = [](QDialog&, DialogFixture&) {};
    // One row per field, with the text typed, the number of the expected message and the state the
    // dialog needs first. Times are refused for 60 minutes or a one-digit hour, numbers for
    // letters or a second comma. A station answers a bad coordinate with 565, a sensor with 417.
    const struct {
        bool station;
        const char* field;
        const char* typed;
        int message;
        TPrepare prepare;
    } cases[] = {
        {false, "RedTimeWin1Edit", "12:60:00", 705, MonitoredByARedundantSensor},
        {false, "RedTimeWin2Edit", "1:00:00", 705, MonitoredByARedundantSensor},
        {false, "Redundant_A_Edit", "abc", 417, MonitoredByARedundantSensor},
        {false, "Redundant_B_Edit", "abc", 417, MonitoredByARedundantSensor},
        {false, "Redundant_Diff1_Edit", "abc", 417, MonitoredByARedundantSensor},
        {false, "Redundant_Diff2_Edit", "abc", 417, MonitoredByARedundantSensor},
        {false, "Formel_Edit", "X1+*2", 418, AFormulaSensor},
        {false, "THEN3_Edit", "X1+*2", 418, AFormulaSensor},
        {false, "IF2_Edit", "X1>", 419, AFormulaSensor},
        {false, "Y0_Edit", "abc", 417, AFormulaSensor},
        {false, "DatUbrFaktorA_Edit", "abc", 417, asOpened},
        {false, "DatUbrOffsetB_Edit", "1,2,3", 417, asOpened},
        {false, "DatUbrPlausiUnten_Edit", "abc", 417, asOpened},
        {false, "YMax_Edit", "abc", 417, asOpened},
        {false, "rechts_Edit", "abc", 417, asOpened},
        {false, "h2_Edit", "abc", 417, asOpened},
        {false, "map_x_Edit", "abc", 417, asOpened},
        {true, "hoch_Edit", "abc", 565, asOpened},
        {true, "map_y_Edit", "abc", 565, asOpened},
    };
    for (const auto& c : cases) {
        // Every case opens a new dialog, so a refused text cannot carry over into the next one.
        std::unique_ptr<QDialog> dialog;
        if (c.station) {
            auto* station = new TMSDialog;
            station->Prepare(Station("0000000001"), "0000000001");
            dialog.reset(station);
        } else {
            auto* sensor = new TSensorDialog;
            sensor->Prepare(Sensor("0000000001", "0001"), 1, "0000000001", "0001");
            dialog.reset(sensor);
        }
        dialog->show();
        // The preparation comes before the typing, because its own entries might otherwise change
        // the field under test.
        c.prepare(*dialog, *this);
        auto* field = Child<QLineEdit>(*dialog, c.field);
        ASSERT_TRUE(field);
        field->setFocus();
        field->setText(c.typed);
        // setText does not emit textEdited, so the signal that typing would give is sent by hand.
        field->textEdited(c.typed);
        // Taken after the preparation and the typing, so a difference at the end can only come
        // from pressing OK.
        const QMap<QString, QByteArray> before = StoredFiles();
        messages.Clear();
        auto* ok = Child<QPushButton>(*dialog, c.station ? "OK_Button" : "OKButton");
        // The text is not touched between the two presses. A dialog that checks a field only when
        // it has changed would let the second OK through, so the message count must go from 1 to
        // 2.
        for (int press = 1; press <= 2; ++press) {
            // The focus is moved to OK first, so finding it in the field afterwards proves that
            // the dialog put it back there.
            ok->setFocus();
            emit field->editingFinished();  // leaving the field for OK
            ok->click();
            EXPECT_EQ(messages.Messages().size(), press)
                << c.field << " OK " << press << ": " << messages.Messages().join('|').toStdString();
            EXPECT_EQ(messages.Messages().value(press - 1), LangText(c.message)) << c.field << " OK " << press;
            EXPECT_EQ(Focused(*dialog), c.field) << c.field << " OK " << press;
            // A result of 0 means that the dialog has not been accepted.
            EXPECT_EQ(dialog->result(), 0) << c.field << " OK " << press;
        }
        EXPECT_EQ(StoredFiles(), before) << c.field;
    }
}

}  // namespace
