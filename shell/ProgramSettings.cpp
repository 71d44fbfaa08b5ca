/*
 * Moves the program options between memory and the registry, driven by tables. Each TRow ties a
 * value name to a member of TProgramOptions, and ReadSection and WriteSection walk the rows of a
 * TSection, so an ordinary option needs a table entry and no code of its own. LoadSettings fills a
 * copy, corrects it, derives further options and then puts it in place. The save functions write
 * ProgramOptions or their arguments and gather failures in a TSaveReport, whose Finish tells the
 * user and gives the result. Communication and ImportExtensions are read from LocalMachine, the
 * other sections from CurrentUser.
 */
#include "shell/ProgramSettings.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/SingleDecimal.h"
#include "core/base/TextHelpers.h"
#include "platform/settings/ProtectedText.h"
#include "platform/settings/Registry.h"
#include "shell/ShellState.h"

#include <QLocale>
#include <QStandardPaths>
#include <algorithm>
#include <variant>

const QString SettingsRootKey = QStringLiteral("Software\\Zuv-Caldrix\\Vantor3");

namespace {

// Text 6950: "The settings could not be saved in ~."
constexpr int SettingsNotSavedText = 6950;

using TOptions = TProgramOptions;

// One element of a three-string array option. A pointer to member cannot point at an array
// element, so the array and the index are kept apart and TextOf joins them again.
struct TTextArrayItem {
    std::array<QString, 3> TOptions::*Member;
    int Index;
};

using TTarget = std::variant<int TOptions::*, bool TOptions::*, QString TOptions::*, float TOptions::*,
                             TTextArrayItem>;

// One registry value and the option variable it feeds.
struct TRow {
    const char* Name;
    // The alternative held here decides how ReadRow and WriteRow treat the value: as integer,
    // bool, float or text.
    TTarget Target;
    // WriteRow divides by Scale, so it must not be 0. With 40 and 210 a stored 4 becomes 4 * 40 +
    // 210 = 370, and saving gives (370 - 210) / 40 = 4 again. The division drops a remainder: 380
    // is also stored as 4.
    int Scale = 1;   // int rows: the variable holds stored * Scale + Offset
    int Offset = 0;
    QString (*Mismatch)() = nullptr;  // text rows: what a value of another type reads as
    bool Protected = false;           // a password, stored protected
    bool Load = true;                 // read by LoadSettings
    bool Save = true;                 // written by SaveSettings
};

// Key is relative to SettingsRootKey and may itself contain a backslash, as in "Export\\Text".
struct TSection {
    const char* Key;
    std::vector<TRow> Rows;
};

QString ScanStringMismatch() { return QStringLiteral("1;2"); }
// Mismatch texts come from functions, not constants, so the program folder is asked for when the
// value is read and not when the table is built.
QString LogFilePathMismatch() { return ProgramDir() + QStringLiteral("/LogFiles/"); }
QString DepthIncrementMismatch() { return QStringLiteral("1"); }
QString PrefixMismatch() { return QStringLiteral("CPZ"); }

// The member's name is also the name of the stored value, so renaming a member used with ROW loses
// the values users have stored. Where the two must differ, the row is written out as TRow{name,
// member}.
#define ROW(name) TRow{#name, &TOptions::name}
#define ARRAY_ROW(name, member, index) TRow{name, TTextArrayItem{&TOptions::member, index}}

TRow Mismatched(TRow row, QString (*mismatch)())
{
    row.Mismatch = mismatch;
    return row;
}

// The value is read here but written by other code; SaveSettings must not overwrite it.
TRow LoadOnly(TRow row)
{
    row.Save = false;
    return row;
}

// LoadSettings skips the row, so the option keeps the value it has in memory; ReadSplashSettings
// reads the stored one.
TRow SaveOnly(TRow row)
{
    row.Load = false;
    return row;
}

TRow Protected(TRow row)
{
    row.Protected = true;
    return row;
}

// The tables are function-local statics, built once at the first call. Their rows must stay at
// fixed addresses, since UndecryptablePasswords uses a row's address as its key.
const TSection& QuorvaneSection()
{
    static const TSection section{
        "Quorvane",
        {ROW(DepthUnit), ROW(TempUnit), ROW(BattUnit), ROW(SondeBaudrate), ROW(SondeBaudrateScan),
         ROW(SondeExtendedTimeout), ROW(ScanMode), Mismatched(ROW(ScanString), ScanStringMismatch),
         ROW(LogFileTransferFormat), Mismatched(ROW(LogFilePath), LogFilePathMismatch), ROW(MonitoringInterval),
         ROW(MonitoringMethod), Mismatched(ROW(DepthIncrement), DepthIncrementMismatch), ROW(ProfileDepthSensor),
         ROW(ProfileDirection), ROW(DateOrder), ROW(YearDigits), ROW(DateSeparator), ROW(TimeSeparator), ROW(Radix),
         ROW(Online_MiniGraphs), ROW(ExtensionCheck), ROW(ServiceMode), ROW(StabilityCheck),
         ROW(SamplesToCollect)}};
    return section;
}

// The values of "General" that the search window writes when it closes.
const TSection& SearchWindowSection()
{
    // These rows repeat the LoadOnly rows of "General" in UserSections. A value added here needs
    // its LoadOnly partner there, or it is written and never loaded.
    static const TSection section{
        "General",
        {ROW(MarkDataGaps), ROW(MarkInvalidValues), ROW(DataGapMinutes), ROW(SelectionShowDays), ROW(Selection_Left),
         ROW(Selection_Top), ROW(Selection_Height), ROW(Selection_Width)}};
    return section;
}

// Sections of the current user that SaveSettings writes and LoadSettings reads (after Quorvane).
const std::vector<TSection>& UserSections()
{
    static const std::vector<TSection> sections{
        {"General",
         {ROW(Show_Newest_Data), ROW(Last_N_Days), ROW(Panel_Visible_At_Start), ROW(Year_MonthOffset),
          ROW(GPS_NMEA), ROW(Log_IP_Address), ROW(Tree_Text_Sort), ROW(Tolerance_Percent),
          SaveOnly(ROW(Load_Cfg_On_Demand)), ROW(Immediate_Rawdata_Transfer), ROW(AZA_Immediate_Rawdata_Transfer),
          ROW(Kom_AZA_MaxDayRange), ROW(Kom_GlobalTimeOut), ROW(Kom_AZA_Rawdata_MoveToDone),
          ROW(QUORVANE_Support), ROW(Close_Query), ROW(Beep_While_Alarms_In_List), ROW(KVR_Adr_Dec),
          ROW(CurveEditorPath),
          // The search window writes these itself.
          LoadOnly(ROW(MarkDataGaps)), LoadOnly(ROW(MarkInvalidValues)), LoadOnly(ROW(DataGapMinutes)),
          LoadOnly(ROW(SelectionShowDays)), LoadOnly(ROW(Selection_Left)), LoadOnly(ROW(Selection_Top)),
          LoadOnly(ROW(Selection_Height)), LoadOnly(ROW(Selection_Width))}},
        {"Colors",
         {ROW(Modified_Color), ROW(NfS_Color), ROW(MinMax_Color), ROW(Trend_Color), ROW(Filter_Color),
          ROW(Sumline_Color), ROW(Active_Ruler_Color), ROW(Inactive_Ruler_Color), ROW(Map_Marker_Color),
          ROW(Ruler_Text_Colored), ROW(Nodes_Colored)}},
        {"Print",
         {ROW(XScale), ROW(YScale), ROW(Full_Size), TRow{"FontHeight", &TOptions::PrintFontHeight, 40, 210},
          ROW(PenWidth), ARRAY_ROW("PrinterPath1", PrinterPath, 0), ARRAY_ROW("PrinterPath2", PrinterPath, 1),
          ARRAY_ROW("PrinterPath3", PrinterPath, 2)}},
        {"Graphics",
         {ROW(Multi_Show_Symbols), ROW(Nav_Bar_Visible), ROW(Multi_All_Axes), ROW(Multi_Dynamic_Axes),
          ROW(Ctrl_Size), TRow{"FontHeight", &TOptions::GraphicsFontHeight, 50, 250}, ROW(Show_MS_Name),
          ROW(Show_MS_Nr), ROW(Show_SS_Name), ROW(Show_SS_Nr), ROW(Graph_Tolerance), ROW(XRaster), ROW(YRaster),
          ROW(No_Rotated_Font), ROW(With_Info_Data)}},
        {"Map", {ROW(Center_Map), ROW(Height_For_Contour), ROW(Display_all_values)}},
        {"Export\\Text",
         {ROW(Separator),
          ROW(Delimiter),
          ROW(With_MS_Nr),
          ROW(With_SS_Nr),
          ROW(With_Date),
          ROW(With_Time),
          ROW(With_Value),
          ROW(With_Days),
          ROW(With_Info),
          ROW(With_Dim),
          ROW(With_Header),
          ROW(User_Header),
          ROW(DT_With_Delimiter),
          ROW(Nr_With_Delimiter),
          ROW(Dec_Separator),
          ROW(TimeFormat),
          ROW(Day_With_MS_Nr),
          ROW(Day_With_SS_Nr),
          ROW(Day_With_Date),
          ROW(Day_With_Mean),
          ROW(Day_With_Sum),
          ROW(Day_With_Extreme),
          ROW(Day_With_Mom_Extreme),
          ROW(Day_With_Extreme_Time),
          ROW(Day_With_Mom_Extreme_Time),
          ROW(Day_With_Dim),
          TRow{"00_As_24", &TOptions::_00_As_24},
          ROW(Date_String),
          ROW(Time_String),
          ROW(Scaling),
          ROW(RefPoint)}},
        {"Export\\Rawdata", {ROW(With_ED_Datei), TRow{"2DigitYear", &TOptions::_2DigitYear}}},
        {"Export\\SANDRE", {ROW(Header), ROW(Footer), Mismatched(ROW(Prefix), PrefixMismatch)}},
        {"Export\\ZRXP",
         {ROW(ZRXPUseConvNumber), ROW(ZRXPConvNumber), ROW(ZRXPUseStationID), ROW(ZRXPStationID), ROW(ZRXPSensorID),
          ROW(ZRXPNilValue), ROW(ZRXPAperiodic), ROW(ZRXPOriginalData)}},
        {"Import\\Text",
         {ROW(Date_Column), ROW(Time_Column), ROW(Value_Column), ROW(Flags_Column), ROW(With_Flags),
          TRow{"Separator", &TOptions::ImportSeparator}, TRow{"With_Time", &TOptions::ImportWith_Time},
          TRow{"With_Date", &TOptions::ImportWith_Date}, ROW(Use_Raw_Test), ROW(YY_To_YYYY), ROW(Overwrite_Days),
          ROW(Date_Order), ROW(UVF_Interpolate_Missing_Days), ROW(Overwrite_Errors)}},
        {"Script",
         {ROW(Sheet_Max_MB), ROW(Sheet_Max_Cells), ROW(Sheet_Max_Text_MB), ROW(Remote_Script_TimeOut),
          ROW(Remote_Script_Max_Reply_MB)}},
    };
    return sections;
}

// Kept apart from UserSections because it belongs to LocalMachine: the caller must have set that
// root before it reads or writes this table.
const TSection& CommunicationSection()
{
    static const TSection section{
        "Communication",
        {ROW(Web_Server),
         ROW(Internet_Access_Type),
         ROW(RAS_Name),
         ROW(RAS_Username),
         Protected(ROW(RAS_Password)),
         ROW(RAS_Port),
         ROW(Mailserver_address),
         ROW(Mailserver_userid),
         Protected(ROW(Mailserver_password)),
         ROW(Mailsender_address),
         ROW(Block_Email),
         ROW(Use_Names_for_EMail),
         ROW(POP3_Address),
         ROW(POP3_Username),
         Protected(ROW(POP3_Password)),
         ROW(Send_SMS_Line_Type),
         ROW(Send_SMS_Port),
         ROW(Send_SMS_Flow_Ctrl),
         ROW(Send_SMS_Baudrate),
         ROW(Send_SMS_InitString),
         ROW(Send_SMS_Dial_Prefix),
         ROW(Send_SMS_Service_Center),
         ROW(Send_SMS_Protocol),
         ROW(KVR7000_CodePays),
         ROW(KVR7000_AdrCommune),
         ROW(KVR7000_AdrRecepteur),
         ROW(Command_Allowed_Hosts),
         ROW(Command_Max_Connections),
         ARRAY_ROW("FTPHost1", FTPHost, 0),
         ARRAY_ROW("FTPHost2", FTPHost, 1),
         ARRAY_ROW("FTPHost3", FTPHost, 2),
         ARRAY_ROW("FTPUID1", FTPUID, 0),
         ARRAY_ROW("FTPUID2", FTPUID, 1),
         ARRAY_ROW("FTPUID3", FTPUID, 2),
         Protected(ARRAY_ROW("FTPPWD1", FTPPWD, 0)),
         Protected(ARRAY_ROW("FTPPWD2", FTPPWD, 1)),
         Protected(ARRAY_ROW("FTPPWD3", FTPPWD, 2))}};
    return section;
}

#undef ROW
#undef ARRAY_ROW

QString SectionPath(const char* key)
{
    return SettingsRootKey + QLatin1Char('\\') + QLatin1String(key);
}

// Gives the string behind either kind of text row. The target must be one of these two kinds; for
// an int, bool or float row std::get throws, so callers rule those out first.
QString& TextOf(TOptions& options, const TTarget& target)
{
    if (const auto* item = std::get_if<TTextArrayItem>(&target))
        return (options.*(item->Member))[item->Index];
    return options.*std::get<QString TOptions::*>(target);
}

void SetDefault(TOptions& options, const TRow& row)
{
    // A default-constructed TOptions is the only source of defaults, so a new default belongs in
    // the struct's initializers and not in the tables.
    static const TOptions defaults;
    std::visit(
        [&](const auto& member) {
            using T = std::decay_t<decltype(member)>;
            // An array element needs the index as well as the member pointer; the branch is chosen
            // at compile time because the other one would not compile for this type.
            if constexpr (std::is_same_v<T, TTextArrayItem>)
                (options.*(member.Member))[member.Index] = (defaults.*(member.Member))[member.Index];
            else
                options.*member = defaults.*member;
        },
        row.Target);
}

// Stored passwords that could not be decrypted when the settings were read, as stored: saving
// the options writes them back unchanged until the user enters a new password, so a lost or
// damaged key file never costs the passwords themselves.
QHash<const TRow*, QString>& UndecryptablePasswords()
{
    static QHash<const TRow*, QString> passwords;
    return passwords;
}

// Reads one value of an existing key by the reading rules.
void ReadRow(const TRegistry& registry, TOptions& options, const TRow& row)
{
    const QString name = QLatin1String(row.Name);
    if (const auto* member = std::get_if<int TOptions::*>(&row.Target)) {
        // Scale and Offset apply to stored values only. A default is copied as it is, already in
        // the unit of the variable.
        if (const std::optional<int> value = registry.ReadInteger(name))
            options.**member = *value * row.Scale + row.Offset;
        else
            SetDefault(options, row);
    } else if (const auto* member = std::get_if<bool TOptions::*>(&row.Target)) {
        if (const std::optional<bool> value = registry.ReadBool(name))
            options.**member = *value;
        else
            SetDefault(options, row);
    } else if (const auto* member = std::get_if<float TOptions::*>(&row.Target)) {
        if (const std::optional<double> value = registry.ReadFloat(name))
            options.**member = static_cast<float>(*value);
        else
            SetDefault(options, row);
    } else {
        QString& text = TextOf(options, row.Target);
        const TRegDataType type = registry.GetDataType(name);
        // A missing text reads as empty and not as the option's default; the default is used only
        // when the whole section key is missing. So a text that needs a fallback must get it
        // afterwards, as ReadExportTextFormats does.
        if (type == TRegDataType::None)
            text.clear();
        else if (type != TRegDataType::String && type != TRegDataType::ExpandString)
            text = row.Mismatch ? row.Mismatch() : QString();
        else
            text = registry.ReadString(name).value_or(QString());
        // An empty value means that no password is set, so it is neither decrypted nor logged as
        // damaged.
        if (row.Protected && !text.isEmpty()) {
            const std::optional<QString> plain = UnprotectText(text);
            if (!plain) {
                LogProgramLine(
                    QStringLiteral("The stored password %1 cannot be decrypted (the key file is missing, "
                                   "unreadable or damaged, or the value is damaged); it reads as empty "
                                   "and is kept as stored until a new one is entered.")
                        .arg(name));
                // The stored form is remembered, while the option itself becomes empty below.
                // WriteRow finds it again by the same row address.
                UndecryptablePasswords().insert(&row, text);
            }
            text = plain.value_or(QString());
        }
    }
}

// Reads a section: every row from the key when it exists, else every row's default.
bool ReadSection(TRegistry& registry, TOptions& options, const TSection& section)
{
    // The key stays open after the return, and callers rely on it to read further values of the
    // same section that have no row.
    const bool opened = registry.OpenKey(SectionPath(section.Key), false);
    for (const TRow& row : section.Rows) {
        if (!row.Load)
            continue;
        // Forgets what an earlier load kept for this row. ReadRow enters it again if the password
        // still cannot be decrypted, so a password that has become readable is no longer shadowed
        // by its old stored form.
        UndecryptablePasswords().remove(&row);
        if (opened)
            ReadRow(registry, options, row);
        else
            SetDefault(options, row);
    }
    return opened;
}

// Writes one value; false when a password cannot be protected (it is then not written at all).
bool WriteRow(TRegistry& registry, const TOptions& options, const TRow& row)
{
    const QString name = QLatin1String(row.Name);
    if (const auto* member = std::get_if<int TOptions::*>(&row.Target))
        return registry.WriteInteger(name, (options.**member - row.Offset) / row.Scale);
    if (const auto* member = std::get_if<bool TOptions::*>(&row.Target))
        return registry.WriteBool(name, options.**member);
    if (const auto* member = std::get_if<float TOptions::*>(&row.Target))
        return registry.WriteFloat(name, SingleAsDecimal(options.**member));
    // TextOf wants a non-const object because ReadRow assigns through it; here the text is only
    // read.
    const QString text = TextOf(const_cast<TOptions&>(options), row.Target);
    if (!row.Protected)
        return registry.WriteString(name, text);
    // An empty password with a kept stored form means that the user has entered nothing since the
    // failed decryption, so the kept form is written back. Any other password, an empty one
    // without a kept form included, is protected anew.
    const auto kept = UndecryptablePasswords().constFind(&row);
    if (text.isEmpty() && kept != UndecryptablePasswords().constEnd())
        return registry.WriteString(name, kept.value());
    const std::optional<QString> stored = ProtectText(text);
    if (!stored)
        return false;
    // Dropped only after the new password could be protected; when ProtectText fails, the kept
    // form is still there for the next save.
    UndecryptablePasswords().remove(&row);
    return registry.WriteString(name, *stored);
}

// Collects the settings files that failed during one save, to report them once.
class TSaveReport {
public:
    // Several rows of one section can fail for the same file; it is listed once, so the message
    // does not repeat its name.
    void Fail(const QString& file)
    {
        if (!failed.contains(file))
            failed << file;
    }
    // Call it after the last write to this registry and before Finish, so that a failed flush
    // still gets into the message.
    void Check(TRegistry& registry)
    {
        if (!registry.Flush())
            Fail(registry.LastError());
    }
    // Shows the message itself, so it is called once, at the end of a save. Failures in two files
    // are joined to one text, separated by a comma.
    bool Finish() const
    {
        if (failed.isEmpty())
            return true;
        ShowMessage(LangText1(SettingsNotSavedText, failed.join(QStringLiteral(", "))));
        LogProgramLine(QStringLiteral("Settings not saved: ") + failed.join(QStringLiteral(", ")));
        return false;
    }

private:
    QStringList failed;
};

// False only when the key cannot be opened. A row that fails goes into the report and the rest are
// still written, so true does not mean that every value was stored. On true the key is still open
// and the caller can add values to it.
bool WriteSection(TRegistry& registry, const TOptions& options, const TSection& section, TSaveReport& report)
{
    if (!registry.OpenKey(SectionPath(section.Key), true)) {
        report.Fail(SettingsFile(registry.RootKey()));
        return false;
    }
    for (const TRow& row : section.Rows)
        if (row.Save && !WriteRow(registry, options, row))
            report.Fail(SettingsFile(registry.RootKey()));
    return true;
}

void WriteSondeSection(TRegistry& registry, TSaveReport& report)
{
    // The values below go into the key that WriteSection has left open, so they must not be
    // written when it could not be opened.
    if (!WriteSection(registry, ProgramOptions, QuorvaneSection(), report))
        return;
    // Written for older readers; nothing reads them.
    registry.WriteString(QStringLiteral("DateFormatStr"), QString());
    registry.WriteString(QStringLiteral("TimeFormatStr"), QString());
    registry.WriteInteger(QStringLiteral("DateFormat"), 0);
    registry.WriteInteger(QStringLiteral("TimeFormat"), 0);
    registry.WriteInteger(QStringLiteral("LogFileHeader"), 0);
    registry.WriteBool(QStringLiteral("ConfigFromFile"), false);
}

// Expects the "General" key to be open. The result is either empty, Maximized alone, or Maximized
// = false with as many of the four bounds as could be read in a row.
void ReadMainWindowBounds(const TRegistry& registry, TStoredWindowBounds& bounds)
{
    bounds = {};
    bounds.Maximized = registry.ReadBool(QStringLiteral("Maximized"));
    // The four bounds count only for a window stored as not maximized; without a Maximized value
    // nothing is read either.
    if (!bounds.Maximized || *bounds.Maximized)
        return;
    // Applied one after the other; the first missing value ends the reading.
    for (auto [name, target] : {std::pair{"Left", &bounds.Left}, std::pair{"Top", &bounds.Top},
                                std::pair{"Width", &bounds.Width}, std::pair{"Height", &bounds.Height}}) {
        *target = registry.ReadInteger(QLatin1String(name));
        // With Left and Top stored but Width missing, Height is not read even if it is there: the
        // window gets its stored position and keeps its designed size.
        if (!*target)
            return;
    }
}

// Runs after ReadSection, whose defaults it replaces when the key is missing. In that case the
// system formats are taken as they are. When the key exists but a format is empty, the system
// format is taken in upper case: dd.MM.yyyy becomes DD.MM.YYYY.
void ReadExportTextFormats(bool keyOpened, TOptions& options)
{
    const QLocale system = QLocale::system();
    const QString shortDate = system.dateFormat(QLocale::ShortFormat);
    const QString longTime = LongTimeFormatWithoutZone(system);
    if (!keyOpened) {
        options.Date_String = shortDate;
        options.Time_String = longTime;
        return;
    }
    if (options.Date_String.isEmpty())
        options.Date_String = shortDate.toUpper();
    if (options.Time_String.isEmpty())
        options.Time_String = longTime.toUpper();
}

// The eight Send_SMS values are one group: a missing int of the group, or any of them stored
// with another type, gives all eight their defaults.
void ReadSmsGroup(const TRegistry& registry, TOptions& options)
{
    // Runs after ReadSection with the "Communication" key still open, and checks the stored types
    // again because the rows were read one by one. Texts may be missing, ints may not: without
    // Send_SMS_Baudrate even a stored Send_SMS_InitString gives way to its default.
    static const char* const ints[] = {"Send_SMS_Line_Type", "Send_SMS_Port", "Send_SMS_Flow_Ctrl",
                                       "Send_SMS_Baudrate", "Send_SMS_Protocol"};
    static const char* const texts[] = {"Send_SMS_InitString", "Send_SMS_Dial_Prefix", "Send_SMS_Service_Center"};
    bool valid = true;
    for (const char* name : ints)
        valid = valid && registry.GetDataType(QLatin1String(name)) == TRegDataType::Integer;
    for (const char* name : texts) {
        const TRegDataType type = registry.GetDataType(QLatin1String(name));
        valid = valid && (type == TRegDataType::None || type == TRegDataType::String ||
                          type == TRegDataType::ExpandString);
    }
    if (valid)
        return;
    static const TOptions defaults;
    options.Send_SMS_Line_Type = defaults.Send_SMS_Line_Type;
    options.Send_SMS_Port = defaults.Send_SMS_Port;
    options.Send_SMS_Flow_Ctrl = defaults.Send_SMS_Flow_Ctrl;
    options.Send_SMS_Baudrate = defaults.Send_SMS_Baudrate;
    options.Send_SMS_Protocol = defaults.Send_SMS_Protocol;
    options.Send_SMS_InitString = defaults.Send_SMS_InitString;
    options.Send_SMS_Dial_Prefix = defaults.Send_SMS_Dial_Prefix;
    options.Send_SMS_Service_Center = defaults.Send_SMS_Service_Center;
}

// Holds the replaceable check; it is empty until SetDialUpAvailableCheck is called.
std::function<bool()>& DialUpCheck()
{
    static std::function<bool()> check;
    return check;
}

}  // namespace

// Takes effect at the next question, so set it before LoadSettings if it is to decide about a
// stored dial-up access. An empty function brings back the search for nmcli.
void SetDialUpAvailableCheck(std::function<bool()> check)
{
    DialUpCheck() = std::move(check);
}

bool DialUpNetworkingAvailable()
{
    if (DialUpCheck())
        return DialUpCheck()();
    // Without a check of its own, the program counts dial-up networking as available when the
    // nmcli executable is found in the search path.
    return !QStandardPaths::findExecutable(QStringLiteral("nmcli")).isEmpty();
}

void LoadSettings(TStoredWindowBounds* mainWindowBounds)
{
    // Read beside the options in use and put in place at once, so no other thread's copy is
    // taken from half-read settings.
    TOptions options = ProgramOptions;
    TRegistry registry(TRegRoot::CurrentUser, true);

    // A language chosen before this call, with an offset other than 0, takes precedence over the
    // stored one. An unknown stored offset is ignored.
    if (LanguageOffset() == 0 && registry.OpenKey(SectionPath("Language"), false)) {
        const int offset = registry.ReadInteger(QStringLiteral("Offset")).value_or(0);
        if (offset == EnglishOffset || offset == FrenchOffset || offset == SpanishOffset)
            SetLanguageOffset(offset);
    }

    ReadSection(registry, options, QuorvaneSection());
    for (const TSection& section : UserSections()) {
        // The extra values below have no row and are read from the key this call has opened, so
        // they must be read before the next section replaces it.
        const bool opened = ReadSection(registry, options, section);
        const QString key = QLatin1String(section.Key);
        if (key == QLatin1String("General")) {
            if (mainWindowBounds) {
                if (opened)
                    ReadMainWindowBounds(registry, *mainWindowBounds);
                else
                    *mainWindowBounds = {};
            }
        } else if (key == QLatin1String("Print")) {
            // -1 stands for no stored orientation. Otherwise 0 is landscape and any other number
            // becomes 1, portrait, matching what SavePrintOrientation writes.
            options.PrintOrientation = -1;
            if (opened)
                if (const std::optional<int> orientation = registry.ReadInteger(QStringLiteral("Orientation")))
                    options.PrintOrientation = *orientation == 0 ? 0 : 1;
        } else if (key == QLatin1String("Export\\Text")) {
            ReadExportTextFormats(opened, options);
        }
    }

    // From here on the same object reads the settings of the machine; a user section read below
    // this line would come from the wrong root.
    registry.SetRootKey(TRegRoot::LocalMachine);
    registry.SetReadOnly(true);
    if (registry.OpenKey(SectionPath("ImportExtensions"), false)) {
        // The list is replaced only when the key exists, otherwise the scripts in use stay. Each
        // entry has the form EXTENSION=text: a value named csv with the text abc becomes CSV=abc.
        // SaveSettings takes the entries apart again.
        options.ImportScripts.clear();
        for (const QString& extension : registry.GetValueNames())
            options.ImportScripts << extension.toUpper() + QLatin1Char('=') +
                                         registry.ReadString(extension).value_or(QString());
    }
    // Without the key all eight SMS options already have their defaults, so the group check is not
    // needed.
    if (ReadSection(registry, options, CommunicationSection()))
        ReadSmsGroup(registry, options);
    // Must come before UpdateDerivedOptions, which sets UseRasDialUp from this value; otherwise
    // the program would go on using dial-up networking that is not there.
    if (options.Internet_Access_Type == 1 && !DialUpNetworkingAvailable())
        options.Internet_Access_Type = 0;
    // The first period of a graph window spans 1 to 90 days, as the options dialog offers; a stored
    // value outside (written by another hand) would open windows whose start lies after their end.
    options.Last_N_Days = std::clamp(options.Last_N_Days, 1, 90);
    UpdateDerivedOptions(options);
    options.PrintOffsetX = 0;
    options.PrintOffsetY = 0;
    // The copy is moved from here, so options must not be used after this line.
    ChangeProgramOptions([&options](TOptions& stored) { stored = std::move(options); });
}

// Recomputes the options that have no stored value of their own. Code that changes
// Tolerance_Percent, Ctrl_Size, Mailserver_address or Internet_Access_Type has to call it
// afterwards, or the derived options keep their old values.
void UpdateDerivedOptions(TProgramOptions& options)
{
    // 5 percent becomes 0.05.
    options.ToleranceFraction = static_cast<float>(options.Tolerance_Percent) / 100.0f;
    // The pixels on either side of the middle one: a size of 7 gives 3.
    options.HalfCtrlSize = (options.Ctrl_Size - 1) / 2;
    // The mail server address doubles as a switch: the word outlook, in any case, selects Outlook
    // instead of a server.
    options.MailViaOutlook = options.Mailserver_address.toUpper() == QLatin1String("OUTLOOK");
    options.UseRasDialUp = options.Internet_Access_Type == 1;
}

bool SaveSondeSettings()
{
    TSaveReport report;
    {
        TRegistry registry(TRegRoot::CurrentUser);
        WriteSondeSection(registry, report);
        report.Check(registry);
    }
    return report.Finish();
}

bool SaveSettings()
{
    const TOptions& options = ProgramOptions;
    TSaveReport report;
    {
        TRegistry registry(TRegRoot::CurrentUser);
        WriteSondeSection(registry, report);
        if (registry.OpenKey(SectionPath("Language"), true))
            registry.WriteInteger(QStringLiteral("Offset"), LanguageOffset());
        for (const TSection& section : UserSections()) {
            // A section whose key cannot be opened is already in the report; the loop goes on, so
            // the other sections are still saved.
            if (!WriteSection(registry, options, section, report))
                continue;
            const QString key = QLatin1String(section.Key);
            if (key == QLatin1String("General")) {
                // Version, AppPath and Vals_Only have no row, and LoadSettings does not read them
                // back.
                registry.WriteString(QStringLiteral("Version"), ProgramVersion);
                registry.WriteString(QStringLiteral("AppPath"), ProgramDir() + QLatin1Char('/'));
            } else if (key == QLatin1String("Import\\Text")) {
                registry.WriteBool(QStringLiteral("Vals_Only"), false);
            }
        }
        report.Check(registry);
    }
    {
        // The settings of the machine have a root of their own, and with it a separate check, so
        // that a failure here is reported even when the user's part was saved.
        TRegistry registry(TRegRoot::LocalMachine);
        if (registry.OpenKey(SectionPath("ImportExtensions"), true)) {
            // The old entries go first; otherwise an extension removed from ImportScripts would
            // come back at the next load.
            for (const QString& name : registry.GetValueNames())
                registry.DeleteValue(name);
            for (const QString& entry : options.ImportScripts) {
                // Split at the first equals sign, so the text may contain more of them: CSV=a=b
                // gives the name CSV and the text a=b. Entries without the sign (-1) or without an
                // extension (0) are left out.
                const qsizetype equals = entry.indexOf(QLatin1Char('='));
                if (equals > 0)
                    registry.WriteString(entry.left(equals), entry.mid(equals + 1));
            }
        }
        WriteSection(registry, options, CommunicationSection(), report);
        if (registry.OpenKey(SectionPath("General"), true))
            registry.WriteString(QStringLiteral("AppPath"), ProgramDir() + QLatin1Char('/'));
        report.Check(registry);
    }
    return report.Finish();
}

// Lays the stored bounds over the designed rectangle; what is missing keeps its designed value.
// Without Left and Width there is nothing to apply and the caller gets nullopt. Moving keeps the
// size and setting the size keeps the position: 800 x 600 at 100, 100 with Left 50 and Top 60
// becomes 800 x 600 at 50, 60.
std::optional<QRect> StoredWindowGeometry(const TStoredWindowBounds& bounds, QRect designed)
{
    if (!bounds.Left && !bounds.Width)
        return std::nullopt;
    if (bounds.Left)
        designed.moveLeft(*bounds.Left);
    if (bounds.Top)
        designed.moveTop(*bounds.Top);
    if (bounds.Width)
        designed.setWidth(*bounds.Width);
    if (bounds.Height)
        designed.setHeight(*bounds.Height);
    return designed;
}

// The bounds are written for a maximized window too, but ReadMainWindowBounds ignores them then.
// None of the five values has a row, so SaveSettings leaves them alone.
bool SaveMainWindowBounds(int left, int top, int width, int height, bool maximized)
{
    TSaveReport report;
    {
        TRegistry registry(TRegRoot::CurrentUser);
        if (registry.OpenKey(SectionPath("General"), true)) {
            registry.WriteInteger(QStringLiteral("Left"), left);
            registry.WriteInteger(QStringLiteral("Top"), top);
            registry.WriteInteger(QStringLiteral("Width"), width);
            registry.WriteInteger(QStringLiteral("Height"), height);
            registry.WriteBool(QStringLiteral("Maximized"), maximized);
        } else {
            report.Fail(SettingsFile(TRegRoot::CurrentUser));
        }
        report.Check(registry);
    }
    return report.Finish();
}

bool SaveSearchWindowSettings()
{
    TSaveReport report;
    {
        TRegistry registry(TRegRoot::CurrentUser);
        WriteSection(registry, ProgramOptions, SearchWindowSection(), report);
        report.Check(registry);
    }
    return report.Finish();
}

// Writes 0 for landscape and 1 for portrait, the coding LoadSettings expects. PrintOrientation in
// the running options is not changed here.
bool SavePrintOrientation(bool landscape)
{
    TSaveReport report;
    {
        TRegistry registry(TRegRoot::CurrentUser);
        if (registry.OpenKey(SectionPath("Print"), true))
            registry.WriteInteger(QStringLiteral("Orientation"), landscape ? 0 : 1);
        else
            report.Fail(SettingsFile(TRegRoot::CurrentUser));
        report.Check(registry);
    }
    return report.Finish();
}

bool SaveKvrAddressEntry(bool decimal)
{
    // The option changes first, so the choice holds for the running program even when it cannot be
    // stored. Only this one value is written; other changed options wait for SaveSettings.
    ChangeProgramOptions([decimal](TProgramOptions& options) { options.KVR_Adr_Dec = decimal; });
    TSaveReport report;
    {
        TRegistry registry(TRegRoot::CurrentUser);
        if (registry.OpenKey(SectionPath("General"), true))
            registry.WriteBool(QStringLiteral("KVR_Adr_Dec"), decimal);
        else
            report.Fail(SettingsFile(TRegRoot::CurrentUser));
        report.Check(registry);
    }
    return report.Finish();
}

// Reads the few values needed before LoadSettings, without touching ProgramOptions. The language
// offset is passed on unchecked, and stays empty when none is stored, which is the form
// StartLanguageOffset takes.
TSplashSettings ReadSplashSettings()
{
    TSplashSettings settings;
    TRegistry registry(TRegRoot::CurrentUser, true);
    if (registry.OpenKey(SectionPath("Language"), false))
        settings.LanguageOffset = registry.ReadInteger(QStringLiteral("Offset"));
    // Without the key the default of TSplashSettings stays; with the key but without a readable
    // value it is true.
    if (registry.OpenKey(SectionPath("General"), false))
        settings.Load_Cfg_On_Demand = registry.ReadBool(QStringLiteral("Load_Cfg_On_Demand")).value_or(true);
    return settings;
}
