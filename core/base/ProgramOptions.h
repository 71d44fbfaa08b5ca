#pragma once

#include <QString>
#include <QStringList>
#include <array>

// Program options: one program-wide variable per registry value, named after the value. The
// settings loader (shell/ProgramSettings) fills them at start and the options dialog saves them,
// both in the user-interface thread through ChangeProgramOptions; everything else only reads
// them. Every member starts with its default. Code that may run in another thread reads them
// through CurrentProgramOptions (core/base/ProgramOptionsLock), never this variable.
struct TProgramOptions {
    // ---- Quorvane (water-quality sondes)
    int DepthUnit = 0;  // 0 none, 1 meter, 2 feet, 3 PSI
    int TempUnit = 0;   // 0 none, 1 Celsius, 2 Fahrenheit, 3 Kelvin
    int BattUnit = 0;   // 0 none, 1 Volt, 2 %
    int SondeBaudrate = 19200;
    bool SondeBaudrateScan = true;
    bool SondeExtendedTimeout = false;
    int ScanMode = 0;  // 0 all ports, 1 the ports of ScanString
    QString ScanString = QStringLiteral("1;2");
    int LogFileTransferFormat = 2;  // 1 printable, 2 spreadsheet
    QString LogFilePath;            // empty: ProgramDir + "LogFiles/"
    int MonitoringInterval = 5;
    int MonitoringMethod = 0;
    QString DepthIncrement = QStringLiteral("1");
    int ProfileDepthSensor = 0;
    bool ProfileDirection = false;
    // Dates and times of the user date format
    int DateOrder = 0;      // 0 system, 1 y-m-d, 2 d-m-y, 3 m-d-y
    int YearDigits = 4;     // 2 or 4
    int DateSeparator = 0;  // 0 system, 1 none, 2 "/", 3 "."
    int TimeSeparator = 0;  // 0 system, 1 none, 2 ":"
    int Radix = 0;          // 0 country specific, 1 ".", 2 ","
    int Online_MiniGraphs = 0;
    bool ExtensionCheck = true;
    bool ServiceMode = false;
    bool StabilityCheck = false;
    int SamplesToCollect = 1;

    // ---- General
    bool Show_Newest_Data = false;
    int Last_N_Days = 7;
    bool Panel_Visible_At_Start = true;
    int Year_MonthOffset = 0;
    int GPS_NMEA = 0;
    bool Log_IP_Address = false;
    bool Tree_Text_Sort = true;
    int Tolerance_Percent = 40;
    bool Load_Cfg_On_Demand = true;
    bool Immediate_Rawdata_Transfer = false;
    bool AZA_Immediate_Rawdata_Transfer = false;
    int Kom_AZA_MaxDayRange = 40;
    int Kom_GlobalTimeOut = 1800;
    bool Kom_AZA_Rawdata_MoveToDone = false;
    bool QUORVANE_Support = true;
    bool Close_Query = true;
    bool Beep_While_Alarms_In_List = true;
    bool KVR_Adr_Dec = true;
    QString CurveEditorPath;  // full path of the curve and table editor; empty: the program folder's Vantor3_ETA
    bool MarkDataGaps = false;
    bool MarkInvalidValues = false;
    int DataGapMinutes = 360;
    int SelectionShowDays = 3;
    int Selection_Left = 10;
    int Selection_Top = 10;
    int Selection_Height = 610;
    int Selection_Width = 692;

    // ---- Colors (0x00BBGGRR)
    int Modified_Color = 0x0000FF;
    int NfS_Color = 0xFFFF00;
    int MinMax_Color = 0xFF00FF;
    int Trend_Color = 0x008000;
    int Filter_Color = 0xFF0000;
    int Sumline_Color = 0x808000;
    int Active_Ruler_Color = 0x00FF00;
    int Inactive_Ruler_Color = 0xFF0000;
    int Map_Marker_Color = 0x00FFFF;
    bool Ruler_Text_Colored = false;
    bool Nodes_Colored = false;

    // ---- Print
    float XScale = 1.0f;
    float YScale = 1.0f;
    bool Full_Size = false;
    int PrintFontHeight = 290;  // 40 * stored size + 210
    int PenWidth = 1;
    std::array<QString, 3> PrinterPath;
    int PrintOrientation = -1;  // stored Orientation: 0 landscape, else portrait; -1 the printer's own

    // ---- Graphics
    bool Multi_Show_Symbols = true;
    bool Nav_Bar_Visible = false;
    bool Multi_All_Axes = true;
    bool Multi_Dynamic_Axes = false;
    int Ctrl_Size = 9;
    int GraphicsFontHeight = 400;  // 50 * stored size + 250
    bool Show_MS_Name = true;
    bool Show_MS_Nr = false;
    bool Show_SS_Name = true;
    bool Show_SS_Nr = false;
    int Graph_Tolerance = 0;
    bool XRaster = false;
    bool YRaster = false;
    bool No_Rotated_Font = false;
    int With_Info_Data = 0;

    // ---- Map
    bool Center_Map = false;
    int Height_For_Contour = 1;
    bool Display_all_values = false;

    // ---- Export\Text
    QString Separator = QStringLiteral(";");
    QString Delimiter = QStringLiteral("\"");
    bool With_MS_Nr = false;
    bool With_SS_Nr = false;
    bool With_Date = true;
    bool With_Time = true;
    bool With_Value = true;
    bool With_Days = false;
    bool With_Info = false;
    bool With_Dim = false;
    bool With_Header = false;
    QString User_Header;
    bool DT_With_Delimiter = false;
    bool Nr_With_Delimiter = false;
    int Dec_Separator = 0;
    int TimeFormat = 0;
    bool Day_With_MS_Nr = false;
    bool Day_With_SS_Nr = false;
    bool Day_With_Date = false;
    bool Day_With_Mean = false;
    bool Day_With_Sum = false;
    bool Day_With_Extreme = false;
    bool Day_With_Mom_Extreme = false;
    bool Day_With_Extreme_Time = false;
    bool Day_With_Mom_Extreme_Time = false;
    bool Day_With_Dim = false;
    bool _00_As_24 = false;  // value "00_As_24"
    QString Date_String;     // the loader fills in the system's formats
    QString Time_String;
    int Scaling = 1;
    int RefPoint = 1;

    // ---- Export\Rawdata
    bool With_ED_Datei = true;
    bool _2DigitYear = false;  // value "2DigitYear"

    // ---- Export\SANDRE
    QString Header = QStringLiteral("DEC|\r\nEMT|\r\nDES|\r\nDEB|");
    QString Footer = QStringLiteral("FIN|ZUV*.SAN|");
    QString Prefix;

    // ---- Export\ZRXP
    bool ZRXPUseConvNumber = false;
    QString ZRXPConvNumber = QStringLiteral("<STATION(1,10)><SENSOR(1,4)>");
    bool ZRXPUseStationID = true;
    QString ZRXPStationID = QStringLiteral("<STATION(1,10)>");
    QString ZRXPSensorID = QStringLiteral("<SENSOR(1,4)>");
    QString ZRXPNilValue = QStringLiteral("-777.0");
    bool ZRXPAperiodic = false;
    bool ZRXPOriginalData = false;

    // ---- Import\Text
    int Date_Column = 1;
    int Time_Column = 2;
    int Value_Column = 3;
    int Flags_Column = 0;
    bool With_Flags = false;
    QString ImportSeparator = QStringLiteral(";");
    bool ImportWith_Time = true;
    bool ImportWith_Date = true;
    bool Use_Raw_Test = false;
    int YY_To_YYYY = 1;  // two-digit-year policy 0-4
    bool Overwrite_Days = false;
    int Date_Order = 0;
    bool UVF_Interpolate_Missing_Days = true;
    bool Overwrite_Errors = true;

    // ---- Script: bounds of what scripts take in from files and peers
    int Sheet_Max_MB = 256;                // a part of a workbook OpenExcelSheet unpacks
    int Sheet_Max_Cells = 2000000;         // cells (and shared texts) a script's worksheet holds
    int Sheet_Max_Text_MB = 256;           // what the texts of a workbook OpenExcelSheet reads take
    int Remote_Script_TimeOut = 30;        // seconds a remote script request waits in all
    int Remote_Script_Max_Reply_MB = 16;   // the longest answer a remote script request takes

    // ---- Communication (local machine)
    bool Web_Server = false;
    int Internet_Access_Type = 0;  // 0 network, 1 dial-up networking
    QString RAS_Name;
    QString RAS_Username;
    QString RAS_Password;
    int RAS_Port = 1;
    QString Mailserver_address;
    QString Mailserver_userid;
    QString Mailserver_password;
    QString Mailsender_address;
    bool Block_Email = false;
    bool Use_Names_for_EMail = false;
    QString POP3_Address;
    QString POP3_Username;
    QString POP3_Password;
    int Send_SMS_Line_Type = 0;  // 1 GSM, 2 AT modem, 3 ISDN; 0 none
    int Send_SMS_Port = 1;
    int Send_SMS_Flow_Ctrl = 1;
    int Send_SMS_Baudrate = 0;
    QString Send_SMS_InitString;
    QString Send_SMS_Dial_Prefix;
    QString Send_SMS_Service_Center;
    int Send_SMS_Protocol = 1;  // 1 TAP, 2 UCP
    int KVR7000_CodePays = 16;
    int KVR7000_AdrCommune = 0;
    int KVR7000_AdrRecepteur = 0;
    // Peers beyond loopback and AliveCheck.txt that may send command requests ("*": any).
    QString Command_Allowed_Hosts;
    // Open command connections at most; one more is closed at once (0 or less: the default).
    int Command_Max_Connections = 64;
    std::array<QString, 3> FTPHost;
    std::array<QString, 3> FTPUID;
    std::array<QString, 3> FTPPWD;

    // ---- Derived and unstored values
    float ToleranceFraction = 0.4f;  // Tolerance_Percent / 100
    int HalfCtrlSize = 4;            // (Ctrl_Size - 1) div 2
    bool MailViaOutlook = false;     // Mailserver_address is "OUTLOOK" in any case
    bool UseRasDialUp = false;       // Internet_Access_Type = 1
    float PrintOffsetX = 0.0f;
    float PrintOffsetY = 0.0f;
    // Import scripts by extension: "EXT=script file" (upper-case extension without the point).
    QStringList ImportScripts;

    bool operator==(const TProgramOptions&) const = default;
};

extern TProgramOptions ProgramOptions;

// Identifies this installation among those sharing a workspace or the message tables: at most
// 15 characters. The shell sets it at start.
inline QString InstallationId;
