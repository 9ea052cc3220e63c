// velmora-arcade: the arcade-faithful program.
#include "arcade/host/arcade_host.h"

int main(int argc, char **argv)
{
    return arcade_main(argc, argv);
}
