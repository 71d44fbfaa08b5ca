#pragma once

// The double nearest to a single's shortest decimal: 71.8f widens to 71.8, not 71.80000305.
double SingleAsDecimal(float value);

// Values are stored as singles: 4.9 is kept as 4.900000095. A value a single holds exactly is
// given as its shortest decimal (SingleAsDecimal), so that X1 = 4.9 and X1 > 4.9 in a formula hold
// as the stored value reads; any other value (one interpolated between two) is kept.
double AsStoredDecimal(double value);
