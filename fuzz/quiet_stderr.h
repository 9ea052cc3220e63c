// The readers of the settings files say what they refuse on standard error: a fuzz run keeps
// those lines out of its own report, which goes to the same stream.
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

struct quiet_stderr {
    int kept = -1;
    quiet_stderr()
    {
        std::fflush(stderr);
        static const int null = open("/dev/null", O_WRONLY);
        kept = dup(2);
        if (null >= 0)
            dup2(null, 2);
    }
    ~quiet_stderr()
    {
        std::fflush(stderr);
        if (kept >= 0) {
            dup2(kept, 2);
            close(kept);
        }
    }
};
