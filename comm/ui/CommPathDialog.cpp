/*
 * Builds and runs a modeless dialog that edits one communication path record. RecordToControls
 * spreads the record over the controls and ControlsToRecord reads them back, both for Save, which
 * stores the path and announces its number through PathSaved, and for OK, which hands the record
 * to the onAccept callback and closes. The filling flag separates changes made by the code from
 * those of the user: only the latter reach the buttons through AnyChange. After an edit OK stays
 * disabled until Save has been clicked. The chosen kind decides which of the port and modem
 * controls can be used.
 */
#include "comm/ui/CommPathDialog.h"

#include "comm/paths/CommPaths.h"
#include "comm/ui/TaggedControls.h"
#include "core/base/LangTexts.h"
#include "core/ui/PlainTextLimit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
// Used both to fill the list and to look up a stored speed, so a position here is also the index
// in the combo box.
const QStringList Speeds = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
constexpr int HighestComPort = 99;
constexpr int MinimumTimeout = 10;

// N is deduced from the array passed in, so a group gets as many buttons as its field holds. The
// buttons share the group box as parent, which makes them exclude each other. Their object names
// are numbered from 0, for example RadGrpParityItem2 for the third parity button.
template <size_t N>
QGroupBox* RadioGroup(const char* name, int captionId, int firstItemId, QRadioButton* (&buttons)[N], QWidget* parent)
{
    auto* group = new QGroupBox(parent);
    group->setObjectName(name);
    auto* layout = new QHBoxLayout(group);
    for (size_t i = 0; i < N; ++i) {
        buttons[i] = new QRadioButton(group);
        buttons[i]->setObjectName(QStringLiteral("%1Item%2").arg(name).arg(i));
        layout->addWidget(buttons[i]);
    }
    SetRadioGroupTag(group, captionId, firstItemId);
    return group;
}
}  // namespace

// The order matters: BuildControls creates the controls, ApplyLanguage fills the list of kinds,
// and only then can RecordToControls select one in it. The dialog deletes itself when closed, so
// it must be created with new, and a holder needs a guarded pointer such as QPointer.
TUV3KomPortDlgFrm::TUV3KomPortDlgFrm(const TKomPortParameter& path, TAcceptPath onAccept, QWidget* owner)
    : QDialog(owner), onAccept(std::move(onAccept))
{
    setObjectName("UV3KomPortDlgFrm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    BuildControls();
    ApplyLanguage();
    RecordToControls(path);
    ports->setFocus();
}

// Needs the grid to be installed as the dialog's layout already, as the cast relies on it. The
// label goes into the given column and the edit into the next one. The label is named after the
// edit with "Label" appended, and BuildControls finds it again by that name.
QLineEdit* TUV3KomPortDlgFrm::AddEdit(const char* name, int labelId, int row, int column, int maxLength)
{
    auto* grid = static_cast<QGridLayout*>(layout());
    auto* label = TaggedLabel(QByteArray(name).append("Label"), labelId, this);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    grid->addWidget(label, row, column);
    grid->addWidget(edit, row, column + 1);
    connect(edit, &QLineEdit::textChanged, this, &TUV3KomPortDlgFrm::AnyChange);
    return edit;
}

void TUV3KomPortDlgFrm::BuildControls()
{
    auto* grid = new QGridLayout(this);
    editKomweg = AddEdit("EditKomweg", 5051, 0, 0, 100);

    kinds = new QComboBox(this);
    kinds->setObjectName("CmbBoxKomTyp");
    grid->addWidget(TaggedLabel("LblKomTyp", 5052, this), 1, 0);
    grid->addWidget(kinds, 1, 1);
    ports = new QComboBox(this);
    ports->setObjectName("CmbBoxPort");
    for (int n = 1; n <= HighestComPort; ++n)
        ports->addItem(QStringLiteral("COM%1").arg(n));
    auto* portLabel = TaggedLabel("LblPort", 5053, this);
    grid->addWidget(portLabel, 2, 0);
    grid->addWidget(ports, 2, 1);
    speeds = new QComboBox(this);
    speeds->setObjectName("CmbBoxBaudrate");
    speeds->addItems(Speeds);
    auto* speedLabel = TaggedLabel("LblBaudrate", 444, this);
    grid->addWidget(speedLabel, 3, 0);
    grid->addWidget(speeds, 3, 1);
    // The labels are included so that they are greyed together with their boxes.
    portControls = {ports, portLabel, speeds, speedLabel};

    grid->addWidget(RadioGroup("RadGrpDaten", 445, 5054, dataBits, this), 4, 0, 1, 2);
    grid->addWidget(RadioGroup("RadGrpParity", 446, 5056, parities, this), 5, 0, 1, 2);
    grid->addWidget(RadioGroup("RadGrpStop", 447, 5059, stopBits, this), 6, 0, 1, 2);
    // Index 0 is RTS/CTS and index 1 XON/XOFF; RecordToControls sets the boxes in this order.
    auto* flow = new QGroupBox(this);
    flow->setObjectName("GrpBoxFlowCntrl");
    SetTag(flow, 5061);
    auto* flowLayout = new QHBoxLayout(flow);
    const char* flowNames[] = {"ChkBoxRtsCts", "ChkBoxXonXoff"};
    const char* flowTexts[] = {"RTS/CTS", "XON/XOFF"};
    for (int i = 0; i < 2; ++i) {
        flowBoxes[i] = new QCheckBox(flowTexts[i], flow);
        flowBoxes[i]->setObjectName(flowNames[i]);
        flowLayout->addWidget(flowBoxes[i]);
    }
    flow->setEnabled(false);  // shows the stored flags only
    grid->addWidget(flow, 7, 0, 1, 2);

    struct TModemEdit {
        const char* name;
        int labelId;
        int maxLength;
    };
    // The order gives the grid rows, here 0 to 9 in the right-hand pair of columns. The names are
    // also the keys by which RecordToControls and ControlsToRecord find the edits, so a renamed
    // entry must be changed there too.
    const TModemEdit modemEdits[] = {{"EditModemname", 5065, 50}, {"EditInit", 5066, 100}, {"EditTest", 5067, 20},
                                     {"EditCmdOk", 5068, 20},     {"EditCmdError", 5069, 20}, {"EditEnde", 5070, 20},
                                     {"EditAnwahl", 5071, 20},    {"EditAnwahlPost", 5072, 20}, {"EditRing", 5077, 20},
                                     {"EditRufannahme", 5090, CallAcceptLength}};
    int row = 0;
    for (const TModemEdit& e : modemEdits) {
        QLineEdit* edit = AddEdit(e.name, e.labelId, row++, 2, e.maxLength);
        modemControls << edit << findChild<QLabel*>(QByteArray(e.name).append("Label"));
    }
    for (const char* name : {"EditInit", "EditEnde", "EditAnwahlPost", "EditAnwahl", "EditTest"})
        findChild<QLineEdit*>(name)->setToolTip(QStringLiteral("~ = 0.5s Pause  /  ^M = Ctrl-M (Carriage Return)"));

    memoConnect = new QPlainTextEdit(this);
    memoConnect->setObjectName("MemoConnect");
    memoError = new QPlainTextEdit(this);
    memoError->setObjectName("MemoVerbError");
    // Stored with CR LF between the lines, in columns of 100 characters.
    for (QPlainTextEdit* memo : {memoConnect, memoError})
        LimitPlainTextLength(memo, ConnectAnswersLength, 2);
    auto* connectLabels = new QVBoxLayout;
    QLabel* connectLabel[] = {TaggedLabel("LblConnectOk", 5073, this), TaggedLabel("LblConnectOk2", 5074, this)};
    QLabel* errorLabel[] = {TaggedLabel("LblConnectError", 5075, this), TaggedLabel("LblConnectError2", 5076, this)};
    connectLabels->addWidget(connectLabel[0]);
    connectLabels->addWidget(connectLabel[1]);
    auto* errorLabels = new QVBoxLayout;
    errorLabels->addWidget(errorLabel[0]);
    errorLabels->addWidget(errorLabel[1]);
    grid->addLayout(connectLabels, row, 2);
    grid->addWidget(memoConnect, row++, 3);
    grid->addLayout(errorLabels, row, 2);
    grid->addWidget(memoError, row++, 3);
    modemControls << memoConnect << memoError << connectLabel[0] << connectLabel[1] << errorLabel[0] << errorLabel[1];
    // Not added to modemControls, so the timeout can be edited for any kind. The limit of three
    // characters keeps it at 999 or below.
    editTimeout = AddEdit("EditTimeout", 5078, 8, 0, 3);

    auto* buttons = new QHBoxLayout;
    saveButton = new QPushButton(this);
    saveButton->setObjectName("ButSpeichern");
    SetTag(saveButton, 5079);
    okButton = new QPushButton(this);
    okButton->setObjectName("ButDlgOK");
    SetTag(okButton, 46);
    auto* cancel = new QPushButton(this);
    cancel->setObjectName("ButAbbruch");
    SetTag(cancel, 47);
    buttons->addWidget(saveButton);
    buttons->addWidget(okButton);
    buttons->addWidget(cancel);
    // The buttons go below the longer column: ten edits and two memos leave row at 12, so they
    // land in row 12 across all four columns.
    grid->addLayout(buttons, qMax(row, 9), 0, 1, 4);
    // Both columns of edits share the width; the modem texts get room to be read.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnMinimumWidth(3, 220);
    for (QPlainTextEdit* memo : {memoConnect, memoError})
        memo->setMinimumHeight(70);

    // Connected only now because filling the combo boxes above already changes their index, and
    // AnyChange uses both buttons, which must exist by then.
    connect(kinds, &QComboBox::currentIndexChanged, this, [this] {
        EnableKindControls();
        AnyChange();
    });
    for (QComboBox* box : {ports, speeds})
        connect(box, &QComboBox::currentIndexChanged, this, &TUV3KomPortDlgFrm::AnyChange);
    for (QRadioButton* b : {dataBits[0], dataBits[1], parities[0], parities[1], parities[2], stopBits[0], stopBits[1]})
        connect(b, &QRadioButton::toggled, this, &TUV3KomPortDlgFrm::AnyChange);
    for (QPlainTextEdit* memo : {memoConnect, memoError})
        connect(memo, &QPlainTextEdit::textChanged, this, &TUV3KomPortDlgFrm::AnyChange);
    connect(saveButton, &QPushButton::clicked, this, &TUV3KomPortDlgFrm::SaveClick);
    connect(okButton, &QPushButton::clicked, this, &TUV3KomPortDlgFrm::OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}

// Also fills the list of kinds for the first time. Since the list is rebuilt, the selected index
// is saved and restored; filling keeps this from counting as an edit. The index is stored as
// KOMTYP, so the names must keep the same order in each language.
void TUV3KomPortDlgFrm::ApplyLanguage()
{
    const int kind = kinds->currentIndex();
    filling = true;
    kinds->clear();
    kinds->addItems(CommPathKindNames());
    kinds->setCurrentIndex(kind);
    filling = false;
    TranslateComponents(this);
    setWindowTitle(LangText(5350));
}

void TUV3KomPortDlgFrm::RecordToControls(const TKomPortParameter& path)
{
    filling = true;
    editKomweg->setText(path.NAME.trimmed());
    workingNumber = path.INDEXNR;
    kinds->setCurrentIndex(path.KOMTYP);
    // COM1 is item 0, so COMNR 3 selects index 2.
    ports->setCurrentIndex(path.COMNR - 1);
    // A speed missing from the list gives -1 and leaves nothing selected; ControlsToRecord then
    // returns 4800.
    speeds->setCurrentIndex(Speeds.indexOf(QString::number(path.BAUDRATE)));
    // Button 0 is 7 data bits, and any value other than 7 selects 8. Likewise a parity other than
    // N or E selects the third button, which is read back as O.
    dataBits[path.DATENBITS == 7 ? 0 : 1]->setChecked(true);
    parities[path.PARITY == QLatin1Char('N') ? 0 : path.PARITY == QLatin1Char('E') ? 1 : 2]->setChecked(true);
    // The bounds keep the index within the two buttons: 0 and 1 select the first, 2 and above the
    // second.
    stopBits[qBound(0, path.STOPBITS - 1, 1)]->setChecked(true);
    // Kept beside the disabled boxes, so that ControlsToRecord returns the stored flags unchanged.
    flowXonXoff = path.FLOWXONXOFF;
    flowRtsCts = path.FLOWRTSCTS;
    flowBoxes[0]->setChecked(path.FLOWRTSCTS);
    flowBoxes[1]->setChecked(path.FLOWXONXOFF);
    const std::pair<const char*, QString> texts[] = {
        {"EditModemname", path.MDMNAME}, {"EditInit", path.MDMINIT},         {"EditTest", path.MDMTEST},
        {"EditCmdOk", path.MDMCMDOK},    {"EditCmdError", path.MDMCMDERROR}, {"EditEnde", path.MDMENDE},
        {"EditAnwahl", path.MDMANWAHL},  {"EditAnwahlPost", path.MDMANWAHLPOST}, {"EditRing", path.MDMRING},
        {"EditRufannahme", path.MDMACCEPT}};
    for (const auto& [name, text] : texts)
        findChild<QLineEdit*>(name)->setText(text.trimmed());
    memoConnect->setPlainText(QString(path.MDMVERBINDUNGOK).replace(QLatin1String("\r\n"), QLatin1String("\n")).trimmed());
    memoError->setPlainText(QString(path.MDMVERBINDUNGERROR).replace(QLatin1String("\r\n"), QLatin1String("\n")).trimmed());
    editTimeout->setText(QString::number(path.MDMTIMEOUT));
    filling = false;
    // Called directly because the combo box sends no signal when the index stays the same.
    EnableKindControls();
    okButton->setEnabled(true);
    saveButton->setEnabled(false);
}

// Kinds 1 to 4 use port and modem controls, 13 and 14 only the modem ones, and the rest, such as 0
// or 5, only the port ones.
void TUV3KomPortDlgFrm::EnableKindControls()
{
    const int kind = kinds->currentIndex();
    for (QWidget* w : portControls)
        w->setEnabled(kind != 13 && kind != 14);
    const bool modem = (kind >= 1 && kind <= 4) || kind == 13 || kind == 14;
    for (QWidget* w : modemControls)
        w->setEnabled(modem);
}

// Runs for each change of a control, but setting the controls from code must not count as an edit,
// hence the check of filling.
void TUV3KomPortDlgFrm::AnyChange()
{
    if (filling)
        return;
    okButton->setEnabled(false);
    saveButton->setEnabled(true);
}

// Reads disabled controls as well, so values that the chosen kind does not use stay in the record.
// The number comes from workingNumber, as no control shows it.
TKomPortParameter TUV3KomPortDlgFrm::ControlsToRecord()
{
    TKomPortParameter p;
    p.NAME = editKomweg->text().trimmed();
    p.INDEXNR = workingNumber;
    p.KOMTYP = kinds->currentIndex();
    // Skips the three letters of "COM", so "COM12" gives 12; with no selection the port is 1.
    p.COMNR = ports->currentIndex() < 0 ? 1 : ports->currentText().mid(3).toInt();
    p.BAUDRATE = speeds->currentIndex() < 0 ? 4800 : speeds->currentText().toInt();
    p.DATENBITS = dataBits[1]->isChecked() ? 8 : 7;
    p.PARITY = QLatin1Char(parities[0]->isChecked() ? 'N' : parities[1]->isChecked() ? 'E' : 'O');
    p.STOPBITS = stopBits[1]->isChecked() ? 2 : 1;
    p.FLOWXONXOFF = flowXonXoff;
    p.FLOWRTSCTS = flowRtsCts;
    const auto text = [this](const char* name) { return findChild<QLineEdit*>(name)->text().trimmed(); };
    p.MDMNAME = text("EditModemname");
    p.MDMINIT = text("EditInit");
    p.MDMTEST = text("EditTest");
    p.MDMCMDOK = text("EditCmdOk");
    p.MDMCMDERROR = text("EditCmdError");
    p.MDMENDE = text("EditEnde");
    p.MDMANWAHL = text("EditAnwahl");
    p.MDMANWAHLPOST = text("EditAnwahlPost");
    p.MDMRING = text("EditRing");
    p.MDMACCEPT = text("EditRufannahme");
    // Turns the line breaks of the memo back into the stored CR LF, the reverse of
    // RecordToControls.
    p.MDMVERBINDUNGOK = memoConnect->toPlainText().trimmed().split('\n').join(QLatin1String("\r\n"));
    p.MDMVERBINDUNGERROR = memoError->toPlainText().trimmed().split('\n').join(QLatin1String("\r\n"));
    bool ok = false;
    // Text that is not a number, or an empty field, gives 60. A number below the minimum is raised
    // to it and shown in the field: 5 becomes 10, while 45 stays.
    p.MDMTIMEOUT = editTimeout->text().trimmed().toInt(&ok);
    if (!ok)
        p.MDMTIMEOUT = 60;
    if (p.MDMTIMEOUT < MinimumTimeout) {
        p.MDMTIMEOUT = MinimumTimeout;
        filling = true;
        editTimeout->setText(QStringLiteral(" 10"));
        filling = false;
    }
    return p;
}

// The number is read from the record after the call, so that a further Save or OK carries the
// number under which the path was stored. With any other result workingNumber is kept and
// PathSaved is not sent.
void TUV3KomPortDlgFrm::SaveClick()
{
    TKomPortParameter path = ControlsToRecord();
    if (SaveCommPath(path) == TCommPathSaveResult::Saved) {
        workingNumber = path.INDEXNR;
        emit PathSaved(path.INDEXNR);
    }
    filling = true;
    editKomweg->setText(path.NAME);
    filling = false;
    okButton->setEnabled(true);
    saveButton->setEnabled(false);
}

// Passes on the record without storing it; the callback may be empty. It runs before close, which
// also disposes of the dialog.
void TUV3KomPortDlgFrm::OkClick()
{
    const TKomPortParameter path = ControlsToRecord();
    if (onAccept)
        onAccept(path);
    close();
}
