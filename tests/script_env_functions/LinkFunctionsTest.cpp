// The serial link of a script against a simulated device on a pseudo-terminal.

#include "tests/script_env_functions/FunctionScripts.h"
#include "tests/support/PtyPair.h"

#include <QDir>
#include <QFileInfo>

namespace {

// How many open files of the process are the device.
int OpenFilesOf(const QString& device)
{
    int count = 0;
    for (const QFileInfo& entry : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        count += entry.symLinkTarget() == device ? 1 : 0;
    return count;
}

} // namespace

TEST_F(FunctionScriptTest, SerialLinkWritesToTheDevice)
{
    TPtyPair device;
    ASSERT_TRUE(device.Valid());
    SetComPortDevice(7, device.SlavePath);
    EXPECT_EQ(Run("Print(WriteComPort('lost'))"), "0");
    // A second open replaces the first link.
    EXPECT_EQ(
        Run("Print(OpenComPort('ASYNC/COM:7,SPEED=9600')); Print(OpenComPort('ASYNC/COM:7,SPEED=9600'));"
            "Print(WriteComPort('Stand ' + Chr(228)))"),
        "TrueTrue7");
    EXPECT_EQ(device.Read(10000, "\xE4"), QByteArray("Stand \xE4"));
    EXPECT_EQ(Run("CloseComPort; Print(WriteComPort('x')); Print(OpenComPort('NOSUCHLAYER:1'))"), "0False");
    // A link left open is closed with its context.
    EXPECT_EQ(Run("Print(OpenComPort('ASYNC/COM:7'))"), "True");
    const int opened = OpenFilesOf(device.SlavePath);
    context.reset();
    EXPECT_EQ(OpenFilesOf(device.SlavePath), opened - 1);
    SetComPortDevice(7, {});
}
