// Records the message boxes shown while it lives, in place of SDL's.
#pragma once

#include "host/common/host_common.h"

#include <string>
#include <vector>

struct message_box_record {
    struct box {
        SDL_MessageBoxFlags flags;
        std::string title, text;
    };
    std::vector<box> shown;
    message_box_record();
    ~message_box_record();
};
