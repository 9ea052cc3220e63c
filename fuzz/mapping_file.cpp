// The mapping file's rewrite from outside: the lines kept are the old ones byte for byte and in
// order, each with a line feed; a line dropped is one of the wheel's own; the new layout is last.
#include "host/mapping_file.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view guid = "030000006d04000018c2000010010000";
constexpr std::string_view line = "030000006d04000018c2000010010000,Wheel,leftx:a0,platform:Linux,";

bool starts_with_guid(std::string_view text)
{
    if (text.size() <= guid.size() || text[guid.size()] != ',')
        return false;
    for (size_t i = 0; i < guid.size(); i++) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != guid[i])
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    size_t out_size = 0;
    uint8_t *out = mapping_file_rewrite(data, size, guid.data(), "Linux", line.data(), &out_size);
    if (!out)
        std::abort();
    const std::string_view old(reinterpret_cast<const char *>(data), size);
    const std::string_view now(reinterpret_cast<const char *>(out), out_size);
    size_t at = 0;
    if (size == 0) {
        if (now.substr(0, std::strlen(mapping_file_comment)) != mapping_file_comment)
            std::abort();
        at = std::strlen(mapping_file_comment);
    }
    size_t start = 0;
    while (start < size) {
        const size_t end = old.find('\n', start);
        const std::string_view raw = old.substr(start, (end == std::string_view::npos ? size : end) - start);
        start = end == std::string_view::npos ? size : end + 1;
        if (now.size() - at > raw.size() && now.substr(at, raw.size()) == raw && now[at + raw.size()] == '\n') {
            at += raw.size() + 1;
            continue;
        }
        // only the wheel's own layouts go
        std::string_view text = raw;
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        if (!starts_with_guid(text))
            std::abort();
    }
    if (now.substr(at) != std::string(line) + "\n")
        std::abort();
    std::free(out);
    return 0;
}
