#pragma once

// The widths of the outgoing message queue's SUBJECT and MESSAGE columns. A message that does not
// fit is refused whole, never queued cut.

#include <QString>

constexpr int MessageSubjectWidth = 50;
constexpr int MessageTextWidth = 1000;

// Empty when subject and text fit, else the refusal of the first that does not.
QString MessageFitRefusal(const QString& subject, const QString& text);
