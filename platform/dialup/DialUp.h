#pragma once

// Dial-up networking through the connection tool the installation configures (NetworkManager's
// nmcli by default). Commands are argument lists run without a shell; "%ENTRY%" and "%USER%"
// are replaced in each argument. The password never reaches a command line: it is written to
// the connect command's standard input through the password line ("%PASSWORD%" replaced). No
// command is waited for: each one's outcome is heard when its process ends. The hang-up command
// runs detached under the system's timeout tool (coreutils), which ends it after the short-command
// limit even when this program has ended first.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QProcess;

struct TDialUpCommands {
    QString Connect = QStringLiteral("nmcli --wait 90 connection up id %ENTRY% passwd-file /dev/stdin");
    QString PasswordLine = QStringLiteral("gsm.password:%PASSWORD%");
    QString HangUp = QStringLiteral("nmcli connection down id %ENTRY%");
    QString ListActive = QStringLiteral("nmcli -t -f NAME connection show --active");
    QString ListAll = QStringLiteral("nmcli -t -f NAME connection show");
    // A hang-up or list command running longer is ended (a list then counts as empty).
    int ShortCommandMilliseconds = 10000;
    // A connect command running longer is ended and the dial counts as failed, so a stuck tool
    // never keeps the session connecting (nmcli's own wait above ends sooner).
    int DialMilliseconds = 120000;
    // A failed connect whose output holds one of these texts found the modem's port held by
    // another program (nmcli: the device is not available, or the port is busy): it is reported as
    // ErrorPortAlreadyOpen, so the caller tries again later.
    QStringList PortBusyAnswers = {QStringLiteral("device is not available"),
                                   QStringLiteral("resource busy")};
};

// The connection states the main window hears of; other states only carry a status text.
constexpr int DialStateConnected = 8192;
constexpr int DialStateDisconnected = 8193;

// What the dial-up session needs of a dial-up service; tests give a fake.
class IDialUpLink {
public:
    virtual ~IDialUpLink() = default;
    using TStateHandler = std::function<void(int state, int error)>;
    // Starts dialling; the outcome arrives later through the handler in the caller's thread.
    // Returns 0 when dialling started, else an error code for ErrorText.
    virtual int Dial(const QString& entry, const QString& user, const QString& password,
                     TStateHandler handler) = 0;
    // Starts hanging up; it goes on when the service is freed meanwhile, for a bounded time.
    virtual void HangUp(const QString& entry) = 0;
    // Asks whether a connection of the entry (compared without regard to case) is up; the answer
    // arrives later in the caller's thread, never after the service is freed.
    virtual void AskConnectionActive(const QString& entry, std::function<void(bool active)> answer) = 0;
    virtual QString ErrorText(int error) const = 0;
};

class TDialUp : public QObject, public IDialUpLink {
    Q_OBJECT
public:
    explicit TDialUp(TDialUpCommands commands = {}, QObject* parent = nullptr);
    ~TDialUp() override;

    int Dial(const QString& entry, const QString& user, const QString& password,
             TStateHandler handler) override;
    void HangUp(const QString& entry) override;
    void AskConnectionActive(const QString& entry, std::function<void(bool active)> answer) override;
    QString ErrorText(int error) const override;

    // The names the list commands print (one per line), heard later; empty when the tool is
    // missing, fails or takes too long.
    using TNamesHandler = std::function<void(const QStringList& names)>;
    void ListActiveConnections(TNamesHandler handler);
    void ListAllConnections(TNamesHandler handler);

    // Error codes of our own; the tool's exit codes are passed on as they are, but for a port held
    // by another program.
    static constexpr int ErrorCannotStart = 1000;
    static constexpr int ErrorBusy = 1001;
    static constexpr int ErrorTimedOut = 1002;
    // The dial-up service's own code for a modem port another program holds.
    static constexpr int ErrorPortAlreadyOpen = 602;

private:
    void ListNames(const QString& command, TNamesHandler handler);
    bool PortWasBusy(const QString& output) const;

    TDialUpCommands commands;
    std::unique_ptr<QProcess> dialling;
    QString lastError;
};

// The command's arguments with the placeholders replaced; the first is the program.
QStringList DialUpArguments(const QString& command, const QString& entry, const QString& user);
