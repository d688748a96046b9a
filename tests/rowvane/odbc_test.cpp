/*
 * Registers one empty GoogleTest case that passes without checking anything.
 */
#include "tests/rowvane/rowvane_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Placeholder2, Nothing) {}
