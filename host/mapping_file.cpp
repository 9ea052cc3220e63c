#include "host/mapping_file.h"

#include "host/text_lines.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

const char mapping_file_comment[] =
    "# Game controller layouts in SDL's format, a line a device, read as Velmora starts. OPTIONS >\n"
    "# STEERING > SET UP WHEEL writes its own here; a layout made elsewhere can be added too.\n";

namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool starts_with_guid(std::string_view text, std::string_view guid)
{
    if (text.size() <= guid.size() || text[guid.size()] != ',')
        return false;
    for (size_t i = 0; i < guid.size(); i++)
        if (lower(text[i]) != lower(guid[i]))
            return false;
    return true;
}

// A layout of the wheel that the new one replaces.
bool replaced(std::string_view text, std::string_view guid, std::string_view this_platform)
{
    if (!starts_with_guid(text, guid))
        return false;
    return text.size() > mapping_own_line_limit || text.find(this_platform) != std::string_view::npos ||
           text.find("platform:") == std::string_view::npos;
}

} // namespace

uint8_t *mapping_file_rewrite(const uint8_t *old, size_t old_size, const char *guid_text, const char *platform,
                              const char *line, size_t *size)
{
    *size = 0;
    const std::string_view guid(guid_text);
    // "platform:", the name and ",": the platform named whole, not one whose name is longer
    const std::string this_platform = std::string("platform:") + platform + ",";
    const size_t line_size = std::strlen(line);
    const size_t comment_size = sizeof mapping_file_comment - 1;
    // each old line gains at most the one line feed the last may lack
    const size_t capacity = old_size + 1 + comment_size + line_size + 1;
    auto *out = static_cast<uint8_t *>(std::malloc(capacity));
    if (!out)
        return nullptr;
    size_t used = 0;
    if (old_size == 0) {
        std::memcpy(out, mapping_file_comment, comment_size);
        used = comment_size;
    }
    text_lines lines = text_lines_of(old, old_size);
    text_line text;
    while (text_lines_next(lines, SIZE_MAX, text)) {
        // the line as it stands, with a carriage return it may end in
        const size_t start = static_cast<size_t>(reinterpret_cast<const uint8_t *>(text.text) - old);
        size_t end = lines.at;
        if (end > start && old[end - 1] == '\n')
            end--;
        if (replaced(std::string_view(text.text, text.length), guid, this_platform))
            continue;
        std::memcpy(out + used, old + start, end - start);
        used += end - start;
        out[used++] = '\n';
    }
    std::memcpy(out + used, line, line_size);
    used += line_size;
    out[used++] = '\n';
    *size = used;
    return out;
}
