// What every reader of the assets folder shares (see assets_files.h).
#include "asset_system/assets_files.h"

#include "asset_system/assets.h"
#include "asset_system/json.h"
#include "asset_system/read_whole.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Builds paths from a folder and a name, reads files into NUL-terminated text, and cuts that text
// into lines and fields in place. Failures are written to a problem buffer, which keeps its first
// message until its first byte is cleared. Buffers handed to assets_own gather in one growing list
// that assets_free_owned empties, so pointers to them have to be dropped before that call.
char extract_problem[extract_problem_size];

// An empty first byte is the sign that no problem is kept, so setting buffer[0] to NUL is enough
// to start afresh. A message longer than size is cut but still ends in a NUL.
void keep_first_problem(char *buffer, size_t size, const char *format, va_list args)
{
    if (buffer[0])
        return;
    std::vsnprintf(buffer, size, format, args);
}

void assets_report(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    keep_first_problem(assets_problem, sizeof assets_problem, format, args);
    va_end(args);
}

void extract_report(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    keep_first_problem(extract_problem, sizeof extract_problem, format, args);
    va_end(args);
}

bool assets_path(char (&out)[assets_path_size], const char *folder, const char *name)
{
    const int n = std::snprintf(out, sizeof out, "%s/%s", folder, name);
    // snprintf returns the length the whole text needed, so a result equal to the buffer's size
    // already means that its last character was lost.
    if (n < 0 || static_cast<size_t>(n) >= sizeof out) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool assets_name_is_plain(const char *name)
{
    return name[0] != '\0' && !std::strchr(name, '/') && !std::strchr(name, '\\') &&
           !std::strstr(name, "..");
}

bool assets_named_file(const char *assets_folder, const char *kind, const char *name, const char *extension,
                       char (&relative)[assets_path_size], char (&path)[assets_path_size])
{
    char file[assets_path_size];
    const int n = std::snprintf(file, sizeof file, "%s.%s", name, extension);
    return assets_name_is_plain(name) && n >= 0 && static_cast<size_t>(n) < sizeof file &&
           assets_path(relative, kind, file) && assets_path(path, assets_folder, relative);
}

uint8_t *assets_read_file(const char *path, size_t *size)
{
    uint64_t n = 0;
    read_whole_result why = read_whole_read;
    uint8_t *data = read_whole(path, &n, UINT64_MAX, &why);
    if (!data) {
        // an empty regular file is an empty text, not a missing one
        if (why != read_whole_empty)
            return nullptr;
        data = static_cast<uint8_t *>(std::calloc(1, 1));
        if (data && size)
            *size = 0;
        return data;
    }
    auto *text = static_cast<uint8_t *>(std::realloc(data, static_cast<size_t>(n) + 1));
    // A failed realloc leaves the old block allocated, so it has to be freed here.
    if (!text) {
        std::free(data);
        return nullptr;
    }
    text[n] = 0;
    if (size)
        *size = static_cast<size_t>(n);
    return text;
}

json_value *assets_read_json(const char *path, const char *relative)
{
    char *text = reinterpret_cast<char *>(assets_read_file(path));
    if (!text) {
        assets_report("%s cannot be read", path);
        return nullptr;
    }
    char problem[128] = {};
    json_value *root = json_parse(text, problem, sizeof problem);
    std::free(text);
    if (!root)
        assets_report("%s cannot be read: %s", relative, problem);
    return root;
}

char *assets_read_list(const char *assets_folder, const char *relative)
{
    char path[assets_path_size];
    char *text = nullptr;
    if (assets_path(path, assets_folder, relative))
        text = reinterpret_cast<char *>(assets_read_file(path));
    // The message is built from the two parts because path is empty when it would have been cut.
    if (!text)
        assets_report("%s/%s cannot be read", assets_folder, relative);
    return text;
}

// Blank lines inside the text come back as empty strings, while an empty rest after the last line
// feed counts as the end: "a\n\nb\n" gives "a", "", "b" and then null.
char *list_next_line(char **text)
{
    char *line = *text;
    if (!line)
        return nullptr;
    char *end = std::strchr(line, '\n');
    if (end) {
        *end = '\0';
        *text = end + 1;
    } else {
        *text = nullptr;
        if (!*line)
            return nullptr;
    }
    return line;
}

namespace {

bool is_field_break(char c) { return c == ' ' || c == '\t' || c == '\r'; }

void **owned;
size_t owned_count, owned_capacity;

}  // namespace

int list_fields(char *line, char **fields, int max)
{
    if (char *comment = std::strchr(line, '#'))
        *comment = '\0';
    int count = 0;
    char *p = line;
    while (*p) {
        while (is_field_break(*p))
            *p++ = '\0';
        if (!*p)
            break;
        // Fields past max are still walked, not stored: the blank that ends the last kept field is
        // only overwritten on the next turn of the loop.
        if (count < max)
            fields[count] = p;
        count++;
        while (*p && !is_field_break(*p))
            p++;
    }
    return count < max ? count : max;
}

// The list takes ownership either way: after a false result the buffer is already freed, and the
// caller must not free it again. A null buffer counts as kept.
bool assets_own(void *buffer)
{
    if (!buffer)
        return true;
    if (owned_count == owned_capacity) {
        const size_t grown = owned_capacity ? owned_capacity * 2 : 1024;
        void **more = static_cast<void **>(std::realloc(owned, grown * sizeof *owned));
        if (!more) {
            std::free(buffer);
            return false;
        }
        owned = more;
        owned_capacity = grown;
    }
    owned[owned_count++] = buffer;
    return true;
}

void assets_free_owned()
{
    for (size_t i = 0; i < owned_count; i++)
        std::free(owned[i]);
    // The list's own array stays allocated, so the next load reuses its capacity.
    owned_count = 0;
}
