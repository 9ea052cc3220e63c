// The mapping file's rewrite from outside: the lines kept are the old ones byte for byte and in
// order, each with a line feed; a line dropped is one of the wheel's own, and its layout for this
// platform always is; the new layout is last.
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
    std::string_view now(reinterpret_cast<const char *>(out), out_size);
    // the new layout is last: taken off first, so that an old line just like it (the wheel set
    // up again) is not matched against it as a line kept
    const std::string last = std::string(line) + "\n";
    if (now.size() < last.size() || now.substr(now.size() - last.size()) != last)
        std::abort();
    now.remove_suffix(last.size());
    size_t at = 0;
    if (size == 0) {
        if (now != mapping_file_comment)
            std::abort();
        at = now.size();
    }
    size_t start = 0;
    while (start < size) {
        const size_t end = old.find('\n', start);
        const std::string_view raw = old.substr(start, (end == std::string_view::npos ? size : end) - start);
        start = end == std::string_view::npos ? size : end + 1;
        std::string_view text = raw;
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        const bool own = starts_with_guid(text);
        // the wheel's own layout for this platform always goes
        if (own && text.find("platform:Linux,") != std::string_view::npos)
            continue;
        if (now.size() - at > raw.size() && now.substr(at, raw.size()) == raw && now[at + raw.size()] == '\n') {
            at += raw.size() + 1;
            continue;
        }
        // only the wheel's own layouts go
        if (!own)
            std::abort();
    }
    if (at != now.size())
        std::abort();
    std::free(out);
    return 0;
}
