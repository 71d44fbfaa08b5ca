#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Script text from a file: UTF-8, or Windows-1252 when the bytes are not valid UTF-8.
QString DecodeScriptText(const QByteArray& bytes);
// The bytes of a script text for a file: Windows-1252 when every character fits and the bytes
// read back as the text, else UTF-8.
QByteArray EncodeScriptText(const QString& text);

// The include file as named (a relative name against the current folder), else in each folder
// in order; empty when it is nowhere.
QString FindIncludeFile(const QString& name, const QStringList& folders);
