/*
 * Defines the column layouts of the program's tables and creates those tables. Most creators only
 * list columns and keys and hand them to CreateTableIn, which picks the session, fills in a TTable
 * and replaces a table of the same name. The station and sensor tables go through
 * CreateTableIfMissing instead, which leaves existing rows alone, and the OD export is written
 * directly as a dBase file. Numbered tables get their names from small functions, so the code that
 * creates a table and the code that opens it can build the same name. CreateWorkspaceTables runs
 * the creators for a workspace folder, station table first.
 */
#include "core/db/WorkspaceTables.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageFit.h"
#include "core/base/ProgramFolder.h"
#include "core/base/StationNumbers.h"
#include "core/db/DatabaseSessions.h"
#include "core/db/WorkspaceRows.h"
#include "platform/dbase/DbfFile.h"
#include "platform/table/Table.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The size is the column's width in characters. Code that fills the column has to respect it, as
// CreateRegionTable does by cutting its text to 40.
TFieldDef Str(const QString& name, int size, bool required = false)
{
    return {name, TFieldType::String, size, required};
}

// Non-string columns are given size 0; only string columns state a width.
TFieldDef Field(const QString& name, TFieldType type, bool required = false)
{
    return {name, type, 0, required};
}

// The combined values of the listed fields must differ between rows. With MS_NR and SS_NR, for
// example, sensor number 0001 may occur under many stations but only once under each.
TIndexDef PrimaryKey(const QStringList& fields)
{
    return {QString(), fields, ixPrimary | ixUnique};
}

// Creates (replacing) one table in folder. A table of a workspace or station folder goes into
// its workspace's session (workspace 0: found from the folder; none for a folder of no known
// workspace); other tables into the session of the given kind.
bool CreateTableIn(const QString& folder, const QString& name, int kind, int workspace, std::vector<TFieldDef> fields,
                   std::vector<TIndexDef> indexes = {})
{
    // DatabaseName has to be set before AssignFolderSession, because with workspace 0 the table's
    // folder is all there is to find the session by.
    TTable table;
    table.DatabaseName = folder;
    table.TableName = name;
    // The workspace number matters only in this branch; for the other session kinds it is ignored
    // and 0 is passed on.
    if (kind == WorkspaceSessionKind)
        AssignFolderSession(table, workspace);
    else
        AssignTableSession(table, kind, 0);
    table.FieldDefs = std::move(fields);
    table.IndexDefs = std::move(indexes);
    // The true asks for replacement, so rows of an existing table are lost. Code that must keep
    // rows uses CreateTableIfMissing.
    table.CreateTable(true);
    // The result is true whenever this point is reached, so callers learn of a failure only
    // through an exception, not through false.
    return true;
}

bool CreateWorkspaceTable(const QString& folder, const QString& name, int workspace, std::vector<TFieldDef> fields,
                          std::vector<TIndexDef> indexes = {})
{
    return CreateTableIn(folder, name, WorkspaceSessionKind, workspace, std::move(fields), std::move(indexes));
}

// Creates one table in folder (made when missing) unless it exists: 1 when created, 0 when kept.
int CreateTableIfMissing(const QString& folder, const QString& name, int workspace, std::vector<TFieldDef> fields)
{
    TTable table;
    table.DatabaseName = folder;
    AssignFolderSession(table, workspace);
    table.TableName = name;
    // Checked before anything is touched: when the table exists, neither the folder nor the given
    // field list is used, and a differing layout is left as it is.
    if (table.Exists())
        return 0;
    // mkpath also makes missing parent folders and succeeds when the folder is already there, so
    // false means the folder really could not be made.
    if (!QDir().mkpath(folder))
        throw EDatabaseError(EDatabaseError::TKind::AccessDenied,
                             QStringLiteral("Folder %1 cannot be created").arg(folder));
    table.FieldDefs = std::move(fields);
    // Unlike in CreateTableIn, no replacement is requested here.
    table.CreateTable();
    return 1;
}

// Both paths are cleaned first, so a trailing slash or a "." part makes no difference. What is
// left is compared as text, so the folder must otherwise be spelled like SharedMessageDir to get
// the shared session.
int MessageTableKind(const QString& folder)
{
    return QDir::cleanPath(folder) == QDir::cleanPath(SharedMessageDir) ? SharedSessionKind : DefaultSessionKind;
}

// The shared columns of the three job tables, in their order, with the table-specific columns
// placed after JOBNAME.
std::vector<TFieldDef> JobFields(const std::vector<TFieldDef>& specific, bool withTimeRange)
{
    // The job's own columns follow these two, so for an export job WS_INDEX and EXPINDEX become
    // columns 3 and 4 and AUTOSTART column 5, while for a batch job AUTOSTART is column 4.
    std::vector<TFieldDef> fields = {Field("JOBINDEX", TFieldType::Smallint), Str("JOBNAME", 80)};
    fields.insert(fields.end(), specific.begin(), specific.end());
    for (const char* name : {"AUTOSTART", "ON_START", "ON_END", "EVENT"})
        fields.push_back(Field(name, TFieldType::Boolean));
    fields.push_back(Field("CYC_TYPE", TFieldType::Smallint));
    fields.push_back(Field("CYC_TIME", TFieldType::Integer));
    fields.push_back(Field("CYC_OFF", TFieldType::DateTime));
    fields.push_back(Field("DAY_TIME", TFieldType::DateTime));
    fields.push_back(Field("WEEK_DAY", TFieldType::Smallint));
    fields.push_back(Field("WEEKTIME", TFieldType::DateTime));
    fields.push_back(Field("MONTHDAY", TFieldType::Smallint));
    fields.push_back(Field("MON_TIME", TFieldType::DateTime));
    fields.push_back(Field("ABS_TIME", TFieldType::DateTime));
    fields.push_back(Field("LASTTIME", TFieldType::DateTime));
    // Export and script jobs get these seven extra columns, batch jobs do not. That gives 26
    // columns for the former and 18 for the latter, with EXTRA last in both, so the position of a
    // column differs between the tables but its name does not.
    if (withTimeRange) {
        fields.push_back(Field("ALLCYCLES", TFieldType::Boolean));
        fields.push_back(Field("EXP_TYPE", TFieldType::Integer));
        for (const char* name : {"TIMERANGE", "RANGEOFFSET", "OFFSET1", "OFFSET2"})
            fields.push_back(Field(name, TFieldType::DateTime));
        fields.push_back(Field("OFFSETMODE", TFieldType::Integer));
    }
    fields.push_back(Str("EXTRA", 50));
    return fields;
}

// The sign stands before the padding and is not counted in digits: 7 with 3 digits gives "007", -5
// gives "-005". A longer number is not cut, so 1234 stays "1234".
QString PaddedNumber(int value, int digits)
{
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(qAbs(value)).rightJustified(digits, '0');
}

}  // namespace

// ---- Names

QString GroupMemberTableName(int group)
{
    // Group 7 gives V3GRP007; from 1000 on the name simply grows longer.
    return QStringLiteral("V3GRP") + PaddedNumber(group, 3);
}

// Export types 0, 9 and 14 have prefixes of their own; all others share the plain one. Type 9 with
// destination 3 gives REPLICATE_ZRXP03, while types 5 and 6 with destination 3 both give
// REPLICATE03 and so use the same table.
QString ReplicateTableName(int exportType, int destination)
{
    QString prefix = QStringLiteral("REPLICATE");
    if (exportType == 0)
        prefix = QStringLiteral("REPLICATE_TEXT");
    else if (exportType == 9)
        prefix = QStringLiteral("REPLICATE_ZRXP");
    else if (exportType == 14)
        prefix = QStringLiteral("REPLICATE_DBASEIII");
    return prefix + PaddedNumber(destination, 2);
}

// The sensor number passes through CheckedSensorNumber before it becomes part of a table name; the
// STAB and SSV names below do the same. Build these names only through these functions, so that
// creating and opening agree.
QString InvalidRangeTableName(const QString& sensor)
{
    return QStringLiteral("SVX") + CheckedSensorNumber(sensor);
}

QString TableValidityTableName(const QString& sensor)
{
    return QStringLiteral("STAB") + CheckedSensorNumber(sensor);
}

QString DayIndexTableName(const QString& sensor)
{
    return QStringLiteral("SSV") + CheckedSensorNumber(sensor);
}

// The number is not padded here, unlike group and destination numbers: 3 gives SETATV3 and 12
// gives SETATV12.
QString EtaValidityTableName(int n)
{
    return QStringLiteral("SETATV") + QString::number(n);
}

// Drops the folder and cuts at the first dot, not the last: "out/week.12.csv" gives "week". A name
// without a dot is kept whole.
QString OdExportTableName(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const int dot = name.indexOf('.');
    return dot < 0 ? name : name.left(dot);
}

// ---- Program folder

bool CreateWorkspaceListTable(const QString& folder)
{
    // All three columns are required, so a workspace row needs number, name and path before it can
    // be posted. An existing list is replaced together with its rows.
    return CreateTableIn(folder, QStringLiteral("WS_DATEI"), DefaultSessionKind, 0,
                         {Field("WS_NR", TFieldType::Integer, true), Str("WS_NAME", 40, true),
                          Str("WS_PATH", WorkspacePathWidth, true)});
}

// Builds either of two nearly equal tables. In NEWALARM the table itself numbers the rows through
// the auto-increment ID; in OLDALARM the ID is a plain integer, so it can take a number given
// elsewhere. DATETIME is the unique key in both, so two rows of one table cannot share a time.
bool CreateAlarmArchiveTable(bool newTable, const QString& folder)
{
    std::vector<TFieldDef> fields = {
        Field("DATETIME", TFieldType::DateTime),
        Field("ID", newTable ? TFieldType::AutoInc : TFieldType::Integer),
        Field("DTIME2", TFieldType::DateTime),
        Field("TYPE", TFieldType::Smallint),
        Field("SUB_TYPE", TFieldType::Smallint),
        Field("WS_NR", TFieldType::Smallint),
        Str("STATION", 10),
        Str("SENSOR", 4),
        Str("MESSAGE", 250),
    };
    // ACK_TIME exists only in OLDALARM and comes before EXTRA, which is therefore column 10 in
    // NEWALARM and column 11 in OLDALARM. Code handling both tables should go by column name.
    if (!newTable)
        fields.push_back(Field("ACK_TIME", TFieldType::DateTime));
    fields.push_back(Str("EXTRA", 50));
    return CreateTableIn(folder, newTable ? QStringLiteral("NEWALARM") : QStringLiteral("OLDALARM"),
                         DefaultSessionKind, 0, std::move(fields), {PrimaryKey({"DATETIME"})});
}

// The three job tables and JOB_DEPS take no folder argument; they go to the program folder and
// replace what is there.
bool CreateExportJobTable()
{
    return CreateTableIn(ProgramDir(), QStringLiteral("EXP_JOBS"), DefaultSessionKind, 0,
                         JobFields({Field("WS_INDEX", TFieldType::Smallint), Field("EXPINDEX", TFieldType::Smallint)},
                                   true));
}

// A batch job names its file directly and has no workspace index and no time range columns.
bool CreateBatchJobTable()
{
    return CreateTableIn(ProgramDir(), QStringLiteral("BAT_JOBS"), DefaultSessionKind, 0,
                         JobFields({Str("BATCHFILE", 80)}, false));
}

bool CreateScriptJobTable()
{
    return CreateTableIn(ProgramDir(), QStringLiteral("SCR_JOBS"), DefaultSessionKind, 0,
                         JobFields({Field("WS_INDEX", TFieldType::Smallint), Field("SCRINDEX", TFieldType::Smallint)},
                                   true));
}

// Each row links a source job to a destination job, both given as index and type. There is no key,
// so one job can appear in several rows on either side.
bool CreateJobDependencyTable()
{
    return CreateTableIn(ProgramDir(), QStringLiteral("JOB_DEPS"), DefaultSessionKind, 0,
                         {Field("SRCINDEX", TFieldType::Smallint), Field("SRCTYPE", TFieldType::Smallint),
                          Field("DSTINDEX", TFieldType::Smallint), Field("DSTTYPE", TFieldType::Smallint),
                          Str("EXTRA", 20)});
}

// ---- Message folder

bool CreateMessageQueueTable(const QString& folder)
{
    // The key is DATETIME, not the automatically numbered MSG_ID, so queued messages need distinct
    // times. Subject and text widths come from shared constants; changing them changes the layout
    // of newly created tables only.
    return CreateTableIn(folder, QStringLiteral("V3MSGOUT"), MessageTableKind(folder), 0,
                         {Field("DATETIME", TFieldType::DateTime), Field("MSG_ID", TFieldType::AutoInc),
                          Str("ADDRESS", 100), Field("TYPE", TFieldType::Integer),
                          Field("SUBTYPE", TFieldType::Integer), Str("SUBJECT", MessageSubjectWidth), Str("MESSAGE", MessageTextWidth),
                          Str("SENDBYID", 15), Str("FROMID", 15), Field("FAIL_ID", TFieldType::Integer),
                          Field("PROCESS", TFieldType::Boolean)},
                         {PrimaryKey({"DATETIME"})});
}

// INDEX is the unique key, so NAME may repeat and an entry is identified by its number alone.
bool CreateAddressBookTable(const QString& folder)
{
    return CreateTableIn(folder, QStringLiteral("V3MSGADR"), MessageTableKind(folder), 0,
                         {Field("INDEX", TFieldType::Integer), Str("NAME", 100), Str("ADDRESS", 100),
                          Str("V3_ID", 15), Field("SUB_TYPE", TFieldType::Integer), Field("INT1", TFieldType::Integer),
                          Field("INT2", TFieldType::Integer), Field("FLOAT1", TFieldType::Float), Str("STR1", 250),
                          Str("STR2", 250), Str("STR3", 250)},
                         {PrimaryKey({"INDEX"})});
}

bool CreateAddressGroupTable(const QString& folder)
{
    return CreateTableIn(folder, QStringLiteral("V3ADGRPS"), MessageTableKind(folder), 0,
                         {Field("INDEX", TFieldType::Integer), Str("NAME", 100), Field("INT1", TFieldType::Integer),
                          Field("INT2", TFieldType::Integer), Field("INT3", TFieldType::Integer), Str("STR1", 250)},
                         {PrimaryKey({"INDEX"})});
}

// Each group has a member table of its own, named after the group number, in the same folder and
// session kind as the group list. INDEX must be unique within one group but may recur in another.
bool CreateGroupMemberTable(int group, const QString& folder)
{
    return CreateTableIn(folder, GroupMemberTableName(group), MessageTableKind(folder), 0,
                         {Field("INDEX", TFieldType::Integer), Field("INT1", TFieldType::Integer), Str("STR1", 50)},
                         {PrimaryKey({"INDEX"})});
}

// ---- Workspace folder

bool CreateRegionTable(const QString& folder, int workspace)
{
    // GB_MDATEI holds the name of the region's member table and is 8 characters wide, so a name
    // passed to CreateRegionMemberTable must not be longer if it is to be stored here.
    CreateWorkspaceTable(folder, QStringLiteral("GB_DATEI"), workspace,
                         {Str("GB_NR", 12, true), Str("GB_TEXT", 40, true), Str("GB_MDATEI", 8)});
    // The all-stations region, named in the language of this moment.
    TTable table;
    // The new table is opened through a TTable of its own, because the one that created it is
    // local to CreateTableIn. It needs the same folder and workspace to land in the same session.
    table.DatabaseName = folder;
    table.TableName = QStringLiteral("GB_DATEI");
    AssignFolderSession(table, workspace);
    table.Open();
    table.Append();
    // GB_NR and GB_TEXT are required columns and have to be set before Post.
    table.FieldByName("GB_NR").SetAsString(AllStationsRegionNumber);
    // The cut to 40 matches the width of GB_TEXT, so a long translation still fits.
    table.FieldByName("GB_TEXT").SetAsString(LangText(615).left(40));
    table.FieldByName("GB_MDATEI").SetAsString(QString());
    table.Post();
    table.Close();
    return true;
}

// The single column is as wide as the station number NR in MS_DATEI. There is no key, so the table
// itself does not stop a station from being entered twice.
bool CreateRegionMemberTable(const QString& folder, const QString& tableName, int workspace)
{
    return CreateWorkspaceTable(folder, tableName, workspace, {Str("GBM_MSNR", 10, true)});
}

// Holds one row per sensor of the workspace. No workspace number is given, so the session is found
// from the folder. CreateWorkspaceTables does not call this; the table has to be made separately.
bool CreateQuickCfgTable(const QString& folder)
{
    std::vector<TFieldDef> fields = {
        Str("MS_NR", 10),
        Str("SS_NR", 4),
        Str("SS_NAME", 40),
        Field("APPTYPE", TFieldType::Smallint),
        Field("VIRTTYPE", TFieldType::Smallint),
        Field("MAP1_X", TFieldType::Float),
        Field("MAP1_Y", TFieldType::Float),
        Field("MAPTYPE", TFieldType::Smallint),
        Field("LASTVALUE", TFieldType::Float),
        Field("LASTTIME", TFieldType::DateTime),
        Field("LASTMOMVALUE", TFieldType::Float),
        Field("LASTMOMTIME", TFieldType::DateTime),
        Field("RAW_A", TFieldType::Float),
        Field("RAW_B", TFieldType::Float),
        Field("REF_OP", TFieldType::Smallint),
        Field("REF_VALUE", TFieldType::Float),
        Field("SCALE_A", TFieldType::Float),
        Field("OFFSET_B", TFieldType::Float),
        Field("LEVELCOUNT", TFieldType::Smallint),
        Field("LEVELMODE", TFieldType::Smallint),
        Field("NOTIFYMODE", TFieldType::Smallint),
    };
    // Limits and their types alternate: LEVEL1, LEVELTYPE1, LEVEL2 and so on. The layout has room
    // for six, whatever LEVELCOUNT says, so a larger count has no columns behind it.
    for (int n = 1; n <= 6; ++n) {
        fields.push_back(Field(QStringLiteral("LEVEL%1").arg(n), TFieldType::Float));
        fields.push_back(Field(QStringLiteral("LEVELTYPE%1").arg(n), TFieldType::Smallint));
    }
    fields.push_back(Field("HIDE", TFieldType::Smallint));
    fields.push_back(Field("POSTDIGITS", TFieldType::Smallint));
    fields.push_back(Str("UNIT", 10));
    fields.push_back(Str("EXTRA", 20));
    return CreateWorkspaceTable(folder, QStringLiteral("QUICKCFG3"), 0, std::move(fields),
                                {PrimaryKey({"MS_NR", "SS_NR"})});
}

bool CreateRedundantSensorTable(const QString& folder, int workspace)
{
    // The key allows one row per monitored sensor. MS_SS_NR is 14 wide, enough for a 10-character
    // station number and a 4-character sensor number, but not for the "/" of the 15-character
    // sensor ids used in other tables.
    return CreateWorkspaceTable(
        folder, QStringLiteral("RED_SENS"), workspace,
        {Str("MS_SS_NR", 14), Str("RED_NR", 14), Str("RED_NR2", 14), Field("LASTCHCK", TFieldType::DateTime),
         Field("DIFF1_1", TFieldType::Float), Field("DIFF2_1", TFieldType::Float), Field("DIFF1_2", TFieldType::Float),
         Field("DIFF2_2", TFieldType::Float), Field("MON_NFS", TFieldType::Boolean),
         Field("RED_NFS", TFieldType::Boolean), Field("DATAFROM", TFieldType::Smallint),
         Field("CHCK_OFF", TFieldType::Boolean), Field("LOCK_OFF", TFieldType::Boolean),
         Field("LOCKTIME", TFieldType::DateTime), Field("DEST_IDX", TFieldType::Integer), Str("V3DST_ID", 15),
         Str("EXTRA", 50)},
        {PrimaryKey({"MS_SS_NR"})});
}

// Both ids are station number, "/" and sensor number: 10 + 1 + 4 = 15 characters. Without a key,
// one source can feed several virtual sensors and one virtual sensor can have several sources.
bool CreateSourceLinkTable(const QString& folder, int workspace)
{
    return CreateWorkspaceTable(folder, QStringLiteral("SS_TO_VS"), workspace,
                                {Str("SOURCE", 15), Str("VIRTUAL", 15), Field("OFFSET", TFieldType::Float)});
}

// Every column is required, so the header row with LAYER_NR 99, which shares this table with the
// layers, must also fill in path, type and colour. No key guards the layer numbers.
bool CreateMapLayerTable(const QString& folder, int workspace)
{
    return CreateWorkspaceTable(folder, QStringLiteral("WS_MAP"), workspace,
                                {Field("LAYER_NR", TFieldType::Smallint, true), Field("MAP_NR", TFieldType::Smallint, true),
                                 Str("LAYER_PATH", 80, true), Str("LAYER_NAME", MapNameWidth, true), Str("LAYER_TYPE", 3, true),
                                 Field("COLOR", TFieldType::Integer, true)});
}

// One row holds a whole graph with up to six curves. NAME has no unique key, so code that saves a
// graph must itself look for an existing row of that name.
bool CreateMultiGraphTable(const QString& folder, int workspace)
{
    std::vector<TFieldDef> fields = {
        Str("NAME", MultiGraphNameWidth),
        Field("COUNT", TFieldType::Smallint),
        Field("STARTDT", TFieldType::DateTime),
        Field("ENDDT", TFieldType::DateTime),
        Field("YMIN", TFieldType::Float),
        Field("YMAX", TFieldType::Float),
        Field("ACTIVE", TFieldType::Smallint),
        Field("R_AXIS", TFieldType::Smallint),
        Str("EXTRA", 50),
    };
    // Each curve adds nine columns, giving 9 + 6 * 9 = 63 in all. YMIN and YMAX without a number
    // belong to the whole graph, YMIN1 and YMAX1 to the first curve. A seventh curve would need a
    // new layout.
    for (int n = 1; n <= 6; ++n) {
        const QString s = QString::number(n);
        fields.push_back(Str("SENSOR" + s, 15));
        fields.push_back(Field("VALTYPE" + s, TFieldType::Smallint));
        fields.push_back(Field("SRCTYPE" + s, TFieldType::Smallint));
        fields.push_back(Field("GRAPHTYPE" + s, TFieldType::Smallint));
        fields.push_back(Field("COLOR" + s, TFieldType::Integer));
        fields.push_back(Field("TIMEDIF" + s, TFieldType::Float));
        fields.push_back(Field("YMIN" + s, TFieldType::Float));
        fields.push_back(Field("YMAX" + s, TFieldType::Float));
        fields.push_back(Str("EXTRA" + s, 20));
    }
    return CreateWorkspaceTable(folder, QStringLiteral("MULTICFG"), workspace, std::move(fields));
}

// The sensors and levels of a contour are kept in separate tables whose names end in an index, for
// which INDEX has three characters. The numbered parameter columns are generated in loops, so
// their order here is their order in the table.
bool CreateContourConfigTable(const QString& folder, int workspace)
{
    std::vector<TFieldDef> fields = {
        Str("NAME", 80),
        Str("INDEX", 3),
        Field("VALTYPE", TFieldType::Smallint),
        Field("SRCTYPE", TFieldType::Smallint),
        Field("DATETIME", TFieldType::DateTime),
        Field("COORDTYPE", TFieldType::Smallint),
        Field("DELTATYPE", TFieldType::Smallint),
        Field("XMIN", TFieldType::Float),
        Field("XMAX", TFieldType::Float),
        Field("YMIN", TFieldType::Float),
        Field("YMAX", TFieldType::Float),
        Field("GRIDDIMX", TFieldType::Smallint),
        Field("GRIDDIMY", TFieldType::Smallint),
        Field("GRIDMETHOD", TFieldType::Smallint),
    };
    for (int n = 1; n <= 6; ++n)
        fields.push_back(Field(QStringLiteral("P_FLOAT%1").arg(n), TFieldType::Float));
    fields.push_back(Field("P_BOOL1", TFieldType::Boolean));
    fields.push_back(Field("P_BOOL2", TFieldType::Boolean));
    for (int n = 1; n <= 4; ++n)
        fields.push_back(Field(QStringLiteral("P_INT%1").arg(n), TFieldType::Integer));
    fields.push_back(Field("LABELING", TFieldType::Boolean));
    fields.push_back(Field("MULTICOLOR", TFieldType::Boolean));
    fields.push_back(Field("VORKOMMA", TFieldType::Smallint));
    fields.push_back(Field("NACHKOMMA", TFieldType::Smallint));
    fields.push_back(Str("EXTRA", 80));
    return CreateWorkspaceTable(folder, QStringLiteral("CONTOURCFG"), workspace, std::move(fields));
}

// The index is appended exactly as given, without padding or checking: "7" and "007" name
// different tables. Pass the same text that the configuration row stores. The same holds for the
// CLL_, EXPO, SCLST and SELST tables.
bool CreateContourSensorTable(const QString& folder, const QString& index)
{
    return CreateWorkspaceTable(folder, "CSL_" + index, 0, {Str("SENSOR", 15)});
}

bool CreateContourLevelTable(const QString& folder, const QString& index)
{
    return CreateWorkspaceTable(folder, "CLL_" + index, 0,
                                {Field("LEVEL", TFieldType::Float), Field("LABEL_THIS", TFieldType::Boolean),
                                 Field("COLOR", TFieldType::Integer)});
}

// Only name, index and time of a set are kept here; what is exported where is in the EXPO table
// with that index.
bool CreateAutoExportTable(const QString& folder)
{
    return CreateWorkspaceTable(folder, QStringLiteral("AUTOEXPO"), 0,
                                {Str("NAME", 80), Str("INDEX", 3), Field("DATETIME", TFieldType::DateTime),
                                 Str("EXTRA", 50)});
}

bool CreateAutoExportSetTable(const QString& folder, const QString& index)
{
    return CreateWorkspaceTable(folder, "EXPO" + index, 0,
                                {Str("SENSOR", 15), Str("REGION", 12), Str("PATH", 200), Str("FILENAME", 50),
                                 Field("EXPOTYPE", TFieldType::Smallint), Field("VALTYPE", TFieldType::Smallint),
                                 Field("SRCTYPE", TFieldType::Smallint), Field("REPLACE", TFieldType::Boolean),
                                 Str("PARAMS", 80), Str("EXTRA", 20)});
}

// One configuration uses two further tables with the same index: SCLST for the scripts and their
// output, SELST for the sensors.
bool CreateScriptConfigTable(const QString& folder)
{
    return CreateWorkspaceTable(folder, QStringLiteral("SCR_CFG"), 0,
                                {Str("NAME", 80), Str("INDEX", 3), Field("MODUS", TFieldType::Smallint),
                                 Field("FTP_DEST", TFieldType::Smallint), Field("DATETIME", TFieldType::DateTime),
                                 Str("EXTRA", 50)});
}

bool CreateScriptListTable(const QString& folder, const QString& index)
{
    return CreateWorkspaceTable(folder, "SCLST" + index, 0,
                                {Str("SC_FILE", 150), Str("OUT_PATH", 100), Str("OUTFNAME", 50), Str("FTP_PATH", 100),
                                 Field("REPLACE", TFieldType::Boolean), Str("EXTRA", 20)});
}

bool CreateScriptSensorTable(const QString& folder, const QString& index)
{
    return CreateWorkspaceTable(folder, "SELST" + index, 0, {Str("SENSOR", 15), Str("EXTRA", 20)});
}

// The key on MSNR allows one UVF number per station, so changing a number means editing the
// station's row, not adding another.
bool CreateUvfNumberTable(const QString& folder)
{
    return CreateWorkspaceTable(folder, QStringLiteral("UVFNR"), 0, {Str("MSNR", 10), Str("UVFNR", 15), Str("EXTRA", 20)},
                                {PrimaryKey({"MSNR"})});
}

// One table per destination, and per export type where the type has its own prefix, with one
// OK_UNTIL time for each sensor. Replacing the table discards those times.
bool CreateReplicateTable(const QString& folder, int exportType, int destination, int workspace)
{
    return CreateWorkspaceTable(folder, ReplicateTableName(exportType, destination), workspace,
                                {Str("MS_SS_NR", 14), Field("OK_UNTIL", TFieldType::DateTime)},
                                {PrimaryKey({"MS_SS_NR"})});
}

std::vector<TFieldDef> StationTableFields()
{
    std::vector<TFieldDef> fields = {Str("NR", 10, true), Str("NAME", 40, true)};
    for (const char* name : {"KARTE1", "KARTE2", "KOMMU1", "ORT", "NOTIZ", "TYP1", "TYP2", "TYP3", "V3_1", "V3_2"})
        fields.push_back(Str(name, PackedCellWidth));
    return fields;
}

// NR is 10 wide here as in the station table, although sensor numbers have 4 characters in
// QUICKCFG3 and the alarm tables. Neither NR has a unique key.
std::vector<TFieldDef> SensorTableFields()
{
    return {Str("NR", 10, true),
            Str("NAME", 40, true),
            Str("KARTE1", PackedCellWidth),
            Str("KARTE2", PackedCellWidth),
            Field("DATEN_VON", TFieldType::Date),
            Field("DATEN_BIS", TFieldType::Date),
            Field("DATEN_NEU", TFieldType::Date),
            Str("SS_1", PackedCellWidth),
            Str("SS_2", PackedCellWidth),
            Str("SS_3", PackedCellWidth),
            Str("NOTIZ", PackedCellWidth),
            Field("TYP_VIRTUELL", TFieldType::Smallint),
            Field("TYP_EINSATZ", TFieldType::Smallint),
            Str("TYP1", PackedCellWidth),
            Str("TYP2", PackedCellWidth),
            Str("TYP3", PackedCellWidth),
            Str("TYP4", PackedCellWidth),
            Str("V3_1", PackedCellWidth),
            Str("V3_2", PackedCellWidth)};
}

// Returns 1 when the table was made and 0 when it was already there; neither means failure. A
// folder that cannot be created raises EDatabaseError.
int CreateStationTable(const QString& workspaceFolder, int workspace)
{
    return CreateTableIfMissing(workspaceFolder, QStringLiteral("MS_DATEI"), workspace, StationTableFields());
}

int CreateSensorTable(const QString& stationFolder, int workspace)
{
    return CreateTableIfMissing(stationFolder, QStringLiteral("SS_DATEI"), workspace, SensorTableFields());
}

// The station table comes first because it is the step that makes a missing folder; the creators
// after it do not do so themselves. Those replace their tables, so running this on a workspace in
// use keeps its stations but drops its regions, source links, map layers, graphs, contours and
// redundant sensors. False means that the station table was kept, not that something failed.
bool CreateWorkspaceTables(const QString& folder, int workspace)
{
    // A station table that exists already is kept (its stations stay); it was not created.
    const bool stationTableCreated = CreateStationTable(folder, workspace) == 1;
    CreateRegionTable(folder, workspace);
    CreateSourceLinkTable(folder, workspace);
    CreateMapLayerTable(folder, workspace);
    CreateMultiGraphTable(folder, workspace);
    CreateContourConfigTable(folder, workspace);
    CreateRedundantSensorTable(folder, workspace);
    return stationTableCreated;
}

// ---- Station folder

void DefineDayIndexTable(TTable& table)
{
    // The layout is set on a table the caller supplies, so it can be applied without creating
    // through CreateSensorDayIndexTable. Both lists are assigned whole and replace earlier
    // definitions. The key on SSV_DATE allows one row per day.
    table.FieldDefs = {
        {QStringLiteral("SSV_DATE"), TFieldType::Date, 0, false},
        {QStringLiteral("SSV_PTR"), TFieldType::Integer, 0, false},
        {QStringLiteral("SSV_UPTR"), TFieldType::Integer, 0, false},
        {QStringLiteral("SSV_PTR2"), TFieldType::Integer, 0, false},
        {QStringLiteral("SSV_INFPTR"), TFieldType::Integer, 0, false},
        {QStringLiteral("SSV_FLAGS"), TFieldType::Word, 0, false},
    };
    table.IndexDefs = {{QString(), {QStringLiteral("SSV_DATE")}, ixPrimary | ixUnique}};
}

bool CreateSensorDayIndexTable(const QString& stationFolder, const QString& sensor, int workspace)
{
    TTable table;
    table.DatabaseName = stationFolder;
    // The number is checked here and again inside DayIndexTableName, so CheckedSensorNumber has to
    // accept its own result.
    table.TableName = DayIndexTableName(CheckedSensorNumber(sensor));
    AssignFolderSession(table, workspace);
    DefineDayIndexTable(table);
    table.CreateTable(true);
    return true;
}

// START and END are dates without a time of day, so a range is kept in whole days. There is no
// key: overlapping or equal ranges, for instance from different sources, can stand side by side.
bool CreateInvalidRangeTable(const QString& stationFolder, const QString& sensor)
{
    return CreateWorkspaceTable(stationFolder, InvalidRangeTableName(sensor), 0,
                                    {Field("START", TFieldType::Date), Field("END", TFieldType::Date),
                                     Str("SOURCE", 15)});
}

namespace {

// Shared by the SETATV and STAB tables, so a change here affects both. Each row gives a day and
// the integer that belongs to it. Both creators make VDATE the unique key, so a second entry for
// the same day is refused.
std::vector<TFieldDef> ValidityFields()
{
    return {Field("VDATE", TFieldType::Date), Field("INDEX", TFieldType::Integer)};
}

}  // namespace

bool CreateEtaValidityTable(const QString& stationFolder, int n)
{
    return CreateWorkspaceTable(stationFolder, EtaValidityTableName(n), 0, ValidityFields(),
                                    {PrimaryKey({"VDATE"})});
}

bool CreateTableValidityTable(const QString& stationFolder, const QString& sensor)
{
    return CreateWorkspaceTable(stationFolder, TableValidityTableName(sensor), 0, ValidityFields(),
                                    {PrimaryKey({"VDATE"})});
}

// The caller supplies the complete table name; nothing is added or checked here. DATETIME is the
// unique key, so there can be one entry per moment, which has room for a value or block of data
// and its new counterpart.
bool CreateInfoDataTable(const QString& stationFolder, const QString& tableName)
{
    return CreateWorkspaceTable(
        stationFolder, tableName, 0,
        {Field("DATETIME", TFieldType::DateTime), Field("INFOTYPE", TFieldType::Smallint),
         Field("SUBTYPE", TFieldType::Smallint), Field("VALUE", TFieldType::Float), Field("VALUE2", TFieldType::Float),
         Field("NEWVALUE", TFieldType::Float), Field("DATA", TFieldType::Blob), Field("NEWDATA", TFieldType::Blob),
         Str("NOTE", 80), Str("EXTRA", 20)},
        {PrimaryKey({"DATETIME"})});
}

// ---- Any folder

bool CreateValueTable(const QString& name, const QString& folder)
{
    // Rows are unique by sensor and time together, so different sensors can have values at the
    // same moment. The default session is used even if the folder belongs to a workspace.
    return CreateTableIn(folder, name, DefaultSessionKind, 0,
                         {Str("SENSOR", 4), Field("TIMESTAMP", TFieldType::DateTime), Field("VALUE", TFieldType::Float),
                          Field("FLAG", TFieldType::Integer)},
                         {PrimaryKey({"SENSOR", "TIMESTAMP"})});
}

bool CreateOdExportTable(int /*workspace*/, const QString& folder, const QString& fileName)
{
    // Other programs read this file, so it is a real dBase III table. The time is kept as the
    // text "HH:NN:SS" (dBase III has no time type, and "24:00:00" is not a time of day).
    const QString name = OdExportTableName(fileName);
    // Looks for the file regardless of case, so an existing WEEK.DBF is written again under its
    // own name instead of getting a week.dbf beside it on a case-sensitive file system.
    const QString existing = FindFileCaseInsensitive(folder, name + QStringLiteral(".dbf"));
    const QString path = existing.isEmpty() ? QDir(folder).filePath(name + QStringLiteral(".dbf")) : existing;
    // OD_WERT has 20 characters with 6 decimals, which leaves 20 - 6 - 1 = 13 before the point, a
    // minus sign included. OD_TIME is exactly as wide as the "HH:NN:SS" text.
    TDbfFile::Create(path, {{"OD_MSNR", TDbfFieldType::Character, 10, 0},
                            {"OD_GBNR", TDbfFieldType::Character, 4, 0},
                            {"OD_DATE", TDbfFieldType::Date, 8, 0},
                            {"OD_TIME", TDbfFieldType::Character, 8, 0},
                            {"OD_WERT", TDbfFieldType::Numeric, 20, 6},
                            {"OD_FLAG", TDbfFieldType::Character, 1, 0}});
    return true;
}
