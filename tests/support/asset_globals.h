// The asset module's collections and the runtime's hooks into other data are process globals:
// a test that sets any of them starts and ends with them as a fresh process has them.
#pragma once

#include <gtest/gtest.h>

// Empties every collection (assets_reset), clears data_elsewhere and address_elsewhere, and
// sets the frame count back to 0.
void reset_asset_globals();

struct asset_globals_test : ::testing::Test {
    void SetUp() override { reset_asset_globals(); }
    void TearDown() override { reset_asset_globals(); }
};
