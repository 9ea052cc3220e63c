// The console layer's hooks for its own data. Apart from the conversions so that the asset
// lookups, which consult data_elsewhere, link without the board's memories.
#include "runtime/address.h"

data_elsewhere_hook data_elsewhere;
address_elsewhere_hook address_elsewhere;
