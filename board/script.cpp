// Control script loading and application. The text comes from outside: every line and word is
// bounded, and an over-long one is an error of its line, never cut into more lines or words.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "board/board.h"
#include "board/script.h"

// Turns a text of timed commands into a sorted array of events, then plays that array into the
// board's state frame by frame. zeb_script_load reads the bytes and hands them to
// zeb_script_parse, which cuts lines, splits words and has parse_command check each command and
// append its event. The first error frees the partial script and gives null. zeb_script_apply
// walks the events with the cursor next_event, which moves forward alone, so an event is not
// replayed for an earlier frame. The order of this table is the input number that events store and
// release_frame is indexed by.
const zeb_script_control zeb_script_controls[zeb_script_input_count] = {
    {"shift_up1", 1, 0, 0x01},   {"shift_down1", 1, 0, 0x02}, {"music1", 1, 1, 0x01},
    {"previous1", 1, 1, 0x02},   {"next1", 1, 1, 0x04},       {"shift_up2", 2, 0, 0x01},
    {"shift_down2", 2, 0, 0x02}, {"music2", 2, 1, 0x01},      {"previous2", 2, 1, 0x02},
    {"next2", 2, 1, 0x04},       {"service", 1, 4, 0x01},     {"test", 1, 4, 0x02},
    {"coin1", 1, 4, 0x04},       {"start1", 1, 4, 0x10},      {"service2", 2, 4, 0x01},
    {"test2", 2, 4, 0x02},       {"coin2", 2, 4, 0x04},       {"start2", 2, 4, 0x10},
};

// Each pair is indexed by player - 1, so "gas 2" drives channel 6. find_analog repeats the table's
// length as its loop bound.
const zeb_script_analog zeb_script_analogs[3] = {
    {"wheel", {0, 3}},
    {"gas", {1, 6}},
    {"brake", {2, 7}},
};

namespace {

constexpr size_t first_capacity = 64;
constexpr int max_words = 6;  // one more than a command may have, to tell "too many"
// Length of a press without FRAMES: pressed at frame 10, the input comes up when frame 14 is
// applied.
constexpr uint64_t press_default = 4;
constexpr uint64_t press_limit = 100000;
constexpr int32_t line_number_limit = INT32_MAX;

using word = std::string_view;

// A word as a C string for parse_unsigned and the messages (words are at most 31 characters).
struct word_text {
    // The extra byte holds the terminating NUL after a word of full length.
    char text[zeb_script_word_limit + 1];
    explicit word_text(word w)
    {
        // split_line has already refused longer words; the bound keeps the copy inside the buffer
        // for a view from anywhere else.
        const size_t n = w.size() < zeb_script_word_limit ? w.size() : zeb_script_word_limit;
        std::memcpy(text, w.data(), n);
        text[n] = 0;
    }
};

// Takes no sign, so "+" (an empty rest) and "++5" (a rest of "+5") both fail as relative frames.
bool number(word w, int base, uint64_t *out)
{
    // a NUL inside the word would hide its tail from the C string: not a number
    if (w.find('\0') != word::npos)
        return false;
    return parse_unsigned(word_text(w).text, base, out);
}

// Unlike isspace, this does not depend on the locale and is defined for negative char values.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// State carried through one parse: where messages go, the script being filled and the current
// line, counted from 1. The error buffer may be null or of size zero; a failure then shows in the
// return values alone.
struct parser {
    const char *name;
    char *error;
    size_t error_size;
    zeb_script *script;
    int32_t line;

    // The format is argument 2 because the hidden this pointer counts as argument 1.
    void fail(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (!error || error_size == 0)
            return;
        char message[160];
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
        std::snprintf(error, error_size, "%s:%d: %s", name, static_cast<int>(line), message);
    }

    // For failures that belong to no one line, so the message carries no line number.
    void fail_file(const char *what)
    {
        if (error && error_size)
            std::snprintf(error, error_size, "%s: %s", name, what);
    }

    // The capacity belongs to zeb_script_parse, since the array does not grow once parsing ends.
    // It doubles from 64, so appending stays cheap for long scripts.
    bool add(const zeb_script_event &e, size_t &capacity)
    {
        if (script->event_count == capacity) {
            const size_t grown = capacity ? capacity * 2 : first_capacity;
            // The result goes through p first: if realloc fails, events still points to the old
            // block, which zeb_script_free then releases.
            void *p = std::realloc(script->events, grown * sizeof(zeb_script_event));
            if (!p) {
                fail_file("out of memory");
                return false;
            }
            script->events = static_cast<zeb_script_event *>(p);
            capacity = grown;
        }
        script->events[script->event_count++] = e;
        return true;
    }
};

// Exact, case-sensitive match; the result indexes both zeb_script_controls and release_frame.
int find_control(word w)
{
    for (int i = 0; i < zeb_script_input_count; i++)
        if (w == zeb_script_controls[i].name)
            return i;
    return -1;
}

int find_analog(word w)
{
    for (int i = 0; i < 3; i++)
        if (w == zeb_script_analogs[i].name)
            return i;
    return -1;
}

// One command line (comment stripped, not blank). Returns false after reporting a line error.
bool parse_command(parser &p, const word *words, int count, uint64_t &base, size_t &capacity)
{
    // A count of 6 means six or more words, as split_line stops there.
    if (count < 2 || count > 5) {
        p.fail("expected 'FRAME ACTION [ARGUMENTS]'");
        return false;
    }
    // The views have no NUL at their end, so messages print this copy with %s.
    const word_text frame_text(words[0]);
    uint64_t frame = 0;
    if (words[0].empty() || words[0][0] == '-') {
        p.fail("bad frame '%s'", frame_text.text);
        return false;
    }
    // Relative to the command before it: after "100 press coin1", "+20" is frame 120 and a
    // following "+5" is 125.
    if (words[0][0] == '+') {
        uint64_t n;
        // a relative frame past the last board frame would wrap to an early one
        if (!number(words[0].substr(1), 10, &n) || n > UINT64_MAX - base) {
            p.fail("bad relative frame '%s'", frame_text.text);
            return false;
        }
        frame = base + n;
    } else if (!number(words[0], 10, &frame)) {
        p.fail("bad frame '%s'", frame_text.text);
        return false;
    }
    // Absolute frames move the base too, even backwards; the sort at the end of the parse puts the
    // events in order.
    base = frame;

    const word action = words[1];
    const word_text action_text(action);
    zeb_script_event e{};
    e.frame = frame;
    e.line = p.line;
    // Zero is a valid halfword address, so the cleared record needs -1 to say there is none.
    e.halfword = -1;

    if (action == "press" || action == "hold" || action == "release") {
        const bool press = action == "press";
        if (press ? (count < 3 || count > 4) : count != 3) {
            p.fail("expected '%s INPUT%s'", action_text.text, press ? " [FRAMES]" : "");
            return false;
        }
        const int input = find_control(words[2]);
        if (input < 0) {
            p.fail("unknown input '%s'", word_text(words[2]).text);
            return false;
        }
        uint64_t frames = press_default;
        // Just a press can have four words here. The limit also keeps the count within the event's
        // 32-bit field.
        if (count == 4 && (!number(words[3], 10, &frames) || frames < 1 || frames > press_limit)) {
            p.fail("bad frame count '%s'", word_text(words[3]).text);
            return false;
        }
        e.kind = press ? zeb_event_press : action == "hold" ? zeb_event_hold : zeb_event_release;
        e.index = static_cast<uint8_t>(input);
        e.frames = static_cast<uint32_t>(frames);
        return p.add(e, capacity);
    }
    const int analog = find_analog(action);
    if (analog >= 0) {
        uint64_t player, position;
        // The order of these tests matters: the count guards words[2] and words[3], and player and
        // position have no value until number succeeds.
        if (count != 4 || !number(words[2], 10, &player) || player < 1 || player > 2 ||
            !number(words[3], 10, &position) || position > 255) {
            p.fail("expected '%s PLAYER POSITION' with PLAYER 1-2 and POSITION 0-255", action_text.text);
            return false;
        }
        e.kind = zeb_event_analog;
        e.index = zeb_script_analogs[analog].channel[player - 1];
        e.value = static_cast<uint8_t>(position);
        return p.add(e, capacity);
    }
    if (action == "dip") {
        uint64_t sw;
        if (count != 4 || !number(words[2], 10, &sw) || sw < 1 || sw > 4 ||
            (words[3] != "on" && words[3] != "off")) {
            p.fail("expected 'dip SWITCH on|off' with SWITCH 1-4");
            return false;
        }
        e.kind = zeb_event_dip;
        // The switch number stays 1 to 4 here; zeb_script_apply subtracts one to get the bit.
        e.index = static_cast<uint8_t>(sw);
        e.value = words[3] == "on";
        return p.add(e, capacity);
    }
    if (action == "poke") {
        uint64_t address = 0, value = 0, halfword = 0;
        bool ok = (count == 4 || count == 5) && number(words[2], 16, &address) && address <= 0xFFFFFF &&
                  number(words[3], 16, &value) && value < 0x100;
        // The halfword may start at the byte or one below it: address 201 goes with halfword 200
        // or 201. zeb_script_apply relies on this for a shift of 0 or 8.
        if (ok && count == 5)
            ok = number(words[4], 16, &halfword) && halfword <= 0xFFFFFF &&
                 (halfword == address || halfword + 1 == address);
        if (!ok) {
            p.fail("expected 'poke ADDRESS VALUE [HALFWORD]' in hexadecimal: a 24-bit address, a byte, "
                   "the halfword it is a byte of");
            return false;
        }
        e.kind = zeb_event_poke;
        e.address = static_cast<uint32_t>(address);
        e.value = static_cast<uint8_t>(value);
        e.halfword = count == 5 ? static_cast<int32_t>(halfword) : -1;
        return p.add(e, capacity);
    }
    if (action == "end") {
        if (count != 2) {
            p.fail("expected 'end' with no arguments");
            return false;
        }
        // the run ends at FRAME + 1; the last frame number would wrap that to "no end"
        if (frame == UINT64_MAX) {
            p.fail("bad frame '%s'", frame_text.text);
            return false;
        }
        // The earliest end wins, wherever it stands: ends at 500 and 300 give 301. It is kept in
        // the script itself and adds no event.
        if (p.script->end_frame == 0 || frame + 1 < p.script->end_frame)
            p.script->end_frame = frame + 1;
        return true;
    }
    p.fail("unknown action '%s'", action_text.text);
    return false;
}

// Splits a line (without its line feed) into at most max_words words; false after a line error.
bool split_line(parser &p, word line, word *words, int &count)
{
    // The words are views into the caller's text, valid while that text lives.
    count = 0;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_space(line[i]))
            i++;
        // Trailing blanks end here without making an empty word, and a blank line leaves count at
        // 0.
        if (i == line.size())
            break;
        size_t end = i;
        while (end < line.size() && !is_space(line[end]))
            end++;
        if (count == max_words)
            break;  // more words than any command has: the count says so
        const word w = line.substr(i, end - i);
        if (w.size() > zeb_script_word_limit) {
            p.fail("word longer than %zu characters", zeb_script_word_limit);
            return false;
        }
        words[count++] = w;
        i = end;
    }
    return true;
}

}  // namespace

bool parse_unsigned(const char *text, int base, uint64_t *out)
{
    // strtoull would accept a sign and turn "-1" into the largest value, so signs are refused
    // first.
    if (!text || !*text || *text == '+' || *text == '-' || (base != 10 && base != 16))
        return false;
    // strtoull skips leading blanks, which would let " 12" pass as a whole-text number.
    for (const char *c = text; *c; c++)
        if (is_space(*c))
            return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // look like a failure.
    errno = 0;
    char *end = nullptr;
    // In base 16 strtoull also takes an optional 0x, so "F1" and "0xF1" both give 241.
    const unsigned long long v = std::strtoull(text, &end, base);
    if (end == text || *end != 0 || errno == ERANGE)
        return false;
    *out = v;
    return true;
}

// Works by length, so the text needs no terminating NUL. The output is left alone on failure.
bool parse_decimal(const char *text, size_t length, bool plus_allowed, int64_t *out)
{
    size_t i = 0;
    bool negative = false;
    if (i < length && (text[i] == '-' || (plus_allowed && text[i] == '+')))
        negative = text[i++] == '-';
    if (i == length)
        return false;
    int64_t v = 0;
    for (; i < length; i++) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        // Later digits are still checked but no longer added: 99999999999 stops at 9999999999. The
        // largest possible result is INT32_MAX * 10 + 9, far inside int64.
        if (v <= INT32_MAX)
            v = v * 10 + (text[i] - '0');
    }
    *out = negative ? -v : v;
    return true;
}

bool parse_signed(const char *text, int32_t *out)
{
    int64_t v = 0;
    // The sign is applied in 64 bits, so -2147483648 passes although its positive form does not
    // fit int32.
    if (!text || !parse_decimal(text, std::strlen(text), false, &v) || v < INT32_MIN || v > INT32_MAX)
        return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// qsort is not stable, so the line number settles equal frames in file order. A line makes at most
// one event, so no two events of a script tie.
int compare_events(const void *a, const void *b)
{
    const auto *x = static_cast<const zeb_script_event *>(a);
    const auto *y = static_cast<const zeb_script_event *>(b);
    if (x->frame != y->frame)
        return x->frame < y->frame ? -1 : 1;
    return (x->line > y->line) - (x->line < y->line);
}

// The caller owns the result and releases it with zeb_script_free. An empty text gives an empty
// script, not null.
zeb_script *zeb_script_parse(const char *name, const char *text, size_t length, char *error,
                             size_t error_size)
{
    if (error && error_size)
        error[0] = 0;
    parser p{name ? name : "", error, error_size, nullptr, 0};
    // The zeroed record already means no events, cursor at the start, no end frame and no pending
    // releases.
    p.script = static_cast<zeb_script *>(std::calloc(1, sizeof(zeb_script)));
    if (!p.script) {
        p.fail_file("out of memory");
        return nullptr;
    }
    size_t capacity = 0;
    uint64_t base = 0;
    size_t at = 0;
    while (at < length) {
        if (p.line == line_number_limit) {
            p.fail_file("too many lines");
            zeb_script_free(p.script);
            return nullptr;
        }
        p.line++;
        const void *nl = std::memchr(text + at, '\n', length - at);
        const size_t end = nl ? static_cast<size_t>(static_cast<const char *>(nl) - text) : length;
        word line(text + at, end - at);
        // A last line without a line feed ends the loop here, and a final line feed does not start
        // another line.
        at = nl ? end + 1 : length;
        // a CR before the line feed belongs to the line ending, not to the line's length
        const size_t counted = !line.empty() && line.back() == '\r' ? line.size() - 1 : line.size();
        // Checked before the comment is stripped, so comment characters count towards the limit.
        if (counted > zeb_script_line_limit) {
            p.fail("line longer than %zu characters", zeb_script_line_limit);
            zeb_script_free(p.script);
            return nullptr;
        }
        // A hash starts a comment even inside a word: "coin1#x" leaves "coin1".
        const size_t hash = line.find('#');
        if (hash != word::npos)
            line = line.substr(0, hash);
        word words[max_words];
        int count;
        if (!split_line(p, line, words, count)) {
            zeb_script_free(p.script);
            return nullptr;
        }
        if (count == 0)
            continue;
        if (!parse_command(p, words, count, base, capacity)) {
            zeb_script_free(p.script);
            return nullptr;
        }
    }
    // The test also keeps a null array, left when no command made an event, away from qsort.
    if (p.script->event_count > 1)
        std::qsort(p.script->events, p.script->event_count, sizeof(zeb_script_event), compare_events);
    return p.script;
}

zeb_script *zeb_script_load(const char *path, char *error, size_t error_size)
{
    if (error && error_size)
        error[0] = 0;
    std::FILE *f = std::fopen(path, "rb");
    char *text = nullptr;
    size_t length = 0, capacity = 0;
    bool ok = f != nullptr;
    bool memory = true;
    while (ok) {
        // Growing before each read leaves room for at least one byte, so a result of 0 from fread
        // means end of file or an error, not a full buffer.
        if (length == capacity) {
            const size_t grown = capacity ? capacity * 2 : 4096;
            char *p = static_cast<char *>(std::realloc(text, grown));
            if (!p) {
                ok = false;
                memory = false;
                break;
            }
            text = p;
            capacity = grown;
        }
        const size_t n = std::fread(text + length, 1, capacity - length, f);
        length += n;
        if (n == 0) {
            ok = !std::ferror(f);
            break;
        }
    }
    if (f)
        std::fclose(f);
    zeb_script *script = nullptr;
    if (ok)
        script = zeb_script_parse(path, text ? text : "", length, error, error_size);
    else if (error && error_size)
        std::snprintf(error, error_size, memory ? "%s: cannot be read" : "%s: out of memory", path);
    // The events hold numbers and no views into the text, so it can go as soon as parsing ends.
    std::free(text);
    return script;
}

void zeb_script_free(zeb_script *script)
{
    if (!script)
        return;
    std::free(script->events);
    std::free(script);
}

uint64_t zeb_script_frames(const zeb_script *script) { return script ? script->end_frame : 0; }

namespace {

uint8_t &input_byte(const zeb_script_control &c)
{
    return zeb_board.io_inputs[zeb_io_input_slot(c.port)][c.chip - 1];
}

// Inputs are active low: pressing start1 (bit 0x10) turns FF into EF and leaves the byte's other
// inputs alone.
void input_down(int i) { input_byte(zeb_script_controls[i]) &= static_cast<uint8_t>(~zeb_script_controls[i].bit); }
void input_up(int i) { input_byte(zeb_script_controls[i]) |= zeb_script_controls[i].bit; }

}  // namespace

void zeb_script_apply(zeb_script *script, uint64_t frame)
{
    if (!script)
        return;
    // Releases come before new events. A press at frame 10 for 4 frames ends at 14; another press
    // due at 14 then goes down again and stays down. In the other order the old release would undo
    // it.
    for (int i = 0; i < zeb_script_input_count; i++) {
        if (script->release_frame[i] != 0 && script->release_frame[i] <= frame) {
            input_up(i);
            script->release_frame[i] = 0;
        }
    }
    // Events older than this frame are applied too, so a skipped frame loses none of them.
    while (script->next_event < script->event_count && script->events[script->next_event].frame <= frame) {
        const zeb_script_event &e = script->events[script->next_event++];
        switch (e.kind) {
        case zeb_event_press:
            input_down(e.index);
            // Counted from the frame being applied, so a press applied late keeps its full length.
            // It replaces the release time of an earlier press.
            script->release_frame[e.index] = frame + e.frames;
            break;
        case zeb_event_hold:
            input_down(e.index);
            // Without this, the release of an earlier press would end the hold.
            script->release_frame[e.index] = 0;
            break;
        case zeb_event_release:
            input_up(e.index);
            script->release_frame[e.index] = 0;
            break;
        case zeb_event_analog:
            zeb_board.analog[e.index] = e.value;
            break;
        case zeb_event_dip: {
            // Switch 3 is bit 0x04; on clears the bit and off sets it.
            const uint8_t bit = static_cast<uint8_t>(1u << (e.index - 1));
            if (e.value)
                zeb_board.dip_switches[0] &= static_cast<uint8_t>(~bit);
            else
                zeb_board.dip_switches[0] |= bit;
            break;
        }
        default:  // poke
            if (e.halfword < 0) {
                zeb_write8(e.address, e.value);
            } else {
                const uint32_t h = static_cast<uint32_t>(e.halfword);
                const unsigned shift = (e.address - h) * 8;
                // The byte is merged into the halfword, low byte first: with 1234 at 200, writing
                // AB to address 201 gives AB34.
                const uint32_t v = (zeb_read16(h) & ~(0xFFu << shift)) | static_cast<uint32_t>(e.value) << shift;
                zeb_write16(h, v);
            }
            break;
        }
    }
}
