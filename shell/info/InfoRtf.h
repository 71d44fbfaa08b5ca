#pragma once

// The rich text of information entries. Entries are written as a small RTF of our own
// (paragraphs and escaped characters, no formatting), so other RTF readers can open them; any
// RTF is read as its text, and so is the plain CR LF text that imports write.

#include <QByteArray>
#include <QString>

// Paragraphs by "\n"; characters of Windows-1252 as \'xx, all others as \uN.
QByteArray WriteInfoRtf(const QString& text);
// The text of an RTF stream (paragraphs "\n", formatting and hidden groups dropped), or the
// UTF-8 text of anything else with its CR LF line ends made "\n".
QString ReadInfoText(const QByteArray& data);
