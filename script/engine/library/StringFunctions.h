#pragma once

// The string library: conversions between numbers and texts, taking texts apart, searching,
// comparing, case and trimming. Positions are 1-based; no function reads or writes outside its
// text, whatever positions and counts a script passes.
void RegisterStringFunctions();
