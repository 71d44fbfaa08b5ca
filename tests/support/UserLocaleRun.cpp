#include "tests/support/UserLocaleRun.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The folder of built locales (LOCPATH), or empty when localedef cannot build this one.
QString BuiltLocaleFolder(const QString& locale)
{
    static QMutex mutex;
    static QTemporaryDir folder;
    const QMutexLocker lock(&mutex);
    const QString target = folder.filePath(locale + QStringLiteral(".utf8"));
    if (!QFileInfo::exists(target + QStringLiteral("/LC_NUMERIC"))) {
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"), {QStringLiteral("-i"), locale, QStringLiteral("-f"),
                                                      QStringLiteral("UTF-8"), target});
        localedef.waitForFinished(120000);
    }
    return QFileInfo::exists(target + QStringLiteral("/LC_NUMERIC")) ? folder.path() : QString();
}

struct TUserLocaleRun {
    bool Started = false; // the locale was built and the suite ran to its end
    int ExitCode = -1;
    int Passed = 0; // tests the run reported as passed
    QString Output;
};

// locale: a glibc locale source such as "de_DE", run with UTF-8.
TUserLocaleRun RunUnderUserLocale(const QString& locale, const QString& filter)
{
    TUserLocaleRun run;
    const QString folder = BuiltLocaleFolder(locale);
    if (folder.isEmpty()) {
        run.Output = QStringLiteral("localedef could not build ") + locale;
        return run;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString name = locale + QStringLiteral(".UTF-8");
    environment.insert(QStringLiteral("LOCPATH"), folder);
    environment.insert(QStringLiteral("LANG"), name);
    environment.insert(QStringLiteral("LC_ALL"), name);
    // The inner run is a run of its own: no shard of the outer one, no report file over its report.
    for (const char* outer :
         {"GTEST_OUTPUT", "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE"})
        environment.remove(QLatin1String(outer));
    QProcess suite;
    suite.setProcessEnvironment(environment);
    suite.setProcessChannelMode(QProcess::MergedChannels);
    suite.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    if (!suite.waitForFinished(300000)) {
        suite.kill();
        suite.waitForFinished();
        run.Output =
            QStringLiteral("the run did not end in time\n") + QString::fromLocal8Bit(suite.readAll());
        return run;
    }
    run.Output = QString::fromLocal8Bit(suite.readAll());
    run.Started = suite.exitStatus() == QProcess::NormalExit;
    run.ExitCode = suite.exitCode();
    const QRegularExpressionMatch passed =
        QRegularExpression(QStringLiteral("\\[  PASSED  \\] (\\d+) test")).match(run.Output);
    run.Passed = passed.hasMatch() ? passed.captured(1).toInt() : 0;
    return run;
}

} // namespace

void ExpectPassingUnderDecimalCommaLocales(const QString& filter)
{
    for (const char* locale : {"de_DE", "fr_FR"}) {
        const TUserLocaleRun run = RunUnderUserLocale(QLatin1String(locale), filter);
        EXPECT_TRUE(run.Started && run.ExitCode == 0 && run.Passed > 0) << locale << ":\n"
                                                                        << run.Output.toStdString();
    }
}
