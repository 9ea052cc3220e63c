// The words of a line of a file a player may write by hand (velmora.ini, controls.ini,
// wheel_devices.txt): blanks, spaces and tabs, stand between them.
#pragma once

#include <string_view>

constexpr bool text_is_blank(char c) { return c == ' ' || c == '\t'; }

// A player's note: a line (its blanks before it left out) that starts with ";" or "#".
constexpr bool text_is_note(std::string_view t) { return !t.empty() && (t.front() == ';' || t.front() == '#'); }

// The text without the blanks before it.
constexpr std::string_view text_trim_front(std::string_view t)
{
    while (!t.empty() && text_is_blank(t.front()))
        t.remove_prefix(1);
    return t;
}

// The text without the blanks after it; and_returns takes carriage returns there too, which
// a line saved with "\r\r\n" keeps before its end.
constexpr std::string_view text_trim_back(std::string_view t, bool and_returns = false)
{
    while (!t.empty() && (text_is_blank(t.back()) || (and_returns && t.back() == '\r')))
        t.remove_suffix(1);
    return t;
}

// A value up to its first blank: a number or a word after the sign, without the player's note
// after it ("volume = 7   # loud", "two_players=vertical ; screen 1 on top").
constexpr std::string_view text_first_word(std::string_view value)
{
    size_t n = 0;
    while (n < value.size() && !text_is_blank(value[n]))
        n++;
    return value.substr(0, n);
}
