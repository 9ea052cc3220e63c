/*
 * Parses JSON by recursive descent over a NUL-terminated text. One shared cursor moves forward
 * through read_value, which picks a reader by the next character; arrays and objects come back to
 * it one level deeper. A failure returns false up the chain with the earliest message kept, and
 * json_parse then frees the partly built tree. Strings and lists are heap blocks owned by the
 * tree, so what the look-up functions hand out lasts until json_free.
 */
#include "asset_system/json.h"

#include "asset_system/hex_digits.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The readers stop at the NUL under the cursor instead of comparing with `end`, which serves as
// the bound for from_chars.
struct reader {
    const char *at;
    const char *end; // the terminating NUL
    char *problem;
    uint64_t problem_size;
    bool failed;
};

// Returns false so that a reader can report and leave in one statement. Later messages are
// dropped: read_members calls this again after read_string has failed, and "no memory" must not
// turn into a complaint about the key.
bool fail(reader &r, const char *text)
{
    if (!r.failed) {
        r.failed = true;
        if (r.problem != nullptr && r.problem_size > 0)
            std::snprintf(r.problem, static_cast<size_t>(r.problem_size), "%s", text);
    }
    return false;
}

void skip_white(reader &r)
{
    while (*r.at == ' ' || *r.at == '\t' || *r.at == '\n' || *r.at == '\r')
        r.at++;
}

// Whether a number that the conversion found out of range was too large (true) or too
// small (false): the position of its first significant digit plus its exponent.
bool out_of_range_is_large(const char *p, const char *end, bool hex)
{
    // Counts powers of ten for decimal and of two for hexadecimal, where a digit is worth 4 bits.
    // 1e400 gives 1 + 400 = 401, so large; 0.001e-400 gives -3 - 400 = -403, so small.
    const int base_bits = hex ? 4 : 1;
    int64_t magnitude = 0;
    bool seen_digit = false, after_point = false;
    for (; p < end; p++) {
        if (*p == '.') {
            after_point = true;
            continue;
        }
        const int d = hex_digit(*p);
        if (d < 0 || (!hex && d > 9))
            break;
        if (!seen_digit && d == 0) {
            if (after_point)
                magnitude -= base_bits;
            continue;
        }
        if (!seen_digit) {
            seen_digit = true;
            if (after_point)
                magnitude -= base_bits;
        }
        if (!after_point)
            magnitude += base_bits;
    }
    if (p < end && (*p == 'e' || *p == 'E' || *p == 'p' || *p == 'P')) {
        int64_t exponent = 0;
        const char *e = p + 1;
        const bool negative = *e == '-';
        if (*e == '+' || *e == '-')
            e++;
        // The exponent stops growing once it reaches 10^9, so it cannot overflow however many
        // digits follow.
        for (; e < end && *e >= '0' && *e <= '9'; e++)
            if (exponent < 1000000000)
                exponent = exponent * 10 + (*e - '0');
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude > 0;
}

// Where the standard conversion ends a hexadecimal number (after its "0x"): its digits and
// point, then "p", an optional sign and decimal digits; an exponent without its digits is
// not read ("0x1p+-3" is 1). The library's from_chars alone would read "p+-3" as -3.
const char *hex_number_end(const char *p)
{
    while (hex_digit(*p) >= 0 || *p == '.')
        p++;
    if (*p != 'p' && *p != 'P')
        return p;
    const char *e = p + 1;
    if (*e == '+' || *e == '-')
        e++;
    if (*e < '0' || *e > '9')
        return p;
    while (*e >= '0' && *e <= '9')
        e++;
    return e;
}

// What the C library's strtod reads, in any locale: white space, a sign, then a decimal
// or 0x hexadecimal number, an infinity or a NaN. Null when it reads nothing.
const char *read_number(const char *p, const char *end, double *value)
{
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        p++;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        p++;
    }
    // from_chars accepts a minus sign of its own, so without this test "+-3" and "--3" would be
    // read as numbers.
    if (*p == '+' || *p == '-')
        return nullptr;
    double v = 0;
    std::from_chars_result got;
    bool hex = false;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        const bool digits = hex_digit(p[2]) >= 0 || (p[2] == '.' && hex_digit(p[3]) >= 0);
        if (digits)
            got = std::from_chars(p + 2, hex_number_end(p + 2), v, std::chars_format::hex);
        if (!digits || got.ec == std::errc::invalid_argument) {
            // "0x" without hexadecimal digits: the conversion reads the 0 alone
            *value = negative ? -0.0 : 0.0;
            // The cursor is left on the x, where the caller wants a comma, a closing bracket or
            // the end, so the parse fails there.
            return p + 1;
        }
        hex = true;
    } else {
        got = std::from_chars(p, end, v, std::chars_format::general);
        if (got.ec == std::errc::invalid_argument)
            return nullptr;
    }
    // from_chars leaves v unchanged when the number is out of range and does not say in which
    // direction, so that is worked out from the text.
    if (got.ec == std::errc::result_out_of_range)
        v = out_of_range_is_large(hex ? p + 2 : p, got.ptr, hex) ? std::numeric_limits<double>::infinity() : 0.0;
    *value = negative ? -v : v;
    return got.ptr;
}

bool read_value(reader &r, json_value &v, unsigned depth);

// Works in two passes: the first finds the closing quote and counts one output byte per plain
// character or escape, the second decodes into a block of that size plus the NUL. The cursor and
// *out change only on success, and the block then belongs to the caller.
bool read_string(reader &r, char **out)
{
    // the opening quote is at r.at
    const char *p = r.at + 1;
    uint64_t size = 0;
    while (*p != '"') {
        if (*p == '\0')
            return fail(r, "a string without its end");
        // An escape is stepped over whole, so the quote in \" does not end the string. The bytes
        // inside the step are checked for the NUL, or a text cut after a backslash would carry p
        // past its end.
        const unsigned step = *p != '\\' ? 1 : p[1] == 'u' ? 6 : 2;
        for (unsigned i = 1; i < step; i++)
            if (p[i] == '\0')
                return fail(r, "a string without its end");
        p += step;
        size++;
    }
    char *s = static_cast<char *>(std::malloc(static_cast<size_t>(size) + 1));
    if (s == nullptr)
        return fail(r, "no memory");
    uint64_t n = 0;
    for (const char *q = r.at + 1; q < p;) {
        if (*q != '\\') {
            s[n++] = *q++;
            continue;
        }
        const char c = q[1];
        if (c == 'u') {
            // four hexadecimal digits give the number's low 8 bits; reading stops at
            // anything that is not a digit, and all four characters are taken
            unsigned code = 0;
            for (int i = 2; i < 6; i++) {
                const int d = hex_digit(q[i]);
                if (d < 0)
                    break;
                code = code << 4 | static_cast<unsigned>(d);
            }
            s[n++] = static_cast<char>(code & 0xFF);
            q += 6;
            continue;
        }
        switch (c) {
        case 'b': s[n++] = '\b'; break;
        case 'f': s[n++] = '\f'; break;
        case 'n': s[n++] = '\n'; break;
        case 'r': s[n++] = '\r'; break;
        case 't': s[n++] = '\t'; break;
        // Covers the quote, backslash and slash, which stand for themselves; an unknown letter is
        // also kept, without its backslash.
        default: s[n++] = c; break;
        }
        q += 2;
    }
    s[n] = '\0';
    *out = s;
    r.at = p + 1;
    return true;
}

// Makes room for one more entry (8 at first, then twice as many), zeroed.
bool grow(reader &r, json_value &v, uint64_t &room, bool keys)
{
    if (v.count < room)
        return true;
    const uint64_t more = room == 0 ? 8 : room * 2;
    auto *values = static_cast<json_value *>(std::realloc(v.values, static_cast<size_t>(more * sizeof(json_value))));
    if (values == nullptr)
        return fail(r, "no memory");
    // Stored at once because realloc has already released the old block: should the keys fail
    // next, free_contents must find the new one. `room` changes only when both have grown.
    v.values = values;
    if (keys) {
        auto *k = static_cast<char **>(std::realloc(v.keys, static_cast<size_t>(more * sizeof(char *))));
        if (k == nullptr)
            return fail(r, "no memory");
        v.keys = k;
    }
    room = more;
    return true;
}

// Serves arrays and objects, told apart by the closing character. v must come in with a zero count
// and null pointers. A comma demands another entry, so "[1,]" fails at the bracket.
bool read_members(reader &r, json_value &v, unsigned depth, char close)
{
    const bool object = close == '}';
    r.at++;
    skip_white(r);
    if (*r.at == close) {
        r.at++;
        return true;
    }
    uint64_t room = 0;
    for (;;) {
        if (!grow(r, v, room, object))
            return false;
        // counted before it is read, so that a failure frees what it holds
        json_value &entry = v.values[v.count];
        // realloc leaves new memory uninitialised, and free_contents follows the pointers of every
        // counted entry, so the entry and its key are cleared before count takes them in.
        entry = json_value{};
        if (object)
            v.keys[v.count] = nullptr;
        v.count++;
        skip_white(r);
        if (object) {
            if (*r.at != '"' || !read_string(r, &v.keys[v.count - 1]))
                return fail(r, "an object member without its key");
            skip_white(r);
            if (*r.at != ':')
                return fail(r, "a key without its value");
            r.at++;
        }
        // `entry` stays valid during the call: deeper levels grow their own arrays, and v.values
        // can move only on the next turn of the loop.
        if (!read_value(r, entry, depth + 1))
            return false;
        skip_white(r);
        if (*r.at == ',') {
            r.at++;
            continue;
        }
        if (*r.at == close) {
            r.at++;
            return true;
        }
        return fail(r, "a list without its end");
    }
}

bool word_is(const char *at, const char *word) { return std::strncmp(at, word, std::strlen(word)) == 0; }

bool read_value(reader &r, json_value &v, unsigned depth)
{
    // The root has depth 0, so a value at depth 64 passes and one at 65 fails. The limit also
    // bounds the recursion of free_contents.
    if (depth > json_depth_limit)
        return fail(r, "too deep");
    skip_white(r);
    switch (*r.at) {
    case '"':
        v.kind = json_string;
        return read_string(r, &v.text);
    case '[':
        v.kind = json_array;
        return read_members(r, v, depth, ']');
    case '{':
        v.kind = json_object;
        return read_members(r, v, depth, '}');
    // a cut or misspelt word leaves the cursor on it, so the caller's next step fails
    case 't':
        v.kind = json_true;
        if (word_is(r.at, "true"))
            r.at += 4;
        return true;
    case 'f':
        v.kind = json_false;
        if (word_is(r.at, "false"))
            r.at += 5;
        return true;
    case 'n':
        v.kind = json_null;
        if (word_is(r.at, "null"))
            r.at += 4;
        return true;
    // "NaN", "inf" and "-nan" arrive here and are accepted as numbers; a lower-case "nan" goes to
    // the null case and fails as a misspelt word.
    default: {
        const char *after = read_number(r.at, r.end, &v.number);
        if (after == nullptr)
            return fail(r, "a value of no kind JSON has");
        v.kind = json_number;
        r.at = after;
        return true;
    }
    }
}

// Needs no look at the kind, because unused pointers are null and an unused count is 0. The value
// itself is not freed, since entries lie inside their parent's array.
void free_contents(json_value &v)
{
    std::free(v.text);
    for (uint64_t i = 0; i < v.count; i++) {
        free_contents(v.values[i]);
        if (v.keys)
            std::free(v.keys[i]);
    }
    std::free(v.values);
    std::free(v.keys);
}

} // namespace

json_value *json_parse(const char *text, char *problem, uint64_t problem_size)
{
    reader r{text, text + std::strlen(text), problem, problem_size, false};
    // Zeroed, so that json_free can take the root however early the parse fails.
    auto *root = static_cast<json_value *>(std::calloc(1, sizeof(json_value)));
    if (root == nullptr) {
        fail(r, "no memory");
        return nullptr;
    }
    bool ok = read_value(r, *root, 0);
    if (ok) {
        skip_white(r);
        // A misspelt word at the root, such as "trux", is caught here, as read_value returned true
        // without moving past it.
        if (*r.at != '\0')
            ok = fail(r, "more after the value");
    }
    if (!ok) {
        json_free(root);
        return nullptr;
    }
    return root;
}

// A linear, case-sensitive search. The result lies inside the object's values array, so it must
// not be passed to json_free.
json_value *json_member(const json_value *object, const char *key)
{
    if (object == nullptr || object->kind != json_object)
        return nullptr;
    for (uint64_t i = 0; i < object->count; i++)
        if (std::strcmp(object->keys[i], key) == 0)
            return &object->values[i];
    return nullptr;
}

const char *json_text(const json_value *object, const char *key)
{
    const json_value *v = json_member(object, key);
    return v != nullptr && v->kind == json_string ? v->text : nullptr;
}

void json_free(json_value *value)
{
    if (value == nullptr)
        return;
    free_contents(*value);
    std::free(value);
}
