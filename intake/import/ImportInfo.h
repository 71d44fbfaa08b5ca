#pragma once

// An import definition: how a text file of values is laid out (separator, columns, date order,
// what to do without date or time) and how its values meet the stored ones. Definitions come
// from the program options of the text import, from a workspace's section of AutoImport.txt,
// from a named block of ImportMappings.txt, or from code for a special format.

#include <QMap>
#include <QString>
#include <QStringList>

class TIniText;

// Name of the definitions file and of the automatic-import file in the program data folder.
inline const QString ImportMappingsFileName = QStringLiteral("ImportMappings.txt");
inline const QString AutoImportFileName = QStringLiteral("AutoImport.txt");

class TImportInfo {
public:
    int Number = 0; // workspace whose AutoImport.txt section this came from
    QString Name;
    bool SondeFlags = false;
    QString Separator;
    bool FixedSeparator = false;
    int HeaderLines = 0;
    int DateOrder = 0; // 0 system, 1 Y-M-D, 2 D-M-Y, 3 M-D-Y
    int DateColumn = 0;
    int TimeColumn = 0;
    int ValueColumn = 0;
    int FlagColumn = 0;
    bool WithTime = true;
    bool WithDate = true;
    double UseDate = 0;
    double UseTime = 0.5;
    double UseInterval = 0;
    bool SeparateFlags = false;
    bool Overwrite = false;
    bool RawTest = false;
    int TwoDigitYearMode = 0;
    bool MoveToDone = false;
    int MaxColumns = 0;
    QMap<int, QString> Mapping; // column (1-based) -> sensor number
    int NotifyAlarmId = 0;
    // Lets a watched folder's .XML files that are not Telmara values change the station
    // configuration; off unless the folder's section says so, since anything dropped into the
    // folder would otherwise rewrite stations.
    bool AllowStationXml = false;

    // Copies every field except Mapping.
    void Assign(TImportInfo& target) const;
    bool IsValuesOnly() const { return !WithDate && !WithTime; }

    // The program options of the text import.
    void LoadFromOptions();
    // Section "<workspace>" of AutoImport.txt in the program data folder, or of ini when given.
    // Nothing changes when the section is missing.
    void LoadAutoImportSection(int workspace, const TIniText* ini = nullptr);

    // The named block of ImportMappings.txt; false when the file does not exist. A block whose
    // required values are missing or unreadable raises EConvertError (the fields read before it
    // keep their new values).
    bool LoadFromMappings(const QString& name);
    // Rewrites ImportMappings.txt with this definition's block last; "" or the error text.
    QString SaveToMappings() const;

    // Block operations on the file's lines.
    static QString ExtractMappingBlock(const QStringList& lines, const QString& name);
    // The names of the file's blocks, in file order.
    static QStringList MappingNames(const QStringList& lines);
    static void DeleteMappingBlock(QStringList& lines, const QString& name);
    void WriteMappingBlock(QStringList& lines, bool clearFirst) const;
    // Reads the values of a block text (the lines joined).
    void ReadMappingBlock(const QString& block);
};

QString ImportMappingsPath();
QString AutoImportPath();
