/*
 * Shared helpers for the line functions: they prefix messages with the reader's name and line, and
 * split or convert values. The bool helpers print their own refusal, so a caller that gets false
 * has nothing more to say.
 */
#include "host/text_reader.h"

#include "board/script.h"
#include "host/text_words.h"

#include <cstdarg>
#include <cstring>

void text_reader_refuse(const text_reader &r, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    text_lines_say_list(r.name, r.line, format, args);
    va_end(args);
}

void text_reader_unknown(const text_reader &r, std::string_view word, const char *kind)
{
    // The temporary text_shown_word lives until the whole call ends, so its chars stay valid while
    // the message is formatted.
    text_reader_refuse(r, "\"%s\" names no %s; the line is left out", text_shown_word(word).chars, kind);
}

bool text_reader_key_value(const text_reader &r, std::string_view line, std::string_view *key,
                           std::string_view *value)
{
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        text_reader_refuse(r, "the line has no \"=\"; it is left out");
        return false;
    }
    *key = line.substr(0, equals);
    *value = line.substr(equals + 1);
    return true;
}

bool text_reader_number(const text_reader &r, std::string_view value, const char *key, int32_t kept, int32_t *out)
{
    value = text_first_word(value);
    char digits[text_line_most + 1];
    // a NUL would hide the word's tail from the parser
    const bool fits = value.size() < sizeof digits && value.find('\0') == std::string_view::npos;
    // A view has no terminating zero, so the word is copied and ended here; without fits, digits
    // stays unfilled and the && below keeps it from being parsed.
    if (fits) {
        std::memcpy(digits, value.data(), value.size());
        digits[value.size()] = '\0';
    }
    if (fits && parse_signed(digits, out))
        return true;
    text_reader_refuse(r, "%s takes a whole number; it stays %d", key, static_cast<int>(kept));
    return false;
}
