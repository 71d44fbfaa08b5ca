/*
 * Defines the program-wide options object, which starts with its header's defaults.
 */
#include "core/ProgramOptions.h"

TProgramOptions ProgramOptions;
