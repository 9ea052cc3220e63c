// The car radio, the DJ's messages and the song titles.
#include "game/road/car_radio.h"

#include "asset_system/game_tables.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/engine/text.h"
#include "game/operator/coins.h"
#include "game/operator/lcd.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/object_steps.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/race/race_state.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

#include <algorithm>

namespace {
namespace ol = object_layout;
namespace cra = car_radio_layout;
namespace crs = car_radio_screen;
namespace st = song_title_layout;
namespace sti = song_title_record_layout;
namespace sl = screen_layout;
namespace lr = link_record_layout;
namespace pc = player_car_layout;

// Handler numbers stored in an object's slot to choose what runs on its later steps. The radio
// moves from 181 to 182 once the start count is over, and from 182 to 183 when the race ends; 184
// belongs to the separate title objects.
constexpr uint32_t function_wait_start = 181;
constexpr uint32_t function_read_buttons = 182;
constexpr uint32_t function_update = 183;
constexpr uint32_t function_song_title = 184;

// Radio states: a song, the station, and the station losing its signal at a fork.
enum : uint8_t {
    // The update's default case handles this value, so writing 0 to the state restarts the current
    // channel.
    radio_song_start = 0,
    radio_song = 1,
    radio_station_start = 2,
    radio_station = 3,
    radio_fork_fading = 4,
    radio_no_signal = 5,
    radio_after_fork = 6,
    radio_waiting_stage = 7,
    radio_fading_back = 8,
};
// Talk steps: the opening, the introductions by entry number and model, the line after them,
// the remarks, and silence after the race.
enum : uint8_t {
    talk_opening = 0,
    talk_entry_number = 1,
    talk_model = 2,
    talk_after_introductions = 3,
    talk_remarks = 4,
    talk_over = 5,
};
// One halfword store at the state: state 0 (a song again) and talk step 4, so that coming
// back to the station does not introduce the cars again.
constexpr uint16_t back_to_song_with_remarks = talk_remarks << 8 | radio_song_start;

// Any of these three leaves the station. The start button is not among them, so it steps songs but
// does nothing while the station is on.
constexpr uint16_t radio_buttons = radio_music_button | radio_previous_button | radio_next_button;
constexpr uint16_t step_buttons = radio_next_button | start_button;
constexpr uint32_t last_button_channel = 9;
constexpr uint8_t station_fade_out = 63;
constexpr uint8_t station_fade_back = 127;
constexpr uint8_t fork_fade_steps = 59;
constexpr uint8_t no_signal_steps = 180;
constexpr uint8_t fade_back_steps = 119;
// One draw decides both whether the DJ speaks and which list he uses: values 0 to 13 pick that
// list, the rest mean silence. With evenly spread low bits that is about one list in 73 quiet
// steps.
constexpr uint32_t remark_chance_mask = 0x3FF;  // 14 lists in 1024
constexpr uint8_t dj_remark_2a_message = 0x2A;
constexpr uint8_t dj_remark_2b_message = 0x2B;
constexpr uint8_t dj_remark_2c_message = 0x2C;
constexpr uint8_t dj_remark_2d_message = 0x2D;
constexpr uint8_t dj_remark_2f_message = 0x2F;

// The title comes in from the right, slowing down, and leaves to the left, speeding up.
constexpr int16_t title_start_x = 210;
// Start position and speed belong together: 20 + 19 + ... + 1 = 210, so the slide in lands exactly
// on x = 0 after 20 steps. title_slide_in_step tests for exactly 0, so change neither value alone.
constexpr int16_t title_y = 200;
constexpr int16_t title_start_speed = 20;
constexpr int16_t title_exit_step = 40;
// The slide out mirrors the way in: 1 + 2 + ... + 20 = 210 brings x from 0 to -210, the first
// value below this bound.
constexpr int32_t title_gone_x = -209;      // the title ends once x is below this
constexpr uint32_t title_colour_count = 8;

enum : uint8_t { title_set_up = 0, title_slide_in = 1, title_holding = 2, title_slide_out = 3, title_quick_exit = 4 };

// A dj_messages or radio_songs entry: sound code << 24 | program address.
constexpr uint32_t entry_address(uint32_t entry) { return entry & 0xFFFFFF; }
constexpr uint8_t entry_sound(uint32_t entry) { return static_cast<uint8_t>(entry >> 24); }

// The text field holds the title record's address here; song_title_show replaces it with the
// text's own address on the object's first step. The slot is returned so that the radio can hurry
// the title off later.
uint8_t *start_title_object(uint32_t title)
{
    uint8_t *t = start_object();
    write32(t + ol::handler, function_song_title);
    write32(t + st::text, title);
    write16(t + st::hold, static_cast<uint16_t>(st::steps_held));
    return t;
}

void draw_title(uint8_t *o)
{
    // Each colour lasts two draws: counts 2 and 3 give colour 1, 14 and 15 give colour 7, 16 gives
    // colour 0 again. The stored byte wraps at 256, a multiple of 16, so the cycle has no jump
    // there.
    const uint32_t drawn = read8(o + st::steps_drawn) + 1u;
    write8(o + st::steps_drawn, drawn);
    const uint16_t colour = table_read16(song_title_colours_data, 2 * ((drawn >> 1) % title_colour_count));
    // The sum is cut to 16 bits because x shares a word with y. With x = -10 and an offset of 20
    // the sum is 0x1000A, and without the mask the carry would change y.
    const uint32_t x = (read16(o + st::x) + uint32_t{read16(o + st::x_offset)}) & 0xFFFF;
    draw_text_at(uint32_t{read16(o + st::y)} << 16 | x, colour, read32(o + st::text));
}

// Slide out or quick exit: one step to the left, the object ending once it is off the screen.
void title_leave(uint8_t *o)
{
    int32_t x = read16s(o + st::x);
    if (read8(o + st::state) == title_slide_out) {
        // The speed grows before it is used. The slide in ends with speed 0, so the first step out
        // moves the title by 1.
        const int16_t speed = static_cast<int16_t>(read16s(o + st::speed) + 1);
        write16(o + st::speed, static_cast<uint16_t>(speed));
        x -= speed;
    } else {
        // From x = 0 the quick exit passes -40, -80 and so on, and ends the object at -240 on its
        // sixth step.
        x -= title_exit_step;
    }
    write16(o + st::x, static_cast<uint16_t>(x));
    if (static_cast<int16_t>(x) < title_gone_x)
        write8(o + ol::flags, 0);
    else
        draw_title(o);
}

// Counts the hold down and picks the way out. A hold of 60 is drawn 59 times here, for the values
// 60 down to 2.
void title_hold_step(uint8_t *o)
{
    const int16_t hold = read16s(o + st::hold);
    const int16_t left = static_cast<int16_t>(hold - 1);
    write16(o + st::hold, static_cast<uint16_t>(left));
    if (hold >= 2) {
        draw_title(o);
        return;
    }
    // A hold that ran down normally arrives here as 1 and leaves 0, giving the slow slide out. A
    // hold that put_up_title set to 0 leaves -1, giving the quick exit. The first step of leaving
    // is taken at once.
    write8(o + st::state, left < 0 ? title_quick_exit : title_slide_out);
    title_leave(o);
}

// A hold of 0 stops the slide in wherever the title is and falls through to title_hold_step, which
// turns it into a quick exit. On arrival at x = 0 the same fall through spends the first hold
// step.
void title_slide_in_step(uint8_t *o)
{
    if (read16(o + st::hold) != 0) {
        const int16_t speed = read16s(o + st::speed);
        const int16_t x = static_cast<int16_t>(read16s(o + st::x) - speed);
        write16(o + st::x, static_cast<uint16_t>(x));
        write16(o + st::speed, static_cast<uint16_t>(speed - 1));
        if (x != 0) {
            draw_title(o);
            return;
        }
    }
    write8(o + st::state, title_holding);
    title_hold_step(o);
}

uint8_t *group_record() { return work_ram(read32(screen + race_state_layout::group_copy)); }
bool fork_flag() { return read8(screen + crs::fork_flag) != 0; }

// The old title leaves at once, the new one comes in.
void put_up_title(uint8_t *o, uint32_t title)
{
    // The old title is not ended here: its hold is set to 0 and it moves itself off. A title
    // already sliding out no longer reads its hold and keeps its own pace.
    const uint32_t shown = read32(o + cra::title_object);
    if (shown != 0)
        write16(work_ram(shown) + st::hold, 0);
    write32(o + cra::title_object, work_ram_address(start_title_object(title)));
}

void play(uint32_t channel) { request_sound(car_radio_song(channel)); }

// The music button wins over the song buttons, and previous is tested before next so that the pair
// can be recognised. Only the single song buttons change the stored channel.
void check_buttons(uint8_t *o)
{
    const uint16_t pressed = read16(o + cra::buttons);
    uint32_t channel = read8(player_car + pc::radio_channel);
    if (pressed & radio_music_button) {
        // Only the state changes here; the station starts on the next step's update.
        write8(o + cra::state, radio_station_start);
        request_sound(radio_sound_button);
    } else if (pressed & radio_previous_button) {
        // both song buttons play the eleventh song without making it the channel
        if (pressed & radio_next_button) {
            // Because channel 10 is not stored, the next press steps from the channel that was set
            // before.
            play(radio_channel_both_buttons);
            return;
        }
        request_sound(radio_sound_button);
        // The channels form a ring of ten: previous from 0 gives 9, and next from 9 gives 0.
        channel = channel == 0 ? last_button_channel : channel - 1;
        write8(player_car + pc::radio_channel, channel);
        play(channel);
    } else if (pressed & step_buttons) {
        request_sound(radio_sound_button);
        channel = channel + 1 > last_button_channel ? 0 : channel + 1;
        write8(player_car + pc::radio_channel, channel);
        play(channel);
    }
}

uint8_t station_sound() { return table_read8(route_stage_radio_sounds_data, read8(screen + sl::current_stage)); }

bool count_down(uint8_t *o) { return count_down8(o + cra::countdown) == 0; }

// The station's line for the stage level and its sound: playing again.
void station_back(uint8_t *o)
{
    // The line is only left pending here. The update goes on to talk in the same step, where
    // remark shows it, or where it is dropped if a text is still up.
    write8(o + cra::station_message, table_read8(stage_level_radio_messages_data, read8(screen + crs::stage_level)));
    request_sound(station_sound());
    write8(o + cra::state, radio_station);
}

// If the next stage was decided while the signal was gone, the station returns at once. Otherwise
// it waits for the update to lower the fork flag and then goes through the fade first.
void after_fork(uint8_t *o)
{
    if (!fork_flag()) {
        station_back(o);
        return;
    }
    request_sound(radio_sound_signal_back);
    write8(o + cra::state, radio_waiting_stage);
}

void no_signal(uint8_t *o)
{
    if (!count_down(o))
        return;
    write8(o + cra::state, radio_after_fork);
    after_fork(o);
}

// Sets the count and calls no_signal directly, so the silence is already being counted in this
// step.
void lose_signal(uint8_t *o)
{
    request_sound(radio_sound_signal_lost);
    write8(o + cra::countdown, no_signal_steps);
    write8(o + cra::state, radio_no_signal);
    no_signal(o);
}

void station_start(uint8_t *o)
{
    // The title goes up even when a fork is under way and the signal is lost straight away.
    put_up_title(o, address_outside(radio_station_title_data));
    // On a first visit the talk step is still the opening, whose text then causes this line to be
    // dropped. On later visits the talk step is the remarks, so this line is what the DJ says
    // first.
    write8(o + cra::station_message, dj_message_station_title);
    if (fork_flag()) {
        lose_signal(o);
        return;
    }
    request_sound(station_sound());
    write8(o + cra::state, radio_station);
}

// The codes are matched as plain numbers, and a code without a case passes silently.
void say_remark(uint32_t code)
{
    switch (code) {
    case dj_remark_leader: car_radio_dj_leader(); break;
    case dj_remark_own_car: car_radio_dj_own_car(); break;
    case dj_remark_2a: car_radio_dj_remark_2a(); break;
    case dj_remark_2b: car_radio_dj_remark_2b(); break;
    case dj_remark_2c: car_radio_dj_remark_2c(); break;
    case dj_remark_2d: car_radio_dj_remark_2d(); break;
    case dj_remark_2f: car_radio_dj_remark_2f(); break;
    default: break;  // says nothing
    }
}

// A pending station line first; else, while the station plays, the next remark of the list
// under way or, now and then, of a list chosen at random.
void remark(uint8_t *o)
{
    // The line is not cleared here. On the next step talk finds its text showing and clears it,
    // which keeps it from being said twice.
    const uint8_t line = read8(o + cra::station_message);
    if (line != 0) {
        // A station line also abandons the rest of a remark list under way.
        write32(o + cra::next_remark, 0);
        start_dj_message(line);
        return;
    }
    // While the signal fades or is lost no new remark is made, though a pending station line above
    // still gets through.
    if (read8(o + cra::state) != radio_station)
        return;
    uint32_t at = read32(o + cra::next_remark);
    if (at == 0) {
        const uint32_t r = random_number() & remark_chance_mask;
        if (r >= dj_remark_list_count)
            return;
        at = table_read32(dj_remark_lists_data, 4 * r);
    }
    const uint32_t code = data_read32(at);
    // A list is a run of 32-bit codes closed by a zero. Looking one code ahead stores 0 after the
    // last one, so the next quiet step draws at random again. The first code is taken untested, so
    // a list needs at least one.
    const uint32_t next = at + 4;
    write32(o + cra::next_remark, data_read32(next) == 0 ? 0 : next);
    say_remark(code);
}

// Names the next car by entry number, skipping empty places. With models at entries 0 and 3 it
// requests messages 9 and, after the first car's model line, 12.
void introduce_entry_number(uint8_t *o)
{
    uint32_t position = read8(o + cra::introduction);
    while (position < cra::models_count && read8(o + cra::models + position) == cra::no_model)
        ++position;
    write8(o + cra::introduction, position);
    start_dj_message(static_cast<uint8_t>(dj_message_entry_number + position));
    write8(o + cra::talk_step, talk_model);
}

void introduce_model(uint8_t *o)
{
    const uint32_t position = read8(o + cra::introduction);
    start_dj_message(static_cast<uint8_t>(dj_message_car_model + read8(o + cra::models + position)));
    // The position moves on only after the model line, since both lines of a car use the same
    // place in the models table.
    write8(o + cra::introduction, position + 1);
    const uint8_t left = read8(o + cra::to_introduce) - 1u;
    write8(o + cra::to_introduce, left);
    write8(o + cra::talk_step, left == 0 ? talk_after_introductions : talk_entry_number);
}

// Runs on every station step after the state switch. At most one new message starts per step, and
// none while a text is up, so the talk steps advance at the pace of the texts.
void talk(uint8_t *o)
{
    if (read16(o + cra::buttons) & radio_buttons) {
        // Writes 0x0400: the low byte lands on state and the high byte on talk_step, the byte
        // after it. Leaving during the introductions therefore skips those that remain.
        write16(o + cra::state, back_to_song_with_remarks);
        // Takes the DJ's text down with the station, so that it does not block his first line on a
        // quick return.
        write32(screen + screen_lcd::face_script, 0);
        request_sound(radio_sound_button);
        return;
    }
    // a station line meeting a DJ text still showing is dropped
    if (read32(screen + screen_lcd::face_script) != 0) {
        write8(o + cra::station_message, 0);
        return;
    }
    switch (read8(o + cra::talk_step)) {
    case talk_opening:
        start_dj_message(dj_message_station_opening);
        write8(o + cra::talk_step, talk_entry_number);
        break;
    case talk_entry_number: introduce_entry_number(o); break;
    case talk_model: introduce_model(o); break;
    case talk_after_introductions:
        start_dj_message(dj_message_after_introductions);
        write8(o + cra::talk_step, talk_remarks);
        break;
    case talk_remarks: remark(o); break;
    default: break;
    }
}

}  // namespace

// Replaces any text already showing; callers that must not interrupt use
// start_dj_message_if_quiet.
void start_dj_message(uint8_t message)
{
    const uint32_t entry = table_read32(dj_messages_data, 4 * uint32_t{message});
    write32(screen + screen_lcd::face_script, entry_address(entry));
    request_sound(entry_sound(entry));
}

void start_dj_message_if_quiet(uint8_t message)
{
    if (read32(screen + screen_lcd::face_script) == 0)
        start_dj_message(message);
}

// The slot is not noted in any radio's title_object, so put_up_title does not cut this title
// short.
void start_song_title(uint32_t title) { start_title_object(title); }

void song_title_show()
{
    uint8_t *o = current_object;
    switch (read8(o + st::state)) {
    case title_set_up: {
        // The field changes meaning here, from record address to text address, so this case must
        // run only once; the state written below ensures that.
        const uint32_t record = read32(o + st::text);
        write16(o + st::x_offset, data_read16(record + sti::x_offset));
        write32(o + st::text, record + sti::text);
        write32(screen + screen_lcd::new_text, record + sti::text);
        write16(o + st::x, static_cast<uint16_t>(title_start_x));
        write16(o + st::y, static_cast<uint16_t>(title_y));
        write16(o + st::speed, static_cast<uint16_t>(title_start_speed));
        write8(o + st::state, title_slide_in);
        title_slide_in_step(o);
        break;
    }
    case title_slide_in: title_slide_in_step(o); break;
    case title_holding: title_hold_step(o); break;
    case title_slide_out:
    case title_quick_exit: title_leave(o); break;
    default: break;
    }
}

void car_radio_start()
{
    uint8_t *o = current_object;
    // The table is indexed by entry number, not by seat, so every place starts as empty and the
    // introductions follow entry number order.
    for (uint32_t i = 0; i < cra::models_count; ++i)
        write8(o + cra::models + i, cra::no_model);
    // The group's count and seats, and each seat's entry number, come from other machines: a
    // group of at most 8 seats is introduced, and a model is kept only for entry numbers 0-7.
    const uint8_t *group = group_record();
    const uint32_t count = std::min<uint32_t>(read8(group + lr::group_count), race_state_layout::group_most);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t seat = read8(group + lr::group_seats + i);
        const uint32_t entry = entry_number_of(seat);
        if (entry < cra::models_count)
            write8(o + cra::models + entry, read8(work_ram(seat_link_records + lr::size * seat) + lr::car_model));
    }
    write8(o + cra::to_introduce, count);
    write8(o + cra::entry_number, entry_number_of(own_seat()));
    write8(screen + crs::fork_flag, 0);
    write8(player_car + pc::radio_channel, table_read8(car_model_songs_data, read8(player_car + pc::car_model)));
    // Noting the stage now keeps the first fork flag from being taken as already settled.
    write8(o + cra::noted_stage, read8(screen + sl::current_stage));
    // The handler is set for later steps and the function is also called directly, so no step is
    // lost; the later handovers do the same.
    write32(o + ol::handler, function_wait_start);
    car_radio_wait_start();
}

void car_radio_wait_start()
{
    const uint8_t *car = player_car_object();
    if (read16(car + player_car_object_layout::start_count) != 0)
        return;
    write32(current_object + ol::handler, function_read_buttons);
    car_radio_read_buttons();
}

void car_radio_read_buttons()
{
    uint8_t *o = current_object;
    // Refreshed on each step before the update, so a press counts for one step only.
    write16(o + cra::buttons, read32(screen + sl::inputs_pressed) & 0xFFFF);
    if (read8(player_car + pc::goal_reached) != 0 || read8(player_car + pc::race_over) != 0) {
        // the race is over: the buttons are no longer read and the DJ falls silent
        write16(o + cra::buttons, 0);
        write8(o + cra::talk_step, talk_over);
        write16(screen + sl::button_lamp, 0);
        // From here on the update runs alone and the buttons field stays 0. That also protects
        // talk_over, since only a button press in talk would overwrite it with the remarks step.
        write32(o + ol::handler, function_update);
    }
    car_radio_update();
}

void car_radio_update()
{
    uint8_t *o = current_object;
    // Forgets a title whose object has ended. Otherwise put_up_title would write a hold into a
    // slot that may by then belong to another object.
    const uint32_t title = read32(o + cra::title_object);
    if (title != 0 && !(read8(work_ram(title) + ol::flags) & ol::alive))
        write32(o + cra::title_object, 0);
    // past the fork once the next stage is decided
    if (fork_flag() && read8(screen + sl::current_stage) != read8(o + cra::noted_stage)) {
        // Done before the state switch, so a radio waiting for the stage sees the lowered flag in
        // this same step.
        write8(o + cra::noted_stage, read8(screen + sl::current_stage));
        write8(screen + crs::fork_flag, 0);
    }
    switch (read8(o + cra::state)) {
    // Returns without reaching talk. The press that chose the station is still in the buttons
    // field, and talk would take it as a wish to go back to the song.
    case radio_song: check_buttons(o); return;
    case radio_station_start: station_start(o); break;
    case radio_station:
        if (fork_flag()) {
            fade_out_music_at(station_fade_out);
            write8(o + cra::state, radio_fork_fading);
            write8(o + cra::countdown, fork_fade_steps);
        }
        break;
    case radio_fork_fading:
        if (count_down(o))
            lose_signal(o);
        break;
    case radio_no_signal: no_signal(o); break;
    case radio_after_fork: after_fork(o); break;
    case radio_waiting_stage:
        if (!fork_flag()) {
            fade_out_music_at(station_fade_back);
            write8(o + cra::state, radio_fading_back);
            write8(o + cra::countdown, fade_back_steps);
        }
        break;
    case radio_fading_back:
        if (count_down(o))
            station_back(o);
        break;
    default:  // state 0, and any state above 8
        // The song starts before the buttons are looked at, so a press in this same step still
        // acts on it.
        play(read8(player_car + pc::radio_channel));
        write8(o + cra::state, radio_song);
        check_buttons(o);
        return;
    }
    talk(o);
}

uint8_t car_radio_song(uint32_t channel)
{
    const uint32_t entry = table_read32(radio_songs_data, 4 * channel);
    // Needs the radio to be the current object, because the title is recorded in that object's
    // slot.
    put_up_title(current_object, entry_address(entry));
    return entry_sound(entry);
}

void car_radio_dj_leader()
{
    // The first seat in the group's list is taken as the leader. With entry number 3 the message
    // is 17 + 3 = 20.
    const uint32_t leader = read8(group_record() + lr::group_seats);
    start_dj_message(static_cast<uint8_t>(dj_message_leader + entry_number_of(leader)));
}

void car_radio_dj_own_car()
{
    // Uses the entry number saved in the slot by car_radio_start, so entry 3 gives message 28.
    start_dj_message(static_cast<uint8_t>(dj_message_own_car + read8(current_object + cra::entry_number)));
}

// Message 0x2A is 42, the same one talk uses to close the introductions, so a change to its table
// entry affects both.
void car_radio_dj_remark_2a() { start_dj_message(dj_remark_2a_message); }
void car_radio_dj_remark_2b() { start_dj_message(dj_remark_2b_message); }
void car_radio_dj_remark_2c() { start_dj_message(dj_remark_2c_message); }
void car_radio_dj_remark_2d() { start_dj_message(dj_remark_2d_message); }
void car_radio_dj_remark_2f() { start_dj_message(dj_remark_2f_message); }
