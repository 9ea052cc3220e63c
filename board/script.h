// Control script: timed input events that replace the player's devices, for repeatable runs.
// One command a line: FRAME ACTION [ARGUMENTS]; see zeb_script_load.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int zeb_script_input_count = 18;
constexpr size_t zeb_script_line_limit = 255;  // characters a line, without its line feed
constexpr size_t zeb_script_word_limit = 31;   // characters a word

enum : uint8_t {
    zeb_event_press = 0,
    zeb_event_hold = 1,
    zeb_event_release = 2,
    zeb_event_analog = 3,
    zeb_event_dip = 4,
    zeb_event_poke = 5,
};

struct zeb_script_event {
    uint64_t frame;     // board frame
    int32_t line;       // source line number
    uint8_t kind;       // zeb_event_press ... zeb_event_poke
    uint8_t index;      // input number, analog channel or switch number
    uint32_t frames;    // press length
    uint32_t address;   // poke
    int32_t halfword;   // poke: the halfword the byte is written as part of, -1 when none
    uint8_t value;      // analog position, dip on (1) or off (0), poke byte
};

struct zeb_script {
    zeb_script_event *events;  // heap array, sorted by frame then line
    size_t event_count;
    size_t next_event;
    uint64_t end_frame;        // game frame at which the run ends, 0 = none
    uint64_t release_frame[zeb_script_input_count];  // 0 = none
};

// One script input: the bit of an active-low input byte of an I/O chip (chip 1 or 2).
struct zeb_script_control {
    const char *name;
    uint8_t chip;
    uint8_t port;
    uint8_t bit;
};
extern const zeb_script_control zeb_script_controls[zeb_script_input_count];

struct zeb_script_analog {
    const char *name;
    uint8_t channel[2];  // for player 1 and player 2
};
extern const zeb_script_analog zeb_script_analogs[3];

// Reads and checks a whole script file; on failure one message goes into the buffer and the
// result is null.
zeb_script *zeb_script_load(const char *path, char *error, size_t error_size);
// The same from bytes in memory; `name` stands for the path in messages.
zeb_script *zeb_script_parse(const char *name, const char *text, size_t length, char *error,
                             size_t error_size);
void zeb_script_free(zeb_script *script);
// The game frame at which the script ends (0: none or no script).
uint64_t zeb_script_frames(const zeb_script *script);
// Applies everything due at board frame f; called at every vertical blank start.
void zeb_script_apply(zeb_script *script, uint64_t frame);

// qsort order of events: by frame, then by line.
int compare_events(const void *a, const void *b);
// Whole-text unsigned number in base 10 or 16: false for empty text, a sign, trailing
// characters or overflow.
bool parse_unsigned(const char *text, int base, uint64_t *out);
// Whole-text decimal number of length bytes: an optional "-" (and "+" where plus_allowed), then
// digits alone; false for no digit or any other character. A value past int32 stays at a bound
// beyond it, so that a range check refuses it, never wraps it into range.
bool parse_decimal(const char *text, size_t length, bool plus_allowed, int64_t *out);
// Whole-text decimal int32, "-" allowed: false for empty text, "+", blanks, trailing
// characters or a value outside int32 (what sscanf's %d would take or leave undefined).
bool parse_signed(const char *text, int32_t *out);
