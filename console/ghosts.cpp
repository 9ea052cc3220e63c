// TIME ATTACK ghosts: the ghost files of the saves folder, the recording of screen 1's car,
// the goal's save, the playback into race copy slot 2 and the ghost car's objects.
#include "console/ghosts.h"

#include "asset_system/read_whole.h"
#include "asset_system/save_file.h"
#include "console/console_host.h"
#include "console/console_log.h"
#include "console/console_records.h"
#include "console/see_through.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/race/link_exchange.h"
#include "game/race/link_record.h"
#include "game/race/player_car_record.h"
#include "game/race/race_cars.h"
#include "game/race/race_copies.h"
#include "game/race/race_state.h"
#include "game/race/screen_fields.h"
#include "game/screens/game_modes.h"
#include "runtime/code_calls.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

ghost_record ghost;

namespace {
namespace lr = link_record_layout;
namespace sl = screen_layout;
namespace pc = player_car_layout;
namespace ol = object_layout;

// The longest saves folder the ten files can be saved in.
constexpr size_t ghost_folder_most = save_file_path_most - ghost_file_name_most;
constexpr uint32_t stages_listed = 6;          // the player car's list of stages driven
constexpr uint16_t far_behind = 1024;          // segments: behind the camera, never drawn
// The frame's stage byte: race copy +0x62 at offset 0x32 of the 64 bytes.
constexpr uint32_t frame_stage = lr::stage - ghost_frame_offset;

uint8_t *ghost_copy() { return work_ram(race_copy_address(ghost_copy_slot)); }

// Frames from a file or a recording reach the race copy unchecked: seat 2's copy is brought
// into range as another machine's record is.
void sanitise_ghost_copy() { link_record_sanitise(ghost_copy(), true); }

void load_slots()
{
    for (uint32_t n = 0; n < ghost_slot_count; n++) {
        char path[path_buffer_size];
        if (!ghost_file_path(path, sizeof path, ghost.folder, n))
            continue;
        size_t length = 0;
        read_whole_result why = read_whole_read;
        uint8_t *bytes = ghost_file_read(path, &length, &why);
        if (why == read_whole_missing)
            continue;  // no run to this goal yet
        if (!ghost_file_parse(bytes, length, &ghost.slots[n]))
            console_log("The ghost file %s is not a ghost of 1-18000 whole frames: it is not played", path);
        std::free(bytes);
    }
}

// The first non-empty slot, replaced by a later one only with a strictly smaller best time.
int32_t choose_ghost()
{
    int32_t chosen = -1;
    for (uint32_t n = 0; n < ghost_slot_count; n++) {
        const ghost_slot &s = ghost.slots[n];
        if (s.frame_count != 0 && (chosen < 0 || s.best_time < ghost.slots[chosen].best_time))
            chosen = static_cast<int32_t>(n);
    }
    return chosen;
}

// A stage the screen shows: the own car's newest stage or one of the stages it drove.
bool stage_shown(uint8_t stage, const uint8_t *own, const uint8_t *car)
{
    if (stage == read8(own + lr::stage))
        return true;
    const uint32_t listed = std::min<uint32_t>(read8(car + pc::stages_opened) + 1u, stages_listed);
    for (uint32_t i = 0; i < listed; i++) {
        if (read8(car + pc::stage_history + i) == stage)
            return true;
    }
    return false;
}

void record_goal(const uint8_t *screen_1, const uint8_t *own)
{
    const uint32_t goal = read8(screen_1 + screen_fields::road_number);
    if (goal < ghost_first_goal || goal >= ghost_first_goal + ghost_slot_count)
        return;
    ghost_slot &s = ghost.slots[goal - ghost_first_goal];
    const uint32_t time = read32(own + lr::group_race_time);
    if (s.frame_count != 0 && time >= s.best_time)
        return;
    uint8_t *frames = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(ghost.recorded) * ghost_frame_size));
    if (frames == nullptr)
        return;  // the old run stays
    std::memcpy(frames, ghost.recording, static_cast<size_t>(ghost.recorded) * ghost_frame_size);
    std::free(s.frame_buffer);
    s.frame_buffer = frames;
    s.frame_count = ghost.recorded;
    s.best_time = time;
    s.car = read8(own + lr::car_model);
    s.entry = read8(own + lr::entry_number);
    save(static_cast<int32_t>(goal - ghost_first_goal));
}

void play_frame(const uint8_t *own, const uint8_t *car)
{
    // read afresh: this step's goal may have replaced the played slot's frames
    const ghost_slot &s = ghost.slots[ghost.playing];
    if (s.frame_count == 0)
        return;
    const uint32_t i = std::min(ghost.playback_index, s.frame_count - 1);
    const uint8_t *frame = s.frame_buffer + static_cast<size_t>(i) * ghost_frame_size;
    uint8_t *copy = ghost_copy();
    std::memcpy(copy + ghost_frame_offset, frame, ghost_frame_size);
    if (!stage_shown(frame[frame_stage], own, car))
        write16(copy + lr::car_segment, static_cast<uint16_t>(read16(own + lr::car_segment) - far_behind));
    write8(copy + lr::goal_mark, 0);
    sanitise_ghost_copy();
    if (ghost.recording_started)
        ghost.playback_index++;
}
}  // namespace

void console_ghost_folder(const char *folder)
{
    if (folder == nullptr)
        folder = "";
    const size_t length = std::strlen(folder);
    ghost.folder_refused = length > ghost_folder_most;
    if (ghost.folder_refused) {
        // cut short it would name another folder's files; a little shorter, the save writer
        // could not write them
        ghost.folder[0] = 0;
        console_log("The saves folder's name is longer than %zu characters: no ghost is read or saved",
                    ghost_folder_most);
        return;
    }
    std::memcpy(ghost.folder, folder, length + 1);
}

void console_ghost_start()
{
    if (!ghost.slots_loaded) {
        ghost.slots_loaded = 1;
        if (!ghost.folder_refused)
            load_slots();
    }
    if (ghost.recording == nullptr)
        ghost.recording = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(ghost_frames_most) * ghost_frame_size));
    ghost.playing = choose_ghost();
    ghost.playback_index = 0;
    ghost.recording_started = 0;
    ghost.object_count = 0;
    ghost.recorded = 0;
    if (ghost.playing < 0)
        return;
    const ghost_slot &s = ghost.slots[ghost.playing];
    uint8_t *copy = ghost_copy();
    write16(copy + lr::chosen_car, static_cast<uint32_t>(read8(copy + lr::chosen_car)) | s.car << 8);
    write8(copy + lr::entry_number, s.entry);
    sanitise_ghost_copy();
}

void console_ghost_frame()
{
    if (ghost.recording == nullptr)
        return;
    const uint8_t *screen_1 = work_ram(screen_records[0]);
    if (read8(screen_1 + sl::game_mode) != mode_play)
        return;
    const uint8_t *own = work_ram(read32(screen_1 + sl::own_race_copy));
    const uint8_t *car = screen_1 + pc::screen_offset;

    if (read8(screen_1 + race_state_layout::clock_runs) != 0)
        ghost.recording_started = 1;
    const bool at_goal = read8(own + lr::goal_mark) != 0;
    if (ghost.recording_started && !at_goal && ghost.recorded < ghost_frames_most) {
        std::memcpy(ghost.recording + static_cast<size_t>(ghost.recorded) * ghost_frame_size, own + ghost_frame_offset,
                    ghost_frame_size);
        ghost.recorded++;
    }
    if (at_goal && ghost.recorded > 0) {
        record_goal(screen_1, own);
        ghost.recorded = 0;  // once a race
    }
    if (ghost.playing >= 0)
        play_frame(own, car);
}

void save(int32_t slot)
{
    if (ghost.folder_refused || slot < 0 || slot >= static_cast<int32_t>(ghost_slot_count))
        return;
    const ghost_slot &s = ghost.slots[slot];
    char path[path_buffer_size];
    if (s.frame_count == 0 || !ghost_file_path(path, sizeof path, ghost.folder, static_cast<uint32_t>(slot)))
        return;
    size_t size = 0;
    uint8_t *bytes = ghost_file_build(s, &size);
    // a file that cannot be written is named in the log; the run stays in memory
    if (bytes == nullptr) {
        save_file_say(path, std::strerror(ENOMEM));
        return;
    }
    host_save_file(path, bytes, size);
    std::free(bytes);
}

void race_cars_start()  // function 79
{
    original_race_cars_start();
    if (console.time_attack != 1 || ghost.playing < 0 || work_ram_address(screen) != screen_records[0])
        return;
    uint8_t *objects[race_car_object_count];
    race_car_start_seat(ghost_copy_slot, read8(own_race_copy() + lr::entry_number), objects);
    for (uint8_t *o : objects) {
        if (ghost.object_count >= static_cast<int32_t>(ghost_objects_most))
            break;
        ghost.ghost_objects[ghost.object_count] = work_ram_address(o);
        ghost.object_handlers[ghost.object_count] = read32(o + ol::handler);
        ghost.object_count++;
        write32(o + ol::handler, ghost_handler);
    }
}

void ghost_object_update()  // console object 3
{
    const uint32_t before = read32(screen + sl::sprite_position);
    uint8_t *o = current_object;
    const uint32_t address = work_ram_address(o);
    for (int32_t k = 0; k < ghost.object_count; k++) {
        if (ghost.ghost_objects[k] != address)
            continue;
        write32(o + ol::handler, ghost.object_handlers[k]);
        call_function(ghost.object_handlers[k]);
        if (read8(o + ol::flags) != 0) {
            // the handler may have moved on, to the car's goal handler for one
            ghost.object_handlers[k] = read32(o + ol::handler);
            write32(o + ol::handler, ghost_handler);
        }
        break;
    }
    sprites_see_through(before + 16);
}
