// The host's record itself, apart from the frame end's code: the presentation reads its pacing
// schedule, and the presentation's benchmark links it beside velmora-arcade's frame hooks.
#include "host/velmora_host.h"

velmora_host_record velmora_host;
