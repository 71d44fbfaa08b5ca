#pragma once

// Reading the tags of an XML station description: tags are upper case, a tag's value is the text
// between its opening and its closing tag, and repeated blocks are taken one after the other.
// A value that cannot be taken as its tag asks raises ERefusedTag, whose message names the tag,
// so a description is never applied with a value silently dropped.

#include <QString>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <utility>

class ERefusedTag : public std::runtime_error {
public:
    ERefusedTag(const QString& tag, const QString& reason);
    // The result text of the refused step: "-Tag " + tag + ": " + reason.
    QString Message() const { return QString::fromStdString(what()); }
};

// The value of the first <tag>...</tag> of text; none when the tag is missing or not closed.
std::optional<QString> XmlTagValue(const QString& text, const QString& tag);

// The value of the first block of tag, removed from text so the next call finds the next one.
std::optional<QString> TakeXmlBlock(QString& text, const QString& tag);

// The trimmed value; fallback when the tag is missing; ERefusedTag when it is longer than width.
QString XmlText(const QString& block, const char* tag, int width, const QString& fallback = {});

// Numbers: fallback when the tag is missing or blank; ERefusedTag when it holds no number.
// Floats take either decimal separator.
int XmlInteger(const QString& block, const char* tag, int fallback);
float XmlFloat(const QString& block, const char* tag, float fallback);

// The number a keyword of the table stands for (compared upper-cased); fallback for another text
// or a missing tag.
int XmlKeyword(const QString& block, const char* tag, std::initializer_list<std::pair<const char*, int>> table,
               int fallback);
