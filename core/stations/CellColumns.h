#pragma once

// Fixed-column text cells: records keep most settings packed into 250-character text cells at
// fixed 1-based columns (integers right-aligned, floats as general decimal text right-aligned in
// 25 characters, texts cut or padded, flags T/F).

#include <QString>

constexpr int PackedFloatWidth = 25;

// ---- Column packers (1-based column; the cell keeps its length)

void PutTextColumn(QString& cell, int column, int width, const QString& text);
void PutIntColumn(QString& cell, int column, int width, int value);
void PutFloatColumn(QString& cell, int column, int width, double value);
// General decimal text with up to 15 significant digits, always with "." (exponent form
// "1.5E-7" for very small or large numbers).
QString FloatToGeneralText(double value);

// Column readers: texts as they stand (missing columns as blanks); integers trimmed with a
// default; flags true for "T".
QString GetTextColumn(const QString& cell, int column, int width);
int GetIntColumn(const QString& cell, int column, int width, int defaultValue);
bool GetFlagColumn(const QString& cell, int column);
// A decimal number with "." or ","; false for blanks and other text.
bool TryParseCellFloat(const QString& text, double& value);
// Float columns. A cell that is not a number gives the default; the strict reader also writes a
// program-log line naming context and field, so one bad cell never makes a whole record unreadable.
double GetFloatColumn(const QString& cell, int column, int width, double defaultValue, const QString& context,
                      const QString& field);
double GetFloatColumnTolerant(const QString& cell, int column, int width, double defaultValue);
