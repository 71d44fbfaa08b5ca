#pragma once

// The raw-data pool of a workspace: logger raw files "ED" + number in the raw-data folder and
// their index ED_DATEI.DBF, a real dBase III table that other programs read. StoreRawDataFile is
// the one writer of new files and rows; the communication layer, the export and the raw-data
// import store through it.

#include <QByteArray>
#include <QString>
#include <memory>
#include <stdexcept>

class TDbfFile;

// A raw file that cannot be stored or registered: the folder or file cannot be written, the copy
// source cannot be read, or every number is in use.
class ERawFileError : public std::runtime_error {
public:
    explicit ERawFileError(const QString& message);
    QString Message() const { return QString::fromStdString(what()); }
};

constexpr int MaxRawFileNumber = 99999;
constexpr double NoRawFileDate = -9999999;
inline const QString RawIndexFileName = QStringLiteral("ED_DATEI.DBF");
inline const QString RawDataFolderName = QStringLiteral("RAWDATA");
inline const QString EventLogSensor = QStringLiteral("INFO");

// "ED" + the number in 3 digits below 1000, in 5 digits from 1000 on.
QString RawFileName(int number);
// The number a raw-file name carries in its characters 3-7; -1 when it carries none.
int RawFileNumber(const QString& name);

// The workspace's default raw-data folder, ending in "/".
QString DefaultRawFolder(const QString& workspaceFolder);

// Opens the folder's index, creating the folder and the table when missing. Raises ERawFileError
// when the folder cannot be created, EDbfError when the table cannot be made or read.
std::unique_ptr<TDbfFile> OpenRawIndex(const QString& folder);

// The number of the next raw file: one above the last row's when that is below 1000 and no row
// carries it, else the lowest number no row carries; -1 when all numbers 0..99999 are in use.
int NextRawFileNumber(const TDbfFile& index);

// How a stored raw file is marked for the conversion.
enum class TRawFileMark {
    None,   // converted by hand from the pool
    Manual, // "M": read by hand while immediate conversion is on
    Job,    // "A": read by a polling job (takes precedence over Manual)
};

struct TRawFileToStore {
    QString Station;              // ED_MSNR, at most 10 characters
    QString Sensor;               // ED_GBNR, 4 characters or "INFO"
    double From = NoRawFileDate;  // first and last day of the data, NoRawFileDate when unknown
    double To = NoRawFileDate;
    QByteArray Content;           // the item text; with CopyFrom empty
    QString CopyFrom;             // a file whose bytes become the raw file
    TRawFileMark Mark = TRawFileMark::None;
};

// Stores the raw file in folder (created when missing) under the next free name and registers it
// in the folder's index, all under RawDataFileLock. The file is complete and flushed on disk
// before its row is appended, so a row never names a missing or partial file. Returns the file
// name. Raises ERawFileError or EDbfError; nothing is registered then.
QString StoreRawDataFile(const QString& folder, const TRawFileToStore& file);
