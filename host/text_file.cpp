/*
 * Reads a text file whole and turns the reader's reason into one of four results. text_file_open
 * builds on text_file_load, adding the log message and the emptied path.
 */
#include "host/text_file.h"

#include "asset_system/read_whole.h"
#include "host/text_messages.h"

text_file_result text_file_load(const char *path, uint8_t **data, size_t *size)
{
    *data = nullptr;
    *size = 0;
    if (!path || !*path)
        return text_file_missing;
    uint64_t length = 0;
    read_whole_result why = read_whole_unreadable;
    uint8_t *bytes = read_whole(path, &length, text_file_most, &why);
    switch (why) {
    case read_whole_read:
        *data = bytes;
        *size = static_cast<size_t>(length);
        return text_file_loaded;
    case read_whole_empty:
        // data stays null and size 0, so the caller may still pass data to std::free.
        return text_file_loaded;
    case read_whole_missing:
        return text_file_missing;
    case read_whole_too_large:
        return text_file_too_big;
    case read_whole_not_a_file:
    case read_whole_unreadable:
        break;
    }
    return text_file_cannot_read;
}

text_file_result text_file_open(char *path, uint8_t **data, size_t *size)
{
    const text_file_result result = text_file_load(path, data, size);
    // Said before the path is emptied, while it still names the file.
    text_file_say(path, result);
    if (result == text_file_too_big || result == text_file_cannot_read)
        path[0] = '\0';
    return result;
}
