/*
 * Passes by compiling and linking alone: a broken include stops the build before any test runs.
 */
#include <gtest/gtest.h>

#include "platform/headless.h"

TEST(Smoke, KitHeaderBuilds) { SUCCEED(); }
