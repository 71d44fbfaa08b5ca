#pragma once

// Values are stored as singles: 4.9 is kept as 4.900000095. A value a single holds exactly is
// given as the shortest decimal that reads back as it, so that X1 = 4.9 and X1 > 4.9 in a formula
// hold as the stored value reads; any other value (one interpolated between two) is kept.
double AsStoredDecimal(double value);
