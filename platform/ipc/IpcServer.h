#pragma once

// The program's command conversation with other desktop programs: a D-Bus service on the
// session bus. Clients call ExecuteMacro with macro lines (one text, lines separated by line
// breaks); ServerItem returns the text the last macro left for them.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

inline const QString IpcServiceName = QStringLiteral("org.vantor3.Vantor3");
inline const QString IpcObjectPath = QStringLiteral("/SelectTopic");
inline const QString IpcInterfaceName = QStringLiteral("org.vantor3.SelectTopic");

class TIpcServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.vantor3.SelectTopic")
public:
    explicit TIpcServer(QObject* parent = nullptr);
    ~TIpcServer() override;

    // Registers the service and its object; false with the bus's error text when that fails
    // (no session bus, or another program holds the name).
    bool Start(QString& error);
    void Stop();

    // What a macro does; runs in the thread that owns the server (the user-interface thread).
    std::function<void(const QStringList& lines)> MacroHandler;
    void SetServerItem(const QString& text) { serverItem = text; }

public slots:
    void ExecuteMacro(const QString& lines);
    QString ServerItem() const;

private:
    QString serverItem;
    bool registered = false;
};
