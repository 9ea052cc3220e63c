// TIME ATTACK ghosts: every screen-1 step of the player's car is recorded, the fastest run to
// each of the ten goals is kept in a ghost file in the saves folder, and the best stored run
// drives beside the player as a see-through race car fed from race copy slot 2, which no real
// seat uses.
#pragma once

#include "asset_system/paths.h"
#include "asset_system/read_whole.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t ghost_slot_count = 10;                // goal roads 21-30
constexpr uint32_t ghost_first_goal = 21;
constexpr uint32_t ghost_frame_size = 64;                // race copy +0x30..+0x6F
constexpr uint32_t ghost_frame_offset = 0x30;
constexpr uint32_t ghost_frames_most = 18000;            // ten minutes of screen steps
constexpr uint32_t ghost_head_size = 16;
constexpr uint32_t ghost_file_most = ghost_head_size + ghost_frame_size * ghost_frames_most;
constexpr uint32_t ghost_objects_most = 5;               // the car, its two riders, two gestures
constexpr uint32_t ghost_copy_slot = 2;                  // the race copy the ghost is fed from
constexpr uint32_t ghost_handler = 0xFE0003;             // console object 3

// The head of a ghost file, little-endian.
constexpr uint8_t ghost_file_magic[4] = {'T', 'M', 'Z', 'G'};
namespace ghost_file_layout {
constexpr uint32_t magic = 0;            // "TMZG"
constexpr uint32_t frame_count = 4;      // u32
constexpr uint32_t best_time = 8;        // u32 milliseconds at the goal
constexpr uint32_t car = 12;             // the car model byte
constexpr uint32_t entry = 13;           // the entry number
constexpr uint32_t zero = 14;            // u16 0
constexpr uint32_t frames = ghost_head_size;
}  // namespace ghost_file_layout
// The longest of the ten files' names, "ghost_0.bin" to "ghost_9.bin".
constexpr size_t ghost_file_name_most = sizeof "ghost_9.bin" - 1;

struct ghost_slot {
    uint32_t frame_count;     // 0: empty
    uint32_t best_time;       // race time of the run, milliseconds
    uint8_t car;              // race copy +0x49 of the run
    uint8_t entry;            // race copy +0x02
    uint8_t *frame_buffer;    // frame_count x 64 bytes, owned by the slot
};

struct ghost_record {
    char folder[path_buffer_size];       // the saves folder with its trailing separator
    uint8_t slots_loaded;                // the ghost files were read (once a run)
    ghost_slot slots[ghost_slot_count];
    uint32_t recorded;                   // frames recorded in the current race
    uint8_t *recording;                  // 18,000 frames, allocated once
    int32_t playing = -1;                // slot replayed, -1 none
    uint32_t playback_index;
    uint8_t recording_started;           // the race clock runs
    uint32_t ghost_objects[ghost_objects_most];   // board addresses of the ghost car's objects
    uint32_t object_handlers[ghost_objects_most]; // each one's own handler number
    int32_t object_count;
    uint8_t folder_refused;              // the folder did not fit: no ghost is read or written
};

extern ghost_record ghost;

// Takes the bytes of a ghost file into the slot (a new frame buffer); false, the slot left as
// it was, unless they hold the head, a frame count of 1-18,000 and every frame. Bytes after
// the frames are not looked at.
bool ghost_file_parse(const uint8_t *bytes, size_t length, ghost_slot *slot);
// The bytes of the ghost file at path that the parser takes: the head and then as many of the
// frames as its count names, when the count is one of 1-18,000; what follows the last frame is
// not read. A new buffer of *length bytes that the caller frees (fewer bytes than a ghost's when
// the file is not one); null when path is no regular file or cannot be opened, with why in *why
// when why is given (read_whole_read when there are bytes). A named pipe or a device is refused
// without waiting on it.
uint8_t *ghost_file_read(const char *path, size_t *length, read_whole_result *why = nullptr);
// The bytes of the slot's file, the head and its frames, in a new buffer of *size bytes that
// the caller frees; nullptr when it cannot be had.
uint8_t *ghost_file_build(const ghost_slot &slot, size_t *size);
// The path of slot n's file in the folder (with its trailing separator); false when it does not
// fit the buffer.
bool ghost_file_path(char *path, size_t size, const char *folder, uint32_t n);

// The front end's calls: a TIME ATTACK game starts (before its start button), and every step
// of screen 1 in play during TIME ATTACK.
void console_ghost_start();
void console_ghost_frame();

// Writes slot n's file (the head and its frames) through the save-file writer.
void save(int32_t slot);

// The replacement of function 79: the game's race cars, then the ghost car.
void race_cars_start();
// Console object 3: a ghost car object runs its own handler and its entries become see-through.
void ghost_object_update();

