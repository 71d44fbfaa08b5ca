#pragma once

// A point in time shown in a date picker and a time picker side by side (to the second).

class QDateEdit;
class QTimeEdit;

double PickedDateTime(const QDateEdit* date, const QTimeEdit* time);
void ShowPickedDateTime(double value, QDateEdit* date, QTimeEdit* time);
