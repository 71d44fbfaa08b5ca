// The end of a program whose central-database worker is given up at the closing's bound, in a
// process of its own, so that the process's real end (its libraries' cleanup included) is what
// is tried:
//   vantor_exit_drill FOLDER BOUND_MS
// FOLDER holds ORACLE.TXT. Ten values are handed over, then "handed" is printed; once a line comes
// on the input the mirror closes within BOUND_MS and the process ends as the program's does.

#include "core/base/ProgramClosing.h"
#include "core/base/ProgramFolder.h"
#include "export/oracle/OracleExportService.h"
#include "platform/CNumbers.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    KeepCNumbers();
    if (argc != 3)
        return 2;
    SetProgramDir(QString::fromLocal8Bit(argv[1]));
    RegisterOracleExportService(true);
    // Writers hand values over from their own threads, as the imports do.
    std::thread writer([] {
        TOracleExportService* mirror = OracleExportService();
        for (int i = 0; i < 10; ++i)
            mirror->WriteValue(1, QStringLiteral("0000000012"), QStringLiteral("0001"), 1, 0, i, 46000 + i / 96.0);
    });
    writer.join();
    std::cout << "handed" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    if (!CloseOracleExportService(std::chrono::milliseconds(std::stoi(argv[2]))))
        LeaveWithWorkRunning(0);
    return 0;
}
