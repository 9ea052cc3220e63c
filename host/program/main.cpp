// velmora: the enhanced program.
#include "host/velmora_host.h"

int main(int argc, char **argv)
{
    return velmora_main(argc, argv);
}
