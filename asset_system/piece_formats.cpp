// The text forms of a piece's bytes (see piece_formats.h).
#include "asset_system/piece_formats.h"

#include "asset_system/assets.h"
#include "asset_system/assets_files.h"
#include "asset_system/hex_digits.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Token buffers, as long as the tokens of each place may be.
constexpr uint64_t value_token_size = 64;     // hexadecimal values, names of declarations
constexpr uint64_t fill_value_size = 8;       // a fill value: 7 characters
constexpr uint64_t fill_count_size = 16;      // a fill count: 15 characters
constexpr uint64_t layout_token_size = 256;   // a layout's size and fields
constexpr uint64_t first_token_size = 4096;   // the first token of a typed line, typed values
constexpr size_t name_limit = 256;            // a name from names.txt is under 256 characters

// One current layout and the records declared in this section.
record_kind current_layout;
// typed_values clears this and declared_count at the start of each text, so no layout or record
// carries over from one piece to the next. current_layout keeps its old contents and counts only
// while this is true. Being shared state, it needs one text to be finished before another is
// begun.
bool layout_given;
record_kind declared[record_kind_limit];
int declared_count;

// A line feed is left out on purpose: next_token skips blanks with this, and must stop at the end
// of the line. A carriage return is in, so lines that end in CR LF yield no stray token.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool is_hex(char c) { return hex_digit(c) >= 0; }

// Past the current line's line feed; false at the end of the text.
bool next_line(const char **cursor)
{
    // Quotes mean nothing here: a line feed ends the line even within a text. At the end of the
    // text the cursor rests on the terminating zero, where next_token yields nothing more.
    const char *p = *cursor;
    while (*p && *p != '\n')
        p++;
    if (!*p) {
        *cursor = p;
        return false;
    }
    *cursor = p + 1;
    return true;
}

// A hexadecimal value token of a "bytes", "words" or "fill" line; a token without digits
// fails as a line the format does not take.
bool hex_token(values_reader *r, const char *token, uint64_t *value)
{
    if (hex_place(token, value))
        return true;
    assets_report("the asset %s has a line this format does not take", r->piece_name);
    return false;
}

bool begins_with(const char *text, const char *start)
{
    return std::strncmp(text, start, std::strlen(start)) == 0;
}

// The marks are made when the first value wider than a byte arrives, so a piece of plain bytes
// needs none. Since calloc clears them, bytes already written, and those put_plain adds later,
// carry mark 0, which host_order looks for.
bool marks_ready(values_reader *r)
{
    if (r->units)
        return true;
    r->units = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(r->capacity) + 1, 1));
    if (!r->units) {
        assets_report("no memory for the asset %s", r->piece_name);
        return false;
    }
    return true;
}

// Called before anything is stored, so a refused value leaves written where it was. With a
// capacity of 16 and 14 written, a width of 2 fits and a width of 4 is refused whole.
bool room_for(values_reader *r, uint64_t width)
{
    // written never passes capacity, so the room left cannot wrap; a width can (a fill
    // count of "-1" reads as 2^64 - 1)
    if (width > r->capacity - r->written) {
        assets_report("the asset %s holds more than its %u bytes", r->piece_name, r->capacity);
        return false;
    }
    return true;
}

// Bytes of their own: no unit marks.
bool put_plain(values_reader *r, uint64_t value, uint32_t width)
{
    if (!room_for(r, width))
        return false;
    // Least significant byte first: 0x1234 with width 2 is stored as 34 12.
    for (uint32_t i = 0; i < width; i++)
        r->bytes[r->written++] = static_cast<uint8_t>(value >> (8 * i));
    return true;
}

// A type whose name begins with 'b' is written without unit marks at whatever width it has;
// put_number and the fixed fields of typed_record choose between put_plain and put by this.
bool is_plain_type(const char *type) { return type[0] == 'b'; }

const asset_name *find_name(const asset_region *region, const char *name)
{
    if (!region || !region->names)
        return nullptr;
    // A binary search, so the region's names must stand in ascending strcmp order; in another
    // order a name that is present could be missed. The caller reports a null result as an unknown
    // name.
    uint64_t low = 0, high = region->name_count;
    while (low < high) {
        const uint64_t mid = low + (high - low) / 2;
        const int c = std::strcmp(region->names[mid].name, name);
        if (c == 0)
            return &region->names[mid];
        if (c < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return nullptr;
}

// A number of a type: its range, then its bytes.
bool put_number(values_reader *r, int64_t value, const char *type, const char *text)
{
    // The low limit is the signed one for every type, while only types beginning with 's' have the
    // signed high limit. One byte thus takes -128 to 255, or -128 to 127 for an 's' type. A
    // negative value is stored in two's complement, so -1 in two bytes is FF FF. type_width gives
    // at most 4, so these shifts stay well within 64 bits.
    const uint32_t w = type_width(type);
    const int64_t low = -(int64_t{1} << (8 * w - 1));
    const int64_t high = type[0] == 's' ? (int64_t{1} << (8 * w - 1)) - 1 : (int64_t{1} << (8 * w)) - 1;
    if (value < low || value > high) {
        assets_report("the asset %s has a value too large for its type: %s", r->piece_name, text);
        return false;
    }
    const uint64_t bits = static_cast<uint64_t>(value);
    return is_plain_type(type) ? put_plain(r, bits, w) : put(r, bits, w);
}

// Takes #RRGGBB, with an optional '+' at the end that sets bit 15. Each component keeps its top
// five bits. In the usual order, #FF8040 gives 31, 16 and 8, so 0x221F, or 0xA21F with the '+'.
bool put_colour(values_reader *r, const char *text, const char *type)
{
    const size_t n = std::strlen(text);
    bool ok = (n == 7 || (n == 8 && text[7] == '+')) && text[0] == '#';
    for (size_t i = 1; ok && i < 7; i++)
        ok = is_hex(text[i]);
    if (!ok) {
        assets_report("the asset %s has %s where a colour goes", r->piece_name, text);
        return false;
    }
    const uint32_t red = static_cast<uint32_t>(hex_digit(text[1]) << 4 | hex_digit(text[2]));
    const uint32_t green = static_cast<uint32_t>(hex_digit(text[3]) << 4 | hex_digit(text[4]));
    const uint32_t blue = static_cast<uint32_t>(hex_digit(text[5]) << 4 | hex_digit(text[6]));
    uint32_t colour;
    // Here the upper four of each component's five bits go into bits 0-11, a nibble for each
    // colour, and the lowest of the five goes into bit 12, 13 or 14. #FF8040 gives 0x048F from the
    // nibbles and 0x1000 from red's lowest bit, together 0x148F.
    if (std::strcmp(type, "rgb555alt") == 0)
        colour = red >> 4 | (green & 0xF0) | (blue & 0xF0) << 4 | (red >> 3 & 1) << 12 |
                 (green >> 3 & 1) << 13 | (blue >> 3 & 1) << 14;
    else
        colour = red >> 3 | (green >> 3) << 5 | (blue >> 3) << 10;
    if (n == 8)
        colour |= 0x8000;
    return put(r, colour, 2);
}

// Takes the token with its quotes, as next_token leaves them, and writes plain bytes and one
// closing zero, so "AB" takes three bytes.
bool put_text(values_reader *r, const char *text)
{
    const size_t n = std::strlen(text);
    if (n < 2 || text[0] != '"' || text[n - 1] != '"') {
        assets_report("the asset %s has a text without its quotes: %s", r->piece_name, text);
        return false;
    }
    const char *p = text + 1;
    const char *end = text + n - 1;
    while (p < end) {
        uint8_t b;
        if (*p == '\\' && p + 1 < end) {
            // Both digits must stand before the closing quote. Otherwise the backslash only yields
            // the character after it, so \x4 at the end of a text gives 'x' and then '4'. Other
            // escapes work the same way: \n is the letter n, not a line feed.
            if (p[1] == 'x' && p + 3 < end && is_hex(p[2]) && is_hex(p[3])) {
                b = static_cast<uint8_t>(hex_digit(p[2]) << 4 | hex_digit(p[3]));
                p += 4;
            } else {
                b = static_cast<uint8_t>(p[1]);
                p += 2;
            }
        } else {
            b = static_cast<uint8_t>(*p++);  // a backslash last of all stands for itself
        }
        // A zero written as \x00 ends the text early; what follows it in the quotes is dropped,
        // and the one closing zero below is still written.
        if (b == 0)
            break;
        if (!put_plain(r, b, 1))
            return false;
    }
    return put_plain(r, 0, 1);
}

// A layout field token: LABEL:TYPE[:SHIFT][=VALUE].
bool read_field(values_reader *r, const char *token, record_field *field)
{
    // The label is only looked past, never stored: fields are matched to values by their order.
    const char *colon = std::strchr(token, ':');
    if (!colon)
        return false;
    const char *type = colon + 1;
    const size_t type_length = std::strcspn(type, ":=");
    // A type name that would leave no room for its terminating zero is refused rather than cut,
    // since a cut name could read as another type.
    if (type_length >= type_name_size)
        return false;
    std::memset(field, 0, sizeof *field);
    std::memcpy(field->type, type, type_length);
    // -1 means that the field takes a single value. 0 or more makes typed_record expect HIGH:LOW,
    // so a shift of 0 is not the same as none.
    field->shift = -1;
    const char *rest = type + type_length;
    if (*rest == ':') {
        const char *shift = rest + 1;
        const size_t shift_length = std::strcspn(shift, "=");
        char digits[32] = {};
        if (shift_length >= sizeof digits)
            return false;
        std::memcpy(digits, shift, shift_length);
        const long long s = std::strtoll(digits, nullptr, 10);
        if (s < 0 || s > 31)  // the field's value is at most 32 bits wide
            return false;
        field->shift = static_cast<int32_t>(s);
        rest = shift + shift_length;
    }
    if (*rest == '=') {
        // A text has no fixed length, while typed_record writes a fixed value back as type_width
        // bytes, from the four it keeps.
        if (std::strcmp(field->type, "text") == 0)
            return false;
        // The copy keeps the piece's name and region, so names resolve and problems are reported
        // as usual, but it writes into the field's own bytes. It needs marks of its own too: with
        // the piece's, put would mark the piece's first bytes, and with none, marks_ready would
        // allocate an array for this short-lived copy.
        values_reader fixed = *r;
        fixed.bytes = field->fixed_bytes;
        fixed.capacity = sizeof field->fixed_bytes;
        fixed.written = 0;
        uint8_t marks[sizeof field->fixed_bytes + 1] = {};
        fixed.units = marks;  // the marks are made again when the record is written
        if (!typed_value(&fixed, rest + 1, field))
            return false;
        field->fixed = 1;
    }
    return true;
}

// A "layout" or "record" declaration, the cursor after its keyword.
bool read_declaration(values_reader *r, const char **cursor, bool is_record)
{
    char name[value_token_size];
    if (!next_token(cursor, name, sizeof name))
        return false;
    if (is_record && declared_count >= record_kind_limit)
        return false;
    // The declaration is built in made and copied here only once it is whole, so a line that fails
    // leaves the layout in force, or the count of records, as it was.
    record_kind &kind = is_record ? declared[declared_count] : current_layout;
    record_kind made;
    std::memset(&made, 0, sizeof made);
    std::snprintf(made.name, sizeof made.name, "%s", name);

    char token[layout_token_size];
    const char *after_name = *cursor;
    // A look ahead: a layout with nothing after its name, such as "layout u16", names a single
    // type. Otherwise the cursor goes back to just after the name and the size is read again as a
    // token.
    if (!is_record && !next_token(cursor, token, sizeof token)) {
        if (std::strlen(name) >= type_name_size)
            return false;
        *cursor = after_name;
        // A negative count marks the single-type layout. typed_values then applies fields[0] to
        // each value on a line, however many there are.
        made.field_count = -1;
        std::memcpy(made.fields[0].type, name, std::strlen(name) + 1);
        made.fields[0].shift = -1;
        kind = made;
        layout_given = true;
        return true;
    }
    *cursor = after_name;
    if (!next_token(cursor, token, sizeof token)) {
        assets_report("the asset %s has a layout this game does not read", r->piece_name);
        return false;
    }
    // Base 0 takes decimal, 0x for hexadecimal and a leading 0 for octal. A size of 0 turns off
    // the length check at the end of typed_record.
    made.size = std::strtoll(token, nullptr, 0);
    while (made.field_count < record_field_limit && next_token(cursor, token, sizeof token)) {
        if (!read_field(r, token, &made.fields[made.field_count])) {
            assets_report("the asset %s has a layout this game does not read", r->piece_name);
            return false;
        }
        made.field_count++;
    }
    if (made.field_count == 0) {
        assets_report("the asset %s has a layout this game does not read", r->piece_name);
        return false;
    }
    kind = made;
    if (is_record)
        declared_count++;
    else
        layout_given = true;
    return true;
}

const record_kind *declared_record(const char *name)
{
    // The search runs in order of declaration, so of two records with the same name the first
    // stays in force.
    for (int i = 0; i < declared_count; i++)
        if (std::strcmp(declared[i].name, name) == 0)
            return &declared[i];
    return nullptr;
}

}  // namespace

// The width comes from digits found anywhere in the name, so "u16" is 2 and "b24" is 3. A name
// without such digits, "text" among them, counts as one byte.
uint32_t type_width(const char *type)
{
    if (begins_with(type, "rgb555"))
        return 2;
    if (std::strstr(type, "32"))
        return 4;
    if (std::strstr(type, "24"))
        return 3;
    if (std::strstr(type, "16"))
        return 2;
    return 1;
}

// Yields the next token of the current line, or 0 at its end, without passing the line feed;
// next_line does that. A token too long for out is cut to fit without a report, yet the cursor
// passes all of it.
int next_token(const char **cursor, char *out, uint64_t out_size)
{
    const char *p = *cursor;
    while (is_blank(*p))
        p++;
    *cursor = p;
    if (*p == '\n' || *p == '\0')
        return 0;
    // A '#' before a hexadecimal digit is taken for a colour. "# note" is therefore a comment, but
    // "#add" is a token, because 'a' is a digit.
    if (*p == '#' && !is_hex(p[1]))
        return 0;  // a comment: the cursor stays on it, so the line yields nothing more
    const char *start = p;
    if (*p == '"') {
        p++;
        while (*p && *p != '\n' && *p != '"') {
            // The character after a backslash is passed over with it, so an escaped quote does not
            // close the text. The escape stays in the token for put_text to resolve.
            if (*p == '\\' && p[1] && p[1] != '\n')
                p++;
            p++;
        }
        if (*p == '"')
            p++;
    } else {
        while (*p && !is_space(*p))
            p++;
    }
    if (out_size > 0) {
        uint64_t n = static_cast<uint64_t>(p - start);
        if (n > out_size - 1)
            n = out_size - 1;
        std::memcpy(out, start, static_cast<size_t>(n));
        out[n] = '\0';
    }
    // Whatever touches a closing quote is skipped, so "ab"cd yields only "ab". For a token without
    // quotes the cursor already stands at its end.
    while (*p && !is_space(*p))
        p++;
    *cursor = p;
    return 1;
}

// Writes the value low byte first and, above one byte, marks each byte with its unit's width and
// its place in it: 0x1234 gives 34 12 with unit_mark(2, 0) and unit_mark(2, 1). Room is checked
// first, so the index into units stays within capacity.
int put(values_reader *reader, uint64_t value, uint32_t width)
{
    if (!room_for(reader, width))
        return 0;
    if (width > 1 && !marks_ready(reader))
        return 0;
    for (uint32_t i = 0; i < width; i++) {
        if (width > 1)
            reader->units[reader->written] = unit_mark(width, i);
        reader->bytes[reader->written++] = static_cast<uint8_t>(value >> (8 * i));
    }
    return 1;
}

// With fill_lines set, each line must begin with "bytes" or "fill"; without it, every token is a
// value. A width of 2 makes marked words, another width plain bytes, and digits above the width
// are dropped, so 1FF as a byte is FF.
int hex_values(values_reader *reader, const char *text, uint32_t width, int fill_lines)
{
    const char *cursor = text;
    do {
        char token[value_token_size];
        if (fill_lines) {
            // In a do loop, continue goes on to the condition, so next_line still runs and an
            // empty line is simply passed.
            if (!next_token(&cursor, token, sizeof token))
                continue;
            if (std::strcmp(token, "fill") == 0) {
                char value[fill_value_size], count[fill_count_size];
                if (!next_token(&cursor, value, sizeof value) ||
                    !next_token(&cursor, count, sizeof count))
                    return 0;
                uint64_t b = 0;
                if (!hex_token(reader, value, &b))
                    return 0;
                // The value is hexadecimal but the count is decimal: "fill FF 10" writes ten bytes
                // of FF.
                const uint64_t n = std::strtoull(count, nullptr, 10);
                // This must come before the memset, which has no limit of its own. It also keeps n
                // within the 32-bit capacity, so the cast below loses nothing.
                if (!room_for(reader, n))
                    return 0;
                std::memset(reader->bytes + reader->written, static_cast<int>(b & 0xFF),
                            static_cast<size_t>(n));
                reader->written += static_cast<uint32_t>(n);
                continue;
            }
            if (std::strcmp(token, "bytes") != 0) {
                assets_report("the asset %s has a line this format does not take",
                              reader->piece_name);
                return 0;
            }
        }
        while (next_token(&cursor, token, sizeof token)) {
            uint64_t v = 0;
            if (!hex_token(reader, token, &v))
                return 0;
            if (width == 2) {
                if (!put(reader, v & 0xFFFF, 2))
                    return 0;
            } else if (!put_plain(reader, v & 0xFF, 1)) {
                return 0;
            }
        }
    } while (next_line(&cursor));
    return 1;
}

// The field's type decides first, for texts and colours; otherwise a sign or digit at the front
// means a number and anything else a name. The field's shift is not applied here: typed_record has
// already combined HIGH:LOW.
int typed_value(values_reader *reader, const char *text, const record_field *field)
{
    const char *type = field->type;
    if (std::strcmp(type, "text") == 0)
        return put_text(reader, text);
    if (begins_with(type, "rgb555"))
        return put_colour(reader, text, type);
    if (text[0] == '+' || text[0] == '-' || (text[0] >= '0' && text[0] <= '9')) {
        // Base 0 again, so 0x1F is 31 and 010 is 8. A number beyond 64 bits comes back as the
        // nearest limit, which put_number refuses for every type.
        const long long v = std::strtoll(text, nullptr, 0);
        return put_number(reader, v, type, text);
    }
    // A name may carry an offset after '+', in hexadecimal: NAME+10 is the name's address plus 16.
    // A name of name_limit characters or more is not looked up and is reported as unknown.
    const size_t name_length = std::strcspn(text, "+");
    const asset_name *found = nullptr;
    if (name_length < name_limit) {
        char name[name_limit];
        std::memcpy(name, text, name_length);
        name[name_length] = '\0';
        found = find_name(reader->region, name);
    }
    uint64_t offset = 0;
    if (!found || (text[name_length] == '+' && !hex_place(text + name_length + 1, &offset))) {
        assets_report("the asset %s names %s, which the game does not know", reader->piece_name,
                      text);
        return 0;
    }
    // a known name whose offset takes the value past any type is a value too large, not an
    // unknown name
    if (offset > static_cast<uint64_t>(INT64_MAX) - found->address) {
        assets_report("the asset %s has a value too large for its type: %s", reader->piece_name, text);
        return 0;
    }
    return put_number(reader, static_cast<int64_t>(found->address + offset), type, text);
}

int typed_record(values_reader *reader, const char **cursor, const record_kind *kind,
                 const char *first_value)
{
    // Kept for the size check at the end, which counts only the bytes of this record.
    const uint32_t start = reader->written;
    // A line of the current layout has already given up its first value to typed_values, which
    // passes it as first_value. A line that begins with a record's name passes null, and every
    // value is then read from the cursor.
    bool first_used = first_value == nullptr;
    char token[first_token_size];
    for (int i = 0; i < kind->field_count; i++) {
        const record_field &f = kind->fields[i];
        const uint32_t w = type_width(f.type);
        if (f.fixed) {
            // read_field cleared the bytes it did not fill, so all four can be joined and the
            // type's width picks those to write. A fixed field takes no token from the line.
            const uint64_t v = static_cast<uint64_t>(f.fixed_bytes[0]) | uint64_t{f.fixed_bytes[1]} << 8 |
                               uint64_t{f.fixed_bytes[2]} << 16 | uint64_t{f.fixed_bytes[3]} << 24;
            if (!(is_plain_type(f.type) ? put_plain(reader, v, w) : put(reader, v, w)))
                return 0;
            continue;
        }
        const char *value;
        if (!first_used) {
            value = first_value;
            first_used = true;
        } else if (next_token(cursor, token, sizeof token)) {
            value = token;
        } else {
            assets_report("the asset %s has a record that is not as its layout says",
                          reader->piece_name);
            return 0;
        }
        // HIGH and LOW are hexadecimal. With a shift of 12, 3:10 is 3 << 12 | 0x10, or 0x3010. It
        // goes on as the decimal text 12304, because typed_value would not read bare hexadecimal
        // digits as such, and there the range of the type is checked.
        if (f.shift >= 0) {
            const char *colon = std::strchr(value, ':');
            uint64_t high = 0, low = 0;
            if (!colon || !hex_place(value, &high) || !hex_place(colon + 1, &low)) {
                assets_report("the asset %s has %s where HIGH:LOW goes", reader->piece_name, value);
                return 0;
            }
            if (high > UINT64_MAX >> f.shift) {  // the shift would drop its top digits
                assets_report("the asset %s has a value too large for its type: %s", reader->piece_name, value);
                return 0;
            }
            char decimal[32];
            std::snprintf(decimal, sizeof decimal, "%" PRIu64, high << f.shift | low);
            if (!typed_value(reader, decimal, &f))
                return 0;
        } else if (!typed_value(reader, value, &f)) {
            return 0;
        }
    }
    // A value left over on the line is as wrong as one too few; a comment is not a token and may
    // follow.
    const bool more = next_token(cursor, token, sizeof token);
    if (more || (kind->size != 0 && kind->size != static_cast<int64_t>(reader->written - start))) {
        assets_report("the asset %s has a record that is not as its layout says", reader->piece_name);
        return 0;
    }
    return 1;
}

// Each line is a declaration, a run of plain bytes, a declared record or values of the current
// layout, tried in that order. Declarations hold for the lines below them, and the keywords come
// before any record with the same name.
int typed_values(values_reader *reader, const char *text)
{
    layout_given = false;
    declared_count = 0;
    const char *cursor = text;
    do {
        static char first[first_token_size];  // large: kept off the stack
        if (!next_token(&cursor, first, sizeof first))
            continue;
        if (std::strcmp(first, "layout") == 0 || std::strcmp(first, "record") == 0) {
            if (!read_declaration(reader, &cursor, first[0] == 'r'))
                return 0;
            continue;
        }
        if (std::strcmp(first, "bytes") == 0) {
            char token[value_token_size];
            while (next_token(&cursor, token, sizeof token)) {
                uint64_t v = 0;
                if (!hex_token(reader, token, &v) || !put_plain(reader, v & 0xFF, 1))
                    return 0;
            }
            continue;
        }
        // Tried before the layout check, so a text made up only of declared records needs no
        // layout.
        if (const record_kind *kind = declared_record(first)) {
            if (!typed_record(reader, &cursor, kind, nullptr))
                return 0;
            continue;
        }
        if (!layout_given) {
            assets_report("the asset %s has values before its layout", reader->piece_name);
            return 0;
        }
        const char *value = first;
        static char after_label[first_token_size];
        // A token that begins with '[' is a label for the reader of the text: it is skipped, and a
        // line with nothing after it writes nothing.
        if (first[0] == '[') {
            if (!next_token(&cursor, after_label, sizeof after_label))
                continue;
            value = after_label;
        }
        if (current_layout.field_count < 0) {
            static char token[first_token_size];
            if (!typed_value(reader, value, &current_layout.fields[0]))
                return 0;
            while (next_token(&cursor, token, sizeof token))
                if (!typed_value(reader, token, &current_layout.fields[0]))
                    return 0;
            continue;
        }
        if (!typed_record(reader, &cursor, &current_layout, value))
            return 0;
    } while (next_line(&cursor));
    return 1;
}

// Joins a three-byte unit and an unmarked byte right after it into one four-byte unit: marks for
// places 0, 1 and 2 of three, then 0, become places 0 to 3 of four. Only the marks change, not the
// bytes. A unit followed by a marked byte stays as it is.
void host_order(asset_piece *piece)
{
    if (!piece->units)
        return;
    // Starting at 3 keeps i - 3 from wrapping, and a piece of fewer than four bytes is left alone.
    for (uint64_t i = 3; i < piece->size; i++)
        if (piece->units[i - 3] == unit_mark(3, 0) && piece->units[i] == 0)
            for (uint32_t k = 0; k < 4; k++)
                piece->units[i - 3 + k] = unit_mark(4, k);
}
