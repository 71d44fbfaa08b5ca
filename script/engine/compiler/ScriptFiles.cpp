#include "script/engine/compiler/ScriptFiles.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

QString DecodeScriptText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    QStringDecoder windows1252("windows-1252");
    return windows1252.decode(bytes);
}

QByteArray EncodeScriptText(const QString& text)
{
    QStringEncoder windows1252("windows-1252", QStringConverter::Flag::Stateless);
    const QByteArray bytes = windows1252.encode(text);
    // Windows-1252 bytes that happen to be valid UTF-8 ("\u00e9" before a protected script's line
    // break code, "\u00c3\u00b1") would read back as other characters: those texts are kept as UTF-8.
    if (windows1252.hasError() || DecodeScriptText(bytes) != text) {
        return text.toUtf8();
    }
    return bytes;
}

QString FindIncludeFile(const QString& name, const QStringList& folders)
{
    if (QFileInfo(name).isFile()) {
        return name;
    }
    for (const QString& folder : folders) {
        const QString candidate = folder + name;
        if (QFileInfo(candidate).isFile()) {
            return candidate;
        }
    }
    return {};
}
