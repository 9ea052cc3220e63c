// JSON text from outside, walked whole when it reads.
#include "asset_system/json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Parses the input as JSON and, when a tree comes back, visits every value in it, measuring
// strings and looking up each object key again by name.
uint64_t walk(const json_value *v)
{
    uint64_t n = 1;
    if (v->kind == json_string)
        n += std::strlen(v->text);
    for (uint64_t i = 0; i < v->count; i++) {
        n += walk(&v->values[i]);
        if (v->kind == json_object) {
            n += std::strlen(v->keys[i]);
            json_member(v, v->keys[i]);
            json_text(v, v->keys[i]);
        }
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    char *text = static_cast<char *>(std::malloc(size + 1));
    std::memcpy(text, data, size);
    // json_parse is given no length, so this zero, in the extra byte allocated above, marks the
    // end.
    text[size] = '\0';
    char problem[128];
    json_value *v = json_parse(text, problem, sizeof problem);
    if (v != nullptr)
        walk(v);
    json_free(v);
    std::free(text);
    return 0;
}
