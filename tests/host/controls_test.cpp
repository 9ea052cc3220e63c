#include "host/controls.h"

#include "host/common/saves.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// The heading controls_text has to write before the settings. It is compared byte for byte, so a
// change to the writer's wording has to be made here as well.
constexpr char comment[] =
    "; The console's controls, a section a player: a control a line, its keys (SDL's names), then after |\n"
    "; its game controller buttons, triggers and sticks' ways (leftstickup, leftstickdown, rightstickup,\n"
    "; rightstickdown, rightstickleft, rightstickright: a trigger or a stick's way presses the gas and the\n"
    "; brake as far as it goes). OPTIONS > CONTROLS writes this file; it can be changed by hand too, and\n"
    "; there a control can have 2 keys and 3 buttons.\n";

// The whole file for untouched bindings. Several tests compare against it: the text in memory, the
// first write of a missing file, and the file after both players are set back to the defaults. The
// order of words is the order of slots: gas holds the trigger first and a second.
const std::string default_file = std::string(comment) +
                                 "version = 2\n"
                                 "\n[player 1]\n"
                                 "steer_left = Left | dpleft\n"
                                 "steer_right = Right | dpright\n"
                                 "gas = Up | righttrigger, a\n"
                                 "brake = Down | lefttrigger, b\n"
                                 "shift_up = Q | rightshoulder\n"
                                 "shift_down = A | leftshoulder\n"
                                 "music = Space | y\n"
                                 "song_back = [ | dpdown\n"
                                 "song_next = ] | dpup\n"
                                 "start = Return, 1 | start\n"
                                 "\n[player 2]\n"
                                 "steer_left = J | dpleft\n"
                                 "steer_right = L | dpright\n"
                                 "gas = I | righttrigger, a\n"
                                 "brake = K | lefttrigger, b\n"
                                 "shift_up = O | rightshoulder\n"
                                 "shift_down = U | leftshoulder\n"
                                 "music = H | y\n"
                                 "song_back = N | dpdown\n"
                                 "song_next = M | dpup\n"
                                 "start = 2 | start\n";

// Gives each test its own directory and the default bindings. The path names a file that does not
// exist until the test or controls_open writes it.
struct controls_file : ::testing::Test {
    temp_dir dir;
    std::string path;

    void SetUp() override
    {
        // While this is true nothing is saved, so a value left over from another test would make
        // the file checks fail.
        host_saves.script_runs = false;
        path = dir.file("controls.ini");
        controls_open(nullptr);  // the defaults, no file
    }
    void TearDown() override
    {
        host_saves.script_runs = false;
        // An empty path means no file, so a later binding cannot be saved into this test's
        // directory.
        host_controls.path[0] = '\0';
    }
};

// The returned length sets the string's size. A text that does not fit gives 0 and so an empty
// string.
std::string text_now()
{
    char text[8192];
    return std::string(text, controls_text(text, sizeof text));
}

// Reads the text over the defaults; the log it gave.
std::string read_controls(const std::string &file, int32_t *version = nullptr)
{
    // Only controls named in the text change, so without this reset the bindings of an earlier
    // case would show through. It comes before the capture, which then holds the reader's messages
    // alone.
    controls_open(nullptr);
    ::testing::internal::CaptureStderr();
    // The name only heads the messages, as in "controls.ini:1:"; the text comes from memory. Its
    // size is passed, so a text with a NUL inside goes in whole.
    const int32_t v = controls_read("controls.ini", reinterpret_cast<const uint8_t *>(file.data()), file.size());
    if (version)
        *version = v;
    return ::testing::internal::GetCapturedStderr();
}

using keys = std::array<int32_t, 2>;
using buttons = std::array<int32_t, 3>;

// The two key slots in order; 0 is an empty slot.
keys keys_of(int32_t player, int32_t control)
{
    const control_binding &b = control_bindings[player][control];
    return {b.key[0], b.key[1]};
}

// The three button slots in order. An empty slot is -1, because 0 is a real button,
// SDL_GAMEPAD_BUTTON_SOUTH. Codes below 26 are SDL's buttons; 26 and 27 are the left and right
// triggers, 28 and 29 the left stick up and down, and 30 to 33 the right stick up, down, left and
// right.
buttons buttons_of(int32_t player, int32_t control)
{
    const control_binding &b = control_bindings[player][control];
    return {b.button[0], b.button[1], b.button[2]};
}

} // namespace

TEST_F(controls_file, the_defaults_are_written_byte_for_byte)
{
    EXPECT_EQ(text_now(), default_file);
    // Shorter than the heading alone. The answer has to be 0 and not the length of a cut text,
    // which a caller could take for a whole file.
    char small[100];
    EXPECT_EQ(controls_text(small, sizeof small), 0u) << "a text that does not fit";
}

// Opening a path with no file both sets the defaults and writes them out. One key pair and one
// button triple are then checked in the table itself, player 2's included.
TEST_F(controls_file, a_missing_file_is_written_with_the_defaults)
{
    controls_open(path.c_str());
    EXPECT_EQ(read_file(path), default_file);
    EXPECT_EQ(keys_of(0, control_start), (keys{SDL_SCANCODE_RETURN, SDL_SCANCODE_1}));
    EXPECT_EQ(buttons_of(1, control_brake), (buttons{26, SDL_GAMEPAD_BUTTON_EAST, -1}));
}

// The upgrade adds a trigger to gas (27) and brake (26) in the first free slot, unless the control
// has that trigger already or all three slots are taken. Player 1's gas goes from {a} to {a, 27},
// while his brake with b, x and y stays as it is.
TEST_F(controls_file, a_version_1_file_gains_the_triggers_and_is_written_as_version_2)
{
    ASSERT_TRUE(write_file(path, "version = 1\n[player 1]\ngas = Up | a\nbrake = Down | b, x, y\n"
                                 "[player 2]\ngas = I | a, b, righttrigger\nbrake = K |\n"));
    controls_open(path.c_str());
    EXPECT_EQ(buttons_of(0, control_gas), (buttons{SDL_GAMEPAD_BUTTON_SOUTH, 27, -1}));
    EXPECT_EQ(buttons_of(0, control_brake),
              (buttons{SDL_GAMEPAD_BUTTON_EAST, SDL_GAMEPAD_BUTTON_WEST, SDL_GAMEPAD_BUTTON_NORTH}))
        << "no slot is free";
    EXPECT_EQ(buttons_of(1, control_gas), (buttons{SDL_GAMEPAD_BUTTON_SOUTH, SDL_GAMEPAD_BUTTON_EAST, 27}))
        << "a third 27 is enough: no second one";
    // "K |" names no button, so the trigger takes the first slot.
    EXPECT_EQ(buttons_of(1, control_brake), (buttons{26, -1, -1}));
    const std::string written = read_file(path);
    EXPECT_NE(written.find("version = 2\n"), std::string::npos);
    // The file named only gas and brake, so the steering lines come from the defaults. The added
    // trigger stands after a, not before it as in the default file.
    EXPECT_NE(written.find("\n[player 1]\nsteer_left = Left | dpleft\nsteer_right = Right | dpright\n"
                           "gas = Up | a, righttrigger\nbrake = Down | b, x, y\n"),
              std::string::npos)
        << written;

    // no version line is version 1 too; version 2 is left as it is
    ASSERT_TRUE(write_file(path, "gas = W | a\n"));
    controls_open(path.c_str());
    EXPECT_EQ(buttons_of(0, control_gas), (buttons{SDL_GAMEPAD_BUTTON_SOUTH, 27, -1}));
    // The same gas line under version 2 gains no trigger, so a player who takes the trigger out
    // does not get it back at the next start.
    const std::string own = "version = 2\n[player 1]\ngas = W | a\n";
    ASSERT_TRUE(write_file(path, own));
    controls_open(path.c_str());
    EXPECT_EQ(buttons_of(0, control_gas), (buttons{SDL_GAMEPAD_BUTTON_SOUTH, -1, -1}));
    // Opening does not fill in the controls a version 2 file leaves out; they have their defaults
    // in memory only.
    EXPECT_EQ(read_file(path), own);
}

TEST_F(controls_file, lines_bind_the_player_of_their_section)
{
    // Passes through four states: before any section, player 2, an unknown section, and back to
    // player 1. A line replaces the control's whole binding, so "gas = E" also clears the default
    // buttons, while a control with no line keeps its defaults.
    read_controls("gas = W | x\n[player 2]\ngas = E\n[player 3]\nbrake = R | a\n[player 1]\nmusic = T | b\n");
    EXPECT_EQ(keys_of(0, control_gas), (keys{SDL_SCANCODE_W, 0})) << "before any section: player 1";
    EXPECT_EQ(buttons_of(0, control_gas), (buttons{SDL_GAMEPAD_BUTTON_WEST, -1, -1}));
    EXPECT_EQ(keys_of(1, control_gas), (keys{SDL_SCANCODE_E, 0}));
    EXPECT_EQ(buttons_of(1, control_gas), (buttons{-1, -1, -1})) << "no | : no buttons";
    EXPECT_EQ(keys_of(0, control_brake), (keys{SDL_SCANCODE_DOWN, 0})) << "[player 3]'s lines are left out";
    EXPECT_EQ(keys_of(1, control_brake), (keys{SDL_SCANCODE_K, 0}));
    EXPECT_EQ(keys_of(0, control_music), (keys{SDL_SCANCODE_T, 0}));
}

TEST_F(controls_file, each_line_is_read_as_a_player_would_write_it)
{
    struct line_case {
        const char *line;
        int32_t control;
        keys k;
        buttons b;
        const char *log;  // a word that names nothing still takes its place, as none
    };
    // The first "=" ends the control's name, so later ones can belong to a key: "Keypad =" and "="
    // both bind. Empty words take no slot, so ", , W" puts W first. Words beyond two keys or three
    // buttons are dropped with no message. Case does not matter in key and button words. Comma and
    // bar separate words, so the keys with those names are spelled out. A ";" or "#" starts no
    // note here: "Return ; mine" is one unknown word.
    const line_case cases[] = {
        {"gas = Up | righttrigger, a", control_gas, {SDL_SCANCODE_UP, 0}, {27, 0, -1}, ""},
        {"  gas=W,E|x,y  \t", control_gas, {SDL_SCANCODE_W, SDL_SCANCODE_E}, {2, 3, -1}, ""},
        {"gas = W, E, R | a, b, x, y", control_gas, {SDL_SCANCODE_W, SDL_SCANCODE_E}, {0, 1, 2}, ""},
        {"gas = , , W | , a", control_gas, {SDL_SCANCODE_W, 0}, {0, -1, -1}, ""},
        {"gas = Bogus, Up | nothing, a", control_gas, {0, SDL_SCANCODE_UP}, {-1, 0, -1},
         "controls.ini:1: gas: \"Bogus\" names no key; it binds nothing\n"
         "controls.ini:1: gas: \"nothing\" names no button, trigger or stick way; it binds nothing\n"},
        {"brake = down | LeftStickUp, RIGHTTRIGGER, rightstickright", control_brake, {SDL_SCANCODE_DOWN, 0}, {28, 27, 33}, ""},
        {"shift_up = | leftstickdown, rightstickup, rightstickdown", control_shift_up, {0, 0}, {29, 30, 31}, ""},
        {"shift_down = Keypad = | rightstickleft, lefttrigger", control_shift_down, {SDL_SCANCODE_KP_EQUALS, 0}, {32, 26, -1}, ""},
        {"music = = | y", control_music, {SDL_SCANCODE_EQUALS, 0}, {3, -1, -1}, ""},
        {"start = # ; | start", control_start, {0, 0}, {6, -1, -1},
         "controls.ini:1: start: \"# ;\" names no key; it binds nothing\n"},
        {"start = Comma, Keypad VerticalBar | start", control_start, {SDL_SCANCODE_COMMA, SDL_SCANCODE_KP_VERTICALBAR}, {6, -1, -1}, ""},
        {"start = keypad comma, KEYPAD DOUBLEVERTICALBAR |", control_start, {SDL_SCANCODE_KP_COMMA, SDL_SCANCODE_KP_DBLVERTICALBAR}, {-1, -1, -1}, ""},
        {"start = Return ; mine | start ; pad", control_start, {0, 0}, {-1, -1, -1},
         "controls.ini:1: start: \"Return ; mine\" names no key; it binds nothing\n"
         "controls.ini:1: start: \"start ; pad\" names no button, trigger or stick way; it binds nothing\n"},
    };
    for (const line_case &c : cases) {
        SCOPED_TRACE(c.line);
        // The log is compared whole, so a message too many fails the case as surely as a missing
        // one.
        EXPECT_EQ(read_controls(std::string(c.line) + "\n"), c.log);
        EXPECT_EQ(keys_of(0, c.control), c.k);
        EXPECT_EQ(buttons_of(0, c.control), c.b);
    }
}

TEST_F(controls_file, a_line_left_out_is_named_once_and_the_rest_of_the_file_still_binds)
{
    struct left_out {
        const char *line;
        const char *log;  // "" for a comment
    };
    // A control's name has to match in full and in case: "gas_pedal" is not cut to gas, and "Gas"
    // is refused although key words may be in any case. A line without "=" is reported for that
    // before its name is looked up.
    const left_out cases[] = {
        {";gas = W | x", ""},
        {"#gas = W | x", ""},
        {"gas W", "controls.ini:2: the line has no \"=\"; it is left out\n"},
        {"steer_le", "controls.ini:2: the line has no \"=\"; it is left out\n"},
        {"nitro = W | x", "controls.ini:2: \"nitro\" names no control; the line is left out\n"},
        {"gas_pedal = W", "controls.ini:2: \"gas_pedal\" names no control; the line is left out\n"},
        {"Gas = W", "controls.ini:2: \"Gas\" names no control; the line is left out\n"},
        {" = W", "controls.ini:2: \"\" names no control; the line is left out\n"},
    };
    for (const left_out &c : cases) {
        SCOPED_TRACE(c.line);
        // The tested line is the second of three, so its messages say ":2:". It alone ends in a
        // carriage return and a line feed, and the return must not show in the message.
        EXPECT_EQ(read_controls("brake = E\n" + std::string(c.line) + "\r\nmusic = T | b\n"), c.log);
        EXPECT_EQ(keys_of(0, control_gas), (keys{SDL_SCANCODE_UP, 0}));
        EXPECT_EQ(keys_of(0, control_brake), (keys{SDL_SCANCODE_E, 0})) << "the line before";
        EXPECT_EQ(keys_of(0, control_music), (keys{SDL_SCANCODE_T, 0})) << "the line after";
    }
    // The length is given because a plain C string would end at the NUL. The 16 bytes count the
    // NUL and the line feed; the message shows the NUL as "?".
    const std::string nul("music = T\0Z | b\n", 16);
    EXPECT_EQ(read_controls(nul), "controls.ini:1: music: \"T?Z\" names no key; it binds nothing\n");
}

TEST_F(controls_file, a_section_but_player_1_or_2_is_named_once_and_its_lines_left_out)
{
    // Near misses on both sides of the right form: a wrong number, text after the number, no
    // closing bracket, no number, and a word one letter too long or too short.
    for (const char *head : {"[player 3]", "[Player 3]", "[player 2x]", "[player 2", "[player]", "[other]", "[]",
                             "[players 2]", "[layer 2]"}) {
        SCOPED_TRACE(head);
        // its lines are not read, so not said either
        const std::string file = "[player 2]\ngas = E\n" + std::string(head) +
                                 "\r\nbrake = R\nnitro = W\ngas W\nmusic = Bogus\n[player 2]\nmusic = T\n";
        EXPECT_EQ(read_controls(file), "controls.ini:3: a section is \"[player 1]\" or \"[player 2]\"; the lines up to "
                                       "the next one are left out\n");
        EXPECT_EQ(keys_of(1, control_gas), (keys{SDL_SCANCODE_E, 0}));
        // Both players' brakes keep their defaults, so the skipped lines did not fall to the
        // section before or to player 1 either.
        EXPECT_EQ(keys_of(1, control_brake), (keys{SDL_SCANCODE_K, 0}));
        EXPECT_EQ(keys_of(0, control_brake), (keys{SDL_SCANCODE_DOWN, 0}));
        EXPECT_EQ(keys_of(1, control_music), (keys{SDL_SCANCODE_T, 0})) << "the next section is read";
    }
    // a player means player 1: the word's case and the blanks around it are no part of it
    for (const char *head : {"[player 1]", "[player  1 ]", "[player 1] ; seat 1", "[Player 1]", "[PLAYER 1]",
                             "[ player 1 ]", "[\tPlayer  1\t]", "[player1]", "[ pLaYeR1]"}) {
        SCOPED_TRACE(head);
        // Starting in player 2's section makes the heading matter: if it were ignored, W would go
        // to player 2. The loop for player 2 below starts in player 1's section for the same
        // reason.
        EXPECT_EQ(read_controls("[player 2]\n" + std::string(head) + "\ngas = W\n"), "");
        EXPECT_EQ(keys_of(0, control_gas), (keys{SDL_SCANCODE_W, 0}));
    }
    for (const char *head : {"[Player 2]", "[ player 2 ]", "[PLAYER 2] ; seat 2"}) {
        SCOPED_TRACE(head);
        EXPECT_EQ(read_controls("[player 1]\n" + std::string(head) + "\r\ngas = W\n"), "");
        EXPECT_EQ(keys_of(1, control_gas), (keys{SDL_SCANCODE_W, 0}));
        EXPECT_EQ(keys_of(0, control_gas), (keys{SDL_SCANCODE_UP, 0}));
    }
}

TEST_F(controls_file, version_and_section_numbers_are_whole_numbers)
{
    int32_t version = 0;
    // A version above 2 is handed back as read, with no message.
    EXPECT_EQ(read_controls("version = 7\n", &version), "");
    EXPECT_EQ(version, 7);
    EXPECT_EQ(read_controls("version=2\n", &version), "");
    EXPECT_EQ(version, 2);
    // a note after the number, as after a setting
    EXPECT_EQ(read_controls("version = 2 ; by hand\n", &version), "");
    EXPECT_EQ(version, 2);
    EXPECT_EQ(read_controls("version = 2\t# by hand\r\n", &version), "");
    EXPECT_EQ(version, 2);
    // A note needs a blank before it: "2 ; by hand" is read as 2, but "2;by hand" is no number.
    // The version then stays 1, the value of a file that names none.
    EXPECT_EQ(read_controls("version = 2;by hand\n", &version),
              "controls.ini:1: version takes a whole number; it stays 1\n");
    EXPECT_EQ(version, 1);
    // A refused second line leaves the value of the first, so the message says 2 and not 1.
    EXPECT_EQ(read_controls("version = 2\nversion = 2x\n", &version),
              "controls.ini:2: version takes a whole number; it stays 2\n");
    EXPECT_EQ(version, 2);
    // Too large for 32 bits. It is refused instead of wrapping to some other version.
    EXPECT_EQ(read_controls("version = 99999999999\n", &version),
              "controls.ini:1: version takes a whole number; it stays 1\n");
    EXPECT_EQ(version, 1);
    // The section number follows the same rule: "2x" is not read as 2, so W reaches neither
    // player, and the good heading after it takes effect again.
    EXPECT_EQ(read_controls("[player 2x]\ngas = W\n[player 2]\nbrake = E\n"),
              "controls.ini:1: a section is \"[player 1]\" or \"[player 2]\"; the lines up to the next one are left out\n");
    EXPECT_EQ(keys_of(0, control_gas), (keys{SDL_SCANCODE_UP, 0}));
    EXPECT_EQ(keys_of(1, control_gas), (keys{SDL_SCANCODE_I, 0}));
    EXPECT_EQ(keys_of(1, control_brake), (keys{SDL_SCANCODE_E, 0}));
}

TEST_F(controls_file, a_version_2_file_written_by_hand_with_notes_is_not_written_again)
{
    // read as version 1, it would be upgraded and written, the player's notes lost
    const std::string own = "; mine\r\nversion = 2   ; as OPTIONS writes it\r\n\r\n[player 1]\r\ngas = W | a\r\n";
    ASSERT_TRUE(write_file(path, own));
    controls_open(path.c_str());
    EXPECT_EQ(read_file(path), own);
    EXPECT_EQ(keys_of(0, control_gas), (keys{SDL_SCANCODE_W, 0}));
    // No trigger in the second slot: the number was read as 2 despite the note behind it.
    EXPECT_EQ(buttons_of(0, control_gas), (buttons{SDL_GAMEPAD_BUTTON_SOUTH, -1, -1}));
}

TEST_F(controls_file, the_rest_of_an_over_long_line_is_left_out_with_one_message)
{
    // "gas = W | a" is 11 characters, and 250 blanks make 261, so ", b" lies beyond the limit of
    // 255 and b must not be bound. What stands before the cut still counts.
    const std::string line = "gas = W | a" + std::string(250, ' ') + ", b\nbrake = E\n";
    EXPECT_EQ(read_controls(line), "controls.ini:1: longer than 255 characters; the rest of the line is left out\n");
    EXPECT_EQ(buttons_of(0, control_gas), (buttons{SDL_GAMEPAD_BUTTON_SOUTH, -1, -1}));
    EXPECT_EQ(keys_of(0, control_brake), (keys{SDL_SCANCODE_E, 0})) << "the next line is read";
    const std::string nul("gas = W\0E | a\n", 14);
    EXPECT_EQ(read_controls(nul), "controls.ini:1: gas: \"W?E\" names no key; it binds nothing\n");
    EXPECT_EQ(keys_of(0, control_gas), (keys{0, 0})) << "a word holding a NUL names no key";
}

TEST_F(controls_file, every_key_named_by_sdl_survives_save_and_open)
{
    int kept = 0;
    // Tries each scancode that can be told apart by name. The four aliased keys have a comma or a
    // bar in SDL's own name, so the file uses other words for them. Of the rest, a key is skipped
    // if SDL gives it no name or if its name leads back to another scancode.
    for (int32_t sc = 1; sc < SDL_SCANCODE_COUNT; sc++) {
        const char *name = SDL_GetScancodeName(static_cast<SDL_Scancode>(sc));
        const bool aliased = sc == SDL_SCANCODE_COMMA || sc == SDL_SCANCODE_KP_COMMA ||
                             sc == SDL_SCANCODE_KP_VERTICALBAR || sc == SDL_SCANCODE_KP_DBLVERTICALBAR;
        if (!aliased && (!*name || SDL_GetScancodeFromName(name) != sc))
            continue;
        SCOPED_TRACE(name);
        controls_open(nullptr);
        // The table is written directly, because controls_bind_key would clear the second slot and
        // take the key from other controls. The key stands first in one control and second in the
        // other, so it is read both before and after a comma. When it is Up itself, the pair Up,
        // Up has to come back too.
        control_bindings[1][control_song_next].key[0] = sc;
        control_bindings[1][control_song_next].key[1] = SDL_SCANCODE_UP;
        control_bindings[0][control_steer_left].key[0] = SDL_SCANCODE_DOWN;
        control_bindings[0][control_steer_left].key[1] = sc;
        const std::string file = text_now();
        EXPECT_EQ(read_controls(file), "");
        EXPECT_EQ(keys_of(1, control_song_next), (keys{sc, SDL_SCANCODE_UP}));
        EXPECT_EQ(keys_of(0, control_steer_left), (keys{SDL_SCANCODE_DOWN, sc}));
        kept++;
    }
    // Keeps the test from passing with nearly all keys skipped.
    EXPECT_GT(kept, 200);
    EXPECT_STREQ(controls_key_word(SDL_SCANCODE_COMMA), "Comma");
    EXPECT_STREQ(controls_key_word(SDL_SCANCODE_KP_COMMA), "Keypad Comma");
    EXPECT_STREQ(controls_key_word(SDL_SCANCODE_KP_VERTICALBAR), "Keypad VerticalBar");
    EXPECT_STREQ(controls_key_word(SDL_SCANCODE_KP_DBLVERTICALBAR), "Keypad DoubleVerticalBar");
    // The words exist for scancodes above 0 and below SDL_SCANCODE_COUNT; both ends give null.
    EXPECT_EQ(controls_key_word(0), nullptr);
    EXPECT_EQ(controls_key_word(SDL_SCANCODE_COUNT), nullptr);
}

TEST_F(controls_file, every_button_and_axis_way_survives_save_and_open)
{
    for (int32_t code = 0; code < button_code_count; code++) {
        SCOPED_TRACE(code);
        controls_open(nullptr);
        // The gap in the first slot is deliberate. The writer leaves empty slots out, so reading
        // back moves the buttons up: {-1, 5, 0} returns as {5, 0, -1}. The third slot holds 1 when
        // the code is 0, so the two always differ.
        control_bindings[0][control_music].button[0] = -1;
        control_bindings[0][control_music].button[1] = code;
        control_bindings[0][control_music].button[2] = code == 0 ? 1 : 0;
        EXPECT_EQ(read_controls(text_now()), "");
        EXPECT_EQ(buttons_of(0, control_music), (buttons{code, code == 0 ? 1 : 0, -1}));
    }
    EXPECT_STREQ(controls_button_word(26), "lefttrigger");
    EXPECT_STREQ(controls_button_word(27), "righttrigger");
    EXPECT_EQ(controls_button_word(-1), nullptr);
    // The last code is 33, rightstickright, so 34 is the first that has no word.
    EXPECT_EQ(controls_button_word(34), nullptr);
}

TEST_F(controls_file, a_key_bound_leaves_every_other_control_of_the_player)
{
    controls_open(path.c_str());
    // Q is player 1's shift_up by default. Binding it to gas replaces Up and takes Q away from
    // shift_up, so one key never works two of his controls after a binding.
    controls_bind_key(0, control_gas, SDL_SCANCODE_Q);
    EXPECT_EQ(keys_of(0, control_gas), (keys{SDL_SCANCODE_Q, 0}));
    EXPECT_EQ(keys_of(0, control_shift_up), (keys{0, 0})) << "Q was its only key";
    EXPECT_EQ(keys_of(1, control_shift_up), (keys{SDL_SCANCODE_O, 0})) << "the other player keeps his";
    // A control left without keys is written with nothing before the bar. Without that line, the
    // next opening would give it its default key again.
    EXPECT_NE(read_file(path).find("\ngas = Q | righttrigger, a\nbrake = Down | lefttrigger, b\nshift_up = | rightshoulder\n"),
              std::string::npos)
        << "saved at once";

    controls_bind_key(0, control_music, SDL_SCANCODE_RETURN);  // start's first key
    // Start loses Return, and its second key, 1, moves up to the first slot.
    EXPECT_EQ(keys_of(0, control_start), (keys{SDL_SCANCODE_1, 0}));
    controls_bind_key(0, control_gas, SDL_SCANCODE_1);  // now start's only key
    EXPECT_EQ(keys_of(0, control_start), (keys{0, 0}));
    EXPECT_EQ(keys_of(0, control_gas), (keys{SDL_SCANCODE_1, 0}));

    // a hand-written second key is dropped by a binding
    control_bindings[0][control_brake].key[1] = SDL_SCANCODE_B;
    controls_bind_key(0, control_brake, SDL_SCANCODE_C);
    EXPECT_EQ(keys_of(0, control_brake), (keys{SDL_SCANCODE_C, 0}));

    const std::string before = read_file(path);
    // Players are 0 and 1, controls 0 to 9, and keys run from 1 to below SDL_SCANCODE_COUNT. Each
    // call breaks one of these limits.
    controls_bind_key(2, control_gas, SDL_SCANCODE_Z);
    controls_bind_key(0, 10, SDL_SCANCODE_Z);
    controls_bind_key(0, control_gas, 0);
    controls_bind_key(0, control_gas, SDL_SCANCODE_COUNT);
    EXPECT_EQ(read_file(path), before) << "out of range: nothing";
}

TEST_F(controls_file, a_button_bound_leaves_every_other_control_of_the_player)
{
    controls_open(path.c_str());
    // South is the second button of gas by default. Taking it leaves the trigger there, and start
    // gives up its own button for it. Player 2 has the same defaults but keeps them, as the checks
    // below show.
    controls_bind_button(0, control_start, SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_EQ(buttons_of(0, control_gas), (buttons{27, -1, -1}));
    EXPECT_EQ(buttons_of(0, control_start), (buttons{SDL_GAMEPAD_BUTTON_SOUTH, -1, -1}));
    EXPECT_EQ(buttons_of(1, control_gas), (buttons{27, SDL_GAMEPAD_BUTTON_SOUTH, -1}));
    // The trigger was the last button of player 1's gas, so gas is now empty. Codes for triggers
    // move between controls just as real buttons do.
    controls_bind_button(0, control_music, 27);
    EXPECT_EQ(buttons_of(0, control_gas), (buttons{-1, -1, -1}));
    controls_bind_button(1, control_brake, SDL_GAMEPAD_BUTTON_NORTH);
    EXPECT_EQ(buttons_of(1, control_music), (buttons{-1, -1, -1}));
    EXPECT_EQ(buttons_of(1, control_brake), (buttons{SDL_GAMEPAD_BUTTON_NORTH, -1, -1}));
    EXPECT_NE(read_file(path).find("\nbrake = K | y\nshift_up"), std::string::npos);

    // Both codes are outside 0 to 33. Gas has no button at this point, so a code wrongly accepted
    // would show in its first slot.
    controls_bind_button(0, control_gas, -1);
    controls_bind_button(0, control_gas, 34);
    EXPECT_EQ(buttons_of(0, control_gas), (buttons{-1, -1, -1}));

    // Sets back one player at a time. After both calls the file equals the default text, so the
    // reset is saved as well.
    controls_defaults(1);
    EXPECT_EQ(buttons_of(1, control_music), (buttons{SDL_GAMEPAD_BUTTON_NORTH, -1, -1}));
    EXPECT_EQ(buttons_of(0, control_music), (buttons{27, -1, -1})) << "player 1 keeps his";
    controls_defaults(0);
    EXPECT_EQ(read_file(path), default_file);
}

TEST_F(controls_file, a_control_script_run_writes_no_controls_file)
{
    host_saves.script_runs = true;
    controls_open(path.c_str());
    // read_file gives an empty string when there is no file.
    EXPECT_EQ(read_file(path), "") << "no first write";
    const std::string old = "[player 1]\ngas = W | a\n";
    // An old file, so that opening it has an upgrade to save. The trigger appears in the table
    // while the file keeps its bytes, and the binding after it is not saved either.
    ASSERT_TRUE(write_file(path, old));
    controls_open(path.c_str());
    EXPECT_EQ(buttons_of(0, control_gas), (buttons{SDL_GAMEPAD_BUTTON_SOUTH, 27, -1})) << "upgraded for the run";
    controls_bind_key(0, control_gas, SDL_SCANCODE_Z);
    EXPECT_EQ(read_file(path), old);
}

TEST_F(controls_file, a_file_over_one_mebibyte_is_not_read_and_never_written_over)
{
    std::string big = "[player 1]\ngas = W\n";
    // One byte over the limit of 1048576. The padding is line feeds, so size is the only ground
    // for refusing the file.
    big.resize((1u << 20) + 1, '\n');
    ASSERT_TRUE(write_file(path, big));
    ::testing::internal::CaptureStderr();
    controls_open(path.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), path + ": over 1 MiB; it is not read, and left as it is\n");
    // Up and not W: even the good lines at the head of the file are ignored.
    EXPECT_EQ(keys_of(0, control_gas), (keys{SDL_SCANCODE_UP, 0}));
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of a mebibyte each.
    EXPECT_TRUE(read_file(path) == big) << "written with the defaults";
    // a binding of the run is the run's: the player's file stays
    controls_bind_key(0, control_gas, SDL_SCANCODE_Z);
    EXPECT_EQ(keys_of(0, control_gas), (keys{SDL_SCANCODE_Z, 0}));
    EXPECT_TRUE(read_file(path) == big) << "written over by a binding";
}

TEST_F(controls_file, a_path_that_would_be_cut_names_no_file)
{
    // The last part alone has host_path_size characters, so the path cannot fit whatever the
    // directory is. The stored path has to become empty, since a cut one would name a different
    // file.
    const std::string long_path = dir.path + "/" + std::string(host_path_size, 'c');
    controls_open(long_path.c_str());
    EXPECT_STREQ(host_controls.path, "");
    // With no file to save to, a binding still works in memory.
    controls_bind_key(0, control_gas, SDL_SCANCODE_Z);
    EXPECT_EQ(keys_of(0, control_gas), (keys{SDL_SCANCODE_Z, 0}));
}

TEST(controls_axes, a_stick_way_travels_past_its_dead_zone_and_a_trigger_as_it_reads)
{
    struct travel_case {
        int32_t code, value, travel;
    };
    // A stick's travel starts past 4000 and is stretched over the full range: 18384 gives (18384 -
    // 4000) * 32767 / 28767 = 16384, the fraction dropped. Movement the other way gives 0, and
    // -32768 is held to 32767. A trigger passes its value through with negatives as 0. Codes that
    // are no axis, such as 0 and 34, give 0.
    const travel_case cases[] = {
        {28, -4000, 0},     {28, -4001, 1},         {28, -18384, 16384}, {28, -32767, 32767},
        {28, -32768, 32767}, {28, 20000, 0},         {29, 4001, 1},       {29, 18384, 16384},
        {31, 32767, 32767}, {32, -18384, 16384},    {33, 32766, 32765},  {27, 0, 0},
        {27, 100, 100},     {26, 32766, 32766},     {26, 32767, 32767},  {26, -5, 0},
        {0, 32767, 0},      {34, 32767, 0},
    };
    for (const travel_case &c : cases) {
        // Puts both numbers into one for the failure message: code 28 with -4000 shows as 2796000.
        SCOPED_TRACE(c.code * 100000 + c.value);
        EXPECT_EQ(axis_button_travel(c.code, c.value), c.travel);
    }
}

TEST(controls_axes, an_axis_moved_half_way_binds_its_way)
{
    struct motion_case {
        SDL_GamepadAxis axis;
        int32_t value, code;
    };
    // The limit is 16384 in either direction and counts as reached; one less gives -1. The left
    // stick's sideways axis has no code, so it binds nothing even at its end, and a trigger binds
    // only in the positive direction.
    const motion_case cases[] = {
        {SDL_GAMEPAD_AXIS_LEFTY, -16384, 28},       {SDL_GAMEPAD_AXIS_LEFTY, -16383, -1},
        {SDL_GAMEPAD_AXIS_LEFTY, 16384, 29},        {SDL_GAMEPAD_AXIS_LEFTY, 16383, -1},
        {SDL_GAMEPAD_AXIS_LEFTX, -32768, -1},       {SDL_GAMEPAD_AXIS_LEFTX, 32767, -1},
        {SDL_GAMEPAD_AXIS_RIGHTY, -20000, 30},      {SDL_GAMEPAD_AXIS_RIGHTY, 20000, 31},
        {SDL_GAMEPAD_AXIS_RIGHTX, -16384, 32},      {SDL_GAMEPAD_AXIS_RIGHTX, 16384, 33},
        {SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 16384, 26}, {SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 16383, -1},
        {SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 32767, 27}, {SDL_GAMEPAD_AXIS_LEFT_TRIGGER, -32768, -1},
    };
    for (const motion_case &c : cases) {
        SCOPED_TRACE(c.axis * 100000 + c.value);
        EXPECT_EQ(controls_axis_button(c.axis, c.value), c.code);
    }
}

namespace {

// The keys the tests hold down, indexed by scancode. SetUp clears them, as the array outlives each
// test.
bool held_keys[SDL_SCANCODE_COUNT];
// Has the form of SDL_GetKeyboardState, so it can take the place of host_controls.keyboard. The
// count covers the whole array.
const bool *test_keyboard(int *count)
{
    *count = SDL_SCANCODE_COUNT;
    return held_keys;
}

// A virtual gamepad SDL reads as a real one.
struct pad_on_sdl : ::testing::Test {
    // The id and the pad stay zero and null if SetUp stops at a failed ASSERT. googletest runs
    // TearDown even then, so TearDown tests both before releasing them.
    SDL_JoystickID id = 0;
    SDL_Joystick *joystick = nullptr;
    SDL_Gamepad *pad = nullptr;
    const bool *(*keyboard)(int *) = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD)) << SDL_GetError();
        SDL_VirtualJoystickDesc desc;
        // Clears the description and sets its version field, so it has to come before the other
        // fields are filled in.
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        // One axis and one button for each that SDL's gamepad has, so set_axis and set_button can
        // pass gamepad numbers as joystick numbers.
        desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
        desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        desc.name = "test pad";
        id = SDL_AttachVirtualJoystick(&desc);
        ASSERT_NE(id, 0u) << SDL_GetError();
        pad = SDL_OpenGamepad(id);
        ASSERT_NE(pad, nullptr) << SDL_GetError();
        // SDL's calls for virtual input take the joystick and not the gamepad. It belongs to the
        // pad, so TearDown closes only the pad.
        joystick = SDL_GetGamepadJoystick(pad);
        controls_open(nullptr);
        // Kept so that TearDown can put the real keyboard source back.
        keyboard = host_controls.keyboard;
        host_controls.keyboard = test_keyboard;
        std::fill(std::begin(held_keys), std::end(held_keys), false);
    }
    void TearDown() override
    {
        host_controls.keyboard = keyboard;
        // The pad is closed before its device is detached, and SDL is shut down last.
        if (pad)
            SDL_CloseGamepad(pad);
        if (id)
            SDL_DetachVirtualJoystick(id);
        SDL_Quit();
    }
    // The new value is only stored by the first call; SDL_UpdateJoysticks makes it visible to the
    // gamepad calls the controls code reads.
    void set_axis(SDL_GamepadAxis axis, int16_t value)
    {
        SDL_SetJoystickVirtualAxis(joystick, axis, value);
        SDL_UpdateJoysticks();
    }
    void set_button(SDL_GamepadButton button, bool down)
    {
        SDL_SetJoystickVirtualButton(joystick, button, down);
        SDL_UpdateJoysticks();
    }
};

} // namespace

TEST_F(pad_on_sdl, a_control_is_held_by_its_keys_and_real_buttons)
{
    // A null pad is a player with a keyboard only, so the checks down to the clearing of the keys
    // see keys alone.
    EXPECT_FALSE(controls_holds(0, nullptr, control_gas));
    held_keys[SDL_SCANCODE_UP] = true;
    EXPECT_TRUE(controls_holds(0, nullptr, control_gas));
    EXPECT_FALSE(controls_holds(1, nullptr, control_gas)) << "player 2's gas is I";
    held_keys[SDL_SCANCODE_I] = true;
    EXPECT_TRUE(controls_holds(1, nullptr, control_gas));
    held_keys[SDL_SCANCODE_1] = true;
    EXPECT_TRUE(controls_holds(0, nullptr, control_start)) << "the second key";
    // Player 2 and control 10 are just past the last ones. The answer is false, although player
    // 2's and player 1's gas keys are down in the array.
    EXPECT_FALSE(controls_holds(2, nullptr, control_gas));
    EXPECT_FALSE(controls_holds(0, nullptr, 10));
    // With Up still held, the pad checks that follow would pass without the pad.
    std::fill(std::begin(held_keys), std::end(held_keys), false);

    EXPECT_FALSE(controls_holds(0, pad, control_gas));
    set_button(SDL_GAMEPAD_BUTTON_SOUTH, true);
    EXPECT_TRUE(controls_holds(0, pad, control_gas));
    EXPECT_FALSE(controls_holds(0, nullptr, control_gas)) << "without its pad";
    set_button(SDL_GAMEPAD_BUTTON_SOUTH, false);
    set_axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 32767);
    EXPECT_FALSE(controls_holds(0, pad, control_gas)) << "a trigger is travel, not a button";
    EXPECT_EQ(controls_axis_travel(0, pad, control_gas), 32767);
    EXPECT_EQ(controls_axis_travel(0, nullptr, control_gas), 0);
}

TEST_F(pad_on_sdl, the_travel_is_the_largest_of_the_controls_axis_buttons)
{
    // Binding leaves code 26 as the only button of brake. The second is written into the table
    // directly, as a binding cannot add one.
    controls_bind_button(0, control_brake, 26);
    control_bindings[0][control_brake].button[1] = 29;  // left stick down
    // a virtual pad's trigger reads 0 at its axis's low end
    set_axis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, -32768);
    ASSERT_EQ(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER), 0);
    EXPECT_EQ(controls_axis_travel(0, pad, control_brake), 0);
    set_axis(SDL_GAMEPAD_AXIS_LEFTY, 18384);
    // The stick's 18384 becomes 16384 once the dead zone is taken off, and the trigger at rest
    // adds nothing: the result is the larger of the two, not their sum.
    EXPECT_EQ(controls_axis_travel(0, pad, control_brake), 16384);
    set_axis(SDL_GAMEPAD_AXIS_LEFTY, -32768);
    EXPECT_EQ(controls_axis_travel(0, pad, control_brake), 0) << "the stick's other way";
    set_axis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 32767);
    EXPECT_EQ(controls_axis_travel(0, pad, control_brake), 32767);
    set_axis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 0);  // about half way
    // The raw axis runs from -32768 to 32767, so raw 0 is its middle. The value is read back from
    // SDL because its rounding may differ by a step or two, and the next check needs the exact
    // number.
    const int32_t half = SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER);
    EXPECT_NEAR(half, 16384, 2);
    // One step past the dead zone gives a travel of 1, far below the trigger's half way.
    set_axis(SDL_GAMEPAD_AXIS_LEFTY, 4001);
    EXPECT_EQ(controls_axis_travel(0, pad, control_brake), half) << "the trigger is further";
    set_axis(SDL_GAMEPAD_AXIS_LEFTY, 32767);
    EXPECT_EQ(controls_axis_travel(0, pad, control_brake), 32767) << "the stick is further";
    // Music has only y, a real button, so the axes still pushed to their ends do not count for it.
    EXPECT_EQ(controls_axis_travel(0, pad, control_music), 0) << "no axis buttons";
}
