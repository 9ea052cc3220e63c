// velmora: the enhanced program.
#include "host/velmora_host.h"

int main(int argc, char **argv)
{
    velmora_host_calls = velmora_presentation;
    return velmora_main(argc, argv);
}
