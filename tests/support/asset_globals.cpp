/*
 * Clears process-wide asset state so that one test can't affect the next.
 */
#include "support/asset_globals.h"

#include "asset_system/assets_load.h"
#include "runtime/address.h"
#include "runtime/registers.h"

void reset_asset_globals()
{
    assets_reset();
    data_elsewhere = nullptr;
    address_elsewhere = nullptr;
    frames = 0;
}
