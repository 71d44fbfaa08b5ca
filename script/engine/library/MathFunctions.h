#pragma once

// The mathematics library: thirty Float functions (trigonometric, hyperbolic, logarithmic,
// rounding, Power, Min, Max, Pi). Floating-point faults are script errors with their texts.
// Registers the family once, however often and from whichever threads it is called.
void RegisterMathFunctions();
