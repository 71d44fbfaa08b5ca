#pragma once

// The mathematics library: thirty Float functions (trigonometric, hyperbolic, logarithmic,
// rounding, Power, Min, Max, Pi). Floating-point faults are script errors with their texts.
void RegisterMathFunctions();
