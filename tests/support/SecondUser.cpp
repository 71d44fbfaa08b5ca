// A second user of a table file in a process of its own: a file lock holds against other
// processes only, so only another process shows whether a table is really held.
//   vantor_second_user write FILE          writes into the file through SQLite
//   vantor_second_user editor FOLDER NAME  opens the edit buffer TDB<NAME> of FOLDER
// Exit code: 0 done, 3 refused because another user holds the file, 4 any other failure (printed).

#include "core/base/LangTexts.h"
#include "core/series/TmpSensorData.h"
#include "platform/CNumbers.h"
#include "platform/table/Table.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int Done = 0, Refused = 3, Failed = 4;

int Write(const QString& file)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 250);
        const QByteArray sql =
            "CREATE TABLE second_user_" + QByteArray::number(QCoreApplication::applicationPid()) + "(x)";
        rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    return rc == SQLITE_OK ? Done : rc == SQLITE_BUSY ? Refused : Failed;
}

int Edit(const QString& folder, const QString& name)
{
    try {
        TTmpSensorData buffer(folder, name, 0, {});
        return Done;
    } catch (const EDatabaseError& error) {
        if (error.Kind() == EDatabaseError::TKind::Locked && error.Message().startsWith(LangText(163)))
            return Refused;
        std::fprintf(stderr, "%s\n", error.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    return Failed;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    KeepCNumbers();
    const QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("write"))
        return Write(arguments[2]);
    if (arguments.size() == 4 && arguments[1] == QLatin1String("editor"))
        return Edit(arguments[2], arguments[3]);
    std::fprintf(stderr, "usage: vantor_second_user write FILE | editor FOLDER NAME\n");
    return Failed;
}
