#pragma once

// Texts from scripts, peers and imported files that are longer than the column they go to are
// refused whole and the sender is told: a column never keeps a cut text.

#include <QString>

// Empty when text fits a column of width characters; else the refusal naming the column, its
// width and the text's length (not the text, which may be a password).
QString ColumnFitRefusal(const QString& column, const QString& text, int width);
// The same as an error: raises std::invalid_argument with the refusal when text does not fit.
void RequireColumnFit(const QString& column, const QString& text, int width);
