// The widget headers and GoogleTest, which every test unit includes.
#pragma once

#include "Widgets.h"

#include <gtest/gtest.h>
