#pragma once

#include <QString>

// The program's texts break lines with a carriage return, as the boxes they were written for
// did; a box here breaks only at a line feed, so each break becomes one.
QString BoxText(QString text);
