#pragma once

// Protected scripts: a text saved so that it runs like any other script but cannot be read in a
// plain text editor. The protection is a keyless, position-dependent shift of the printable
// characters; the two key digits travel in the header, after the marker.
//
// Header: the marker, key digit 1, key digit 2, CR LF. The body has no line breaks of its own:
// CR and LF are mapped to two codes above the shifted range, and characters that unscrambling
// would otherwise change (those inside the shifted range but above the printable ones, and the
// codes themselves) are carried behind an escape code, so that every text comes back unchanged.

#include <QString>

inline constexpr char ProtectedScriptMarker[] = "?%&#@";

// The protected form of plain; the key digits are taken modulo 10.
QString ScrambleScriptText(const QString& plain, int keyDigit1, int keyDigit2);

// The plain text of a protected one (the caller has tested the marker); a text of the header
// only, or shorter, gives the empty text. Raises std::invalid_argument when characters 6 or 7
// are not digits.
QString UnscrambleScriptText(const QString& protectedText);

// Whether text starts with the protection marker.
bool IsProtectedScriptText(const QString& text);

// text itself, or its plain form when it is protected (raising as UnscrambleScriptText does):
// what every runner compiles.
QString PlainScriptText(const QString& text);
