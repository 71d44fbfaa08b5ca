#pragma once

// The string library: conversions between numbers and texts, taking texts apart, searching,
// comparing, case and trimming. Positions are 1-based; no function reads or writes outside its
// text, whatever positions and counts a script passes.
// Registers the family once, however often and from whichever threads it is called.
void RegisterStringFunctions();
