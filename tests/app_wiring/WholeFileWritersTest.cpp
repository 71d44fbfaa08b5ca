// Every writer of a whole file, on a disk that fills at the first and at the last byte of what it
// writes: it says so, the old file stays byte for byte, no partial file is left beside it, and
// what depends on the file does not go on. A writer added later gets its row here.

#include "automation/web/WebUsers.h"
#include "comm/kvr7000/KvrCollection.h"
#include "comm/kvr7000/KvrParameterSet.h"
#include "comm/protocolfiles/ProtocolFiles.h"
#include "core/base/FileWrites.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/db/DatabaseUtils.h"
#include "core/map/BlzPicture.h"
#include "core/picture/GifWriter.h"
#include "evaluation/contour/ContourExports.h"
#include "evaluation/contour/ContourLevels.h"
#include "evaluation/reports/YearbookPageLayout.h"
#include "graph/draw/SensorGraphRenderer.h"
#include "intake/raw/RawFileIndex.h"
#include "platform/dbase/DbfFile.h"
#include "platform/files/FileReplace.h"
#include "script/engine/classes/StringListHost.h"
#include "script/env/PersistentVars.h"
#include "script/env/ScriptEditorLogic.h"
#include "script/env/ScriptVariableTable.h"
#include "shell/admin/AccessRights.h"
#include "shell/admin/ImageMap.h"
#include "shell/admin/LiveMapTemplate.h"
#include "shell/options/OptionRules.h"
#include "shell/search/SearchList.h"
#include "sonde/download/LogFileText.h"
#include "tests/support/FullDisk.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A writer's run in folder: variant 0 writes the old content, variant 1 a new one. "" on success,
// otherwise whatever the writer reports (its message, its exception's text, "false").
using TWrite = std::function<QString(const QString& folder, int variant)>;

// Both calls of Write on a folder belong together: variant 0 sets up the state that variant 1 must
// replace, so variant 1 may rely on files left by variant 0. The last two members have defaults,
// so a row with nothing depending on its file can stop after Write.
struct TWriterRow {
    const char* Name;
    QString File; // the file replaced, relative to the folder
    TWrite Write;
    // What depends on the file still finds the old state (the caller's next step not taken).
    std::function<bool(const QString& folder)> OldStateHolds = nullptr;
    // Takes the value of File unless a row names another. The raw data row does: File is the index
    // that must survive, Written the data file whose size sets the limit.
    QString Written = File; // the file whose last byte fails, where that is another one
};

// Turns a bare success flag into the convention of TWrite, where an empty string means success.
QString Failed(bool ok)
{
    return ok ? QString() : QStringLiteral("false");
}

// Adapts writers that throw. Exceptions not derived from std::exception pass through to the
// caller.
QString Raised(const std::function<void()>& write)
{
    try {
        write();
        return {};
    } catch (const std::exception& error) {
        // An exception with an empty text would read as success, so it is given the word "raised"
        // instead.
        return QString::fromUtf8(error.what()).isEmpty() ? QStringLiteral("raised") : QString::fromUtf8(error.what());
    }
}

// Variant 0 is 40×30 in red, variant 1 is 80×60 in blue, so old and new pictures differ in both
// size and colour.
QImage Picture(int variant)
{
    QImage image(40 + 40 * variant, 30 + 30 * variant, QImage::Format_RGB32);
    image.fill(variant == 0 ? Qt::red : Qt::blue);
    return image;
}

QStringList Lines(int variant)
{
    QStringList lines{QStringLiteral("first line")};
    for (int i = 0; i < 40 * variant; ++i)
        lines << QStringLiteral("line %1 of the new content").arg(i);
    return lines;
}

// The line break stands between lines, not after the last. Variant 0 gives 10 bytes. Variant 1
// gives 1120: 10 for the first line, ten lines of 25, thirty lines of 26 and 40 breaks of 2.
QByteArray Bytes(int variant)
{
    return Lines(variant).join(QStringLiteral("\r\n")).toUtf8();
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    // A file that is gone or can't be opened yields a marker rather than empty bytes, so a deleted
    // file is not mistaken for one that exists but is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList Entries(const QString& folder)
{
    QStringList names;
    // Hidden entries and subfolders are included so that a leftover temporary file shows up even
    // with a dot name or one level down.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order; sorting makes two listings of the same folder compare equal.
    names.sort();
    return names;
}

const std::vector<TDbfField> DbfFields = {{QStringLiteral("NAME"), TDbfFieldType::Character, 20, 0}};

// Both variants share station and sensor and differ only in content, so the second one stored is a
// further file for the same sensor.
TRawFileToStore RawFile(int variant)
{
    TRawFileToStore file;
    file.Station = QStringLiteral("0000004711");
    file.Sensor = QStringLiteral("0001");
    file.Content = Bytes(variant);
    return file;
}

std::vector<TWriterRow> Writers()
{
    return {
        {"the platform's replacement", "file.txt",
         [](const QString& f, int v) { return ReplaceFileContents(f + "/file.txt", Bytes(v)); }},
        {"a text file of the system", "file.txt",
         [](const QString& f, int v) { return WriteTextFile(Bytes(v), f + "/file.txt", false); }},
        {"a dBase table made", "table.dbf",
         [](const QString& f, int v) {
             return Raised([&] {
                 // The new table repeats the one field 30 times, which makes its header longer
                 // than that of the old table.
                 TDbfFile::Create(f + "/table.dbf", v == 0 ? DbfFields
                                                           : std::vector<TDbfField>(30, DbfFields[0]));
             });
         }},
        {"a dBase table packed", "table.dbf",
         [](const QString& f, int v) {
             return Raised([&] {
                 const QString path = f + "/table.dbf";
                 // The old state is a table of three records with one marked as deleted. It still
                 // counts three records until it is packed, which is what the row's last check
                 // relies on.
                 if (v == 0) {
                     TDbfFile::Create(path, DbfFields);
                     TDbfFile table(path);
                     for (const char* name : {"kept", "deleted", "kept too"})
                         table.Append({QString::fromLatin1(name)});
                     table.Delete(1);
                     return;
                 }
                 TDbfFile(path).Pack();
                 // The table is opened anew so that the count comes from the file and not from the
                 // object that packed it. Two of the three records must remain.
                 if (TDbfFile(path).RecordCount() != 2)
                     throw std::runtime_error("not packed");
             });
         },
         [](const QString& f) { return TDbfFile(f + "/table.dbf").RecordCount() == 3; }},
        {"a raw file stored in the pool", RawIndexFileName,
         [](const QString& f, int v) { return Raised([&] { StoreRawDataFile(f, RawFile(v)); }); },
         [](const QString& f) {
             // The index still lists only the first file and the second file's data is absent:
             // neither half of the storing may survive without the other.
             return TDbfFile(f + '/' + RawIndexFileName).RecordCount() == 1 && !QFile::exists(f + "/ED001");
         },
         "ED001"},
        {"a GIF picture", "picture.gif",
         [](const QString& f, int v) { return Raised([&] { SaveGraphicAsGif(Picture(v), f + "/picture.gif"); }); }},
        {"an animated GIF", "animation.gif",
         [](const QString& f, int v) {
             return Raised([&] { SaveAnimatedGif({Picture(v), Picture(0)}, 10, f + "/animation.gif"); });
         }},
        {"a BLZ picture", "picture.blz",
         [](const QString& f, int v) {
             TUniBitmap bitmap;
             bitmap.Picture = Picture(v);
             return Raised([&] { bitmap.SaveToBLZFile(f + "/picture.blz"); });
         }},
        {"a BLZ bitmap", "bitmap.blz",
         [](const QString& f, int v) {
             TUniBitmap bitmap;
             bitmap.Picture = Picture(v);
             return Raised([&] { bitmap.SaveToBLZBitmapFile(f + "/bitmap.blz"); });
         }},
        {"a picture of a window (BMP, PNG)", "picture.png",
         [](const QString& f, int v) { return SaveImageFileSaying(Picture(v), f + "/picture.png", "PNG"); }},
        {"a graph picture", "graph.png",
         [](const QString& f, int v) {
             return Raised([&] { SaveGraphPicture(Picture(v), f + "/graph.png"); });
         }},
        {"an image map", "map.bmp",
         [](const QString& f, int v) {
             return WriteImageMapFiles(f + "/map.bmp", Picture(v), QStringLiteral("Workspace"), 1, {});
         }},
        {"a KVR7000 text file", "kvr.txt",
         [](const QString& f, int v) { return Raised([&] { ReplaceKvrTextFile(f + "/kvr.txt", Lines(v)); }); }},
        {"a KVR7000 parameter set", "set.par",
         [](const QString& f, int v) {
             TKVR7000P set(f);
             return Raised([&] {
                 // The old set is 64 bytes of 'A', the new one 576 bytes of 'B'.
                 set.LoadFromBytes(QByteArray(64 + 512 * v, char('A' + v)));
                 set.SaveRaw(f + "/set.par");
             });
         }},
        {"a protocol file cut to its last part", "protocol.txt",
         [](const QString& f, int v) {
             const QString path = f + "/protocol.txt";
             // The old file is 10 bytes over the limit, so the append of variant 1 has to cut it,
             // and that rewrites the whole file.
             if (v == 0)
                 return ReplaceFileContents(path, QByteArray(ProtocolFileLimit + 10, 'p'));
             QString logged;
             // The append returns no result; its failure is seen only as a line in the program
             // log. The sink is captured for this one call and the previous one put back before
             // logged, which it refers to, goes out of scope.
             const TProgramLogSink previous = SetProgramLogSink([&logged](const QString& line) { logged += line; });
             AppendProtocolFile(path, 0, QStringLiteral("the line after\r\n"));
             SetProgramLogSink(previous);
             return logged;
         }},
        {"a contour legend", "legend.png",
         [](const QString& f, int v) {
             TContourLevels levels;
             // One level for the old legend, six for the new.
             for (int i = 0; i <= v * 5; ++i)
                 levels.Add(i, QStringLiteral("0.0"));
             return Failed(WriteKmlLegend(f + "/legend.png", levels));
         }},
        {"a contour point file", "points.dat",
         [](const QString& f, int v) {
             TPointFileWriter writer(f + "/points.dat");
             for (int i = 0; i <= v * 50; ++i)
                 writer.Add({float(i), float(i), 1.5f});
             // Add gives no result here, so a failed write has to show in what Close returns.
             return Failed(writer.Close());
         }},
        {"the yearbook's page texts", "texts.txt",
         [](const QString& f, int v) {
             TPageTexts texts;
             for (QString& text : texts)
                 text = Lines(v).join(' ');
             return SavePageTextsFile(f + "/texts.txt", texts);
         }},
        {"the access rights", AclFileName,
         [](const QString& f, int v) {
             // The old file has no entry for USER1 and the new one does. The check below reads the
             // rights of USER1 and expects those that hold under the old file.
             return WriteAclFile(f, v == 0 ? QStringList{"IPC7 ERIKR"}
                                           : QStringList{"IPC7 ERIKR", "UUSER1 E    ", "UUSER2 E    "});
         },
         [](const QString& f) { return GetAccessRights(f, "PC7", "USER1") == AllRights; }},
        {"the web server's users", "WebUsers.txt",
         [](const QString& f, int v) {
             QList<TWebUser> users;
             for (int i = 0; i <= v * 3; ++i) {
                 TWebUser user;
                 user.Number = i + 1;
                 user.Name = QStringLiteral("user%1").arg(i);
                 users << user;
             }
             QString error;
             // The added space keeps the report non-empty when the writer returns false without a
             // message, which would otherwise count as success.
             return WriteWebUsersFile(f + "/WebUsers.txt", users, error) ? QString() : error + ' ';
         },
         [](const QString& f) {
             bool plain = false;
             return ReadWebUsersFile(f + "/WebUsers.txt", plain).size() == 1;
         }},
        {"the alarm level colours", "limitcolors.txt",
         [](const QString& f, int v) {
             // SaveLimitColors takes no folder, so the program folder is pointed at the test's
             // folder. The test restores it after the last row.
             SetProgramDir(f);
             // The first colour is 1 for the old state and 2 for the new; the check below looks
             // for 1 in the colours held in memory.
             return Failed(SaveLimitColors({1 + v, 2, 3, 4, 5, 6 + v * 1000}));
         },
         [](const QString&) { return AlarmLevelColors[1] == 1; }},
        {"a search list", "list.txt",
         [](const QString& f, int v) {
             return Failed(SaveSearchList(f + "/list.txt", TResultMode::Station, Lines(v)));
         }},
        {"the live map's templates", "live_map.txt",
         [](const QString& f, int v) {
             QString error;
             WriteLiveMapTemplate(f, "0000004711", "0001", Lines(v).join(' '), error);
             return error;
         }},
        {"a sonde's log text", "log.txt",
         [](const QString& f, int v) { return Failed(SaveLogText(f + "/log.txt", Lines(v))); }},
        {"a script string list", "list.txt",
         [](const QString& f, int v) {
             TScriptStringList list;
             list.SetText(Lines(v).join('\n'));
             return Raised([&] { list.SaveToFile(f + "/list.txt"); });
         }},
        {"a script's persistent variables", "vars.txt",
         [](const QString& f, int v) {
             TScriptVariableTable variables;
             for (int i = 0; i <= v * 20; ++i)
                 variables.Set(QStringLiteral("Name%1").arg(i), TVariant(QStringLiteral("value")));
             return SavePersistentVars(variables, f + "/vars.txt");
         }},
        {"a script file", "script.pas",
         [](const QString& f, int v) {
             QString error;
             return SaveScriptFile(f + "/script.pas", Lines(v).join('\n'), error) ? QString() : error + ' ';
         }},
    };
}

class WholeFileWriters : public testing::TestWithParam<long> {};

// The old state of row in a fresh folder; false when the writer fails on a disk with room.
bool WriteOld(const TWriterRow& row, const QString& folder)
{
    // This colour is global and outlives the temporary folders. A value left by an earlier run is
    // put back to 1 before each old state is written.
    AlarmLevelColors[1] = 1;
    return row.Write(folder, 0).isEmpty();
}

} // namespace

// A size limit of 0 fails the first byte; -1 stands for the last byte of what each writer writes.
TEST_P(WholeFileWriters, AFullDiskKeepsTheOldFileAndSaysSo)
{
    const QString savedProgramDir = ProgramDir();
    for (const TWriterRow& row : Writers()) {
        SCOPED_TRACE(row.Name);
        long limit = GetParam();
        // The size of the new file is measured by a trial run in a folder of its own. The trial
        // also shows that the writer reports nothing when there is room, so a writer that
        // complains every time can't pass.
        if (limit < 0) {
            QTemporaryDir scratch;
            ASSERT_TRUE(WriteOld(row, scratch.path()));
            ASSERT_EQ(row.Write(scratch.path(), 1), "") << "on a disk with room";
            // One byte less than the full size: a file of 1120 bytes gets a limit of 1119, and all
            // but its last byte fits.
            limit = long(QFileInfo(scratch.filePath(row.Written)).size()) - 1;
            // A missing file or one of a single byte would give no limit distinct from the
            // first-byte case.
            ASSERT_GT(limit, 0);
        }
        QTemporaryDir folder;
        ASSERT_TRUE(WriteOld(row, folder.path()));
        const QByteArray old = Contents(folder.filePath(row.File));
        const QStringList entries = Entries(folder.path());
        // The checks are gathered inside the limited run, and only their result comes back as a
        // number for the expectation below.
        const int failed = WithFileSizeLimit(limit, [&] {
            TChildChecks checks;
            // This check performs the write; the ones after it inspect what it left, so it has to
            // stay first.
            checks.Check(!row.Write(folder.path(), 1).isEmpty(), QStringLiteral("%1: the failure is reported").arg(row.Name));
            checks.Check(Contents(folder.filePath(row.File)) == old, QStringLiteral("%1: the old file is whole").arg(row.Name));
            checks.Check(Entries(folder.path()) == entries,
                         QStringLiteral("%1: nothing left beside it: %2").arg(row.Name, Entries(folder.path()).join(' ')));
            // Rows without a dependent state leave this function empty, and calling an empty
            // std::function would throw.
            if (row.OldStateHolds)
                checks.Check(row.OldStateHolds(folder.path()), QStringLiteral("%1: nothing went on").arg(row.Name));
            return checks.Failed();
        });
        EXPECT_EQ(failed, 0);
    }
    SetProgramDir(savedProgramDir);
}

INSTANTIATE_TEST_SUITE_P(FirstAndLastByte, WholeFileWriters, testing::Values(0L, -1L));
