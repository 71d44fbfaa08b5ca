#pragma once

// The command server's replies. What the peer sent, and any text that may quote it, goes into a
// reply only escaped ("&", "<" and ">" as "&amp;", "&lt;" and "&gt;"), so the reply's own tags
// are the only ones in it and a peer that reads up to the closing tag reads the reply whole. The
// replies keep their forms: the first character of an import's result ("+" or "-"), the tags and
// CR LF between lines.

#include <QByteArray>
#include <QString>
#include <QStringList>

// Peer text in the program's single-byte character set, and back.
QString WireText(const QByteArray& bytes);
QByteArray WireBytes(const QString& text);

// Text for a reply: in the single-byte character set with its markup characters escaped.
QByteArray PeerText(const QString& text);
QByteArray PeerText(const QByteArray& wire);

// An error whose whole text may quote the peer (an exception's message, an unknown request's name).
QByteArray PeerError(const QString& text);

// An import's reply: its result text, then each line not read on a line of its own.
QByteArray ImportReply(const QString& resultText, const QStringList& unreadLines);

// A raw import's error: the error text and the station and sensor the raw header named.
QByteArray RawImportErrorReply(const QString& code, const QString& station, const QString& sensor);

// A script's messages, one a line.
QByteArray ScriptMessagesReply(const QStringList& messages);
