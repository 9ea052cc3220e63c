/*
 * Swaps the shared show function for a lambda without captures, which reaches the living record
 * through one static pointer; so only one record may live at a time.
 */
#include "message_box_record.h"

namespace {
message_box_record *recording;
}

message_box_record::message_box_record()
{
    recording = this;
    message_boxes.show = [](SDL_MessageBoxFlags flags, const char *title, const char *text, SDL_Window *) {
        recording->shown.push_back({flags, title, text});
        return true;
    };
}

message_box_record::~message_box_record()
{
    message_boxes = sdl_message_boxes;
    recording = nullptr;
}
