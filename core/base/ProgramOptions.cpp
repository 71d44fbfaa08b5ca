/*
 * Defines the one program-wide options object, which starts with its members' defaults.
 */
#include "core/base/ProgramOptions.h"

TProgramOptions ProgramOptions;
