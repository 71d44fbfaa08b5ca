#pragma once

// A value table's fields as the day writer reads them, and the rows made from a bulk read of them.

#include "core/series/DayBlockWriter.h"

#include <QStringList>
#include <exception>

// DATETIME, VALUE and FLAGS; VALUE and FLAGS with columnSuffix appended in a table of several
// sensors.
QStringList ValueRowFields(const QString& columnSuffix);

// Turns count rows of fields (time, value, flags, as TTableScan::ReadFloats reads them) into rows,
// the flags read as TTableScan::Integer reads them. A flags field that is no integer value stops
// it: converted is the rows before it, and the failure is returned; otherwise null.
std::exception_ptr FieldsToValueRows(const double* fields, int count, TValueRow* rows, int& converted);
