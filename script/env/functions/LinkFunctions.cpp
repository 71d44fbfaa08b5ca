/*
 * Lets a script open, write and close the one serial link kept in its context, where a null
 * SerialLink means that no link is open.
 */
#include "script/env/functions/LinkFunctions.h"

#include "script/env/functions/FunctionHelpers.h"

#include <QStringEncoder>

namespace {

// The former link is closed first, even if the new one then fails to open. The port moves into the
// context only after Vopen succeeded, so WriteComPort never meets a half-open one.
void OpenComPort(TProgramInfo& info)
{
    TScriptContext& context = ContextOf(info);
    context.CloseSerialLink();
    auto port = std::make_unique<Vport>();
    if (port->Vopen(ArgText(info, "link")) < 0) {
        port->Vclose();
        info.SetResult(false);
        return;
    }
    context.SerialLink = std::move(port);
    info.SetResult(true);
}

void WriteComPort(TProgramInfo& info)
{
    Vport* port = ContextOf(info).SerialLink.get();
    if (port == nullptr) {
        info.SetResult(0);
        return;
    }
    // Text leaves as windows-1252 bytes, not as UTF-8.
    QStringEncoder encoder("windows-1252");
    const QByteArray bytes = encoder.encode(ArgText(info, "s"));
    info.SetResult(port->Vwrite(bytes.constData(), int(bytes.size())));
}

void CloseComPort(TProgramInfo& info)
{
    ContextOf(info).CloseSerialLink();
}

const TScriptFunctionEntry Functions[] = {
    {"OpenComPort", {"link", "String"}, "Boolean", OpenComPort},
    {"WriteComPort", {"s", "String"}, "Integer", WriteComPort},
    {"CloseComPort", {}, "", CloseComPort},
};

} // namespace

void RegisterLinkFunctions()
{
    RegisterFunctionTable(Functions);
}
