// Start-up helpers both programs share.
#include "host/common/host_common.h"

#include "asset_system/assets.h"
#include "asset_system/extract.h"
#include "asset_system/paths.h"
#include "asset_system/read_whole.h"
#include "board/board.h"
#include "board/row_workers.h"
#include "board/sound_chips.h"
#include "board/video.h"
#include "host/common/command_line.h"
#include "host/common/saves.h"
#include "runtime/program.h"

#include <cstdio>
#include <cstring>

const host_program velmora_program = {"Velmora", "velmora", "1.4.3", true};
const host_program arcade_program = {"Velmora Arcade", "tamzel", nullptr, false};

const message_box_calls sdl_message_boxes = {SDL_ShowSimpleMessageBox};
message_box_calls message_boxes = sdl_message_boxes;

void fail(const host_program &program, const char *summary, const char *detail)
{
    // Text over fail_text_size - 1 characters is cut, not overrun. A null detail leaves the
    // summary and its line break.
    char text[fail_text_size];
    std::snprintf(text, sizeof text, "%s\n%s", summary, detail ? detail : "");
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    // The box comes after the flush because it blocks until it is closed; the text is on standard
    // error by then. It has no parent window, so this also works before a window exists.
    message_boxes.show(SDL_MESSAGEBOX_ERROR, program.title, text, nullptr);
}

char *base_copy()
{
    // SDL owns the string it returns here and it must not be freed, hence the copy for callers
    // that free theirs.
    const char *base = SDL_GetBasePath();
    return base ? SDL_strdup(base) : nullptr;
}

bool app_folder(const char *base_path, char folder[host_path_size])
{
    static constexpr char bundle_end[] = ".app/Contents/Resources/";
    folder[0] = 0;
    if (!base_path)
        return false;
    const size_t length = std::strlen(base_path);
    const size_t end_length = sizeof bundle_end - 1;
    // The lower bound is the length of bundle_end, so the comparison never starts before the
    // string. The upper bound lets the part copied below fit folder with its terminator.
    if (length < 24 || length >= host_path_size || std::strcmp(base_path + length - end_length, bundle_end) != 0)
        return false;
    // the last "/" before the bundle's name
    size_t slash = length - end_length;
    // "/Applications/Velmora.app/Contents/Resources/" starts at 21, the dot of ".app", and steps
    // back to 14, which leaves "/Applications/".
    while (slash > 0 && base_path[slash - 1] != '/')
        slash--;
    // A bundle name with no "/" before it names no holding folder; folder is still empty from
    // above.
    if (slash == 0)
        return false;
    std::memcpy(folder, base_path, slash);
    folder[slash] = 0;
    return true;
}

const char *host_assets_home(const char *saves_folder, const char *base_path)
{
    return saves_folder ? saves_folder : base_path ? base_path : "";
}

bool host_readable(const char *path)
{
    FILE *f = open_regular(path);
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

bool host_no_such_set(const char *path, char *text, size_t size)
{
    if (path_names_something(path))
        return false;
    static constexpr char said[] = ": no such file or folder";
    // sizeof said counts the terminator, so path, message and terminator fill the buffer exactly:
    // a size of 40 leaves 15 characters of path, 24 of message and the null. A long path loses its
    // end, never the message, as long as size is above 25.
    const size_t room = size > sizeof said ? size - sizeof said : 0;
    std::snprintf(text, size, "%.*s%s", static_cast<int>(strnlen(path, room)), path, said);
    return true;
}

void on_irq_changed(bool level)
{
    program_irq_line(level);
}

void on_log(const char *)
{
}

void host_hook_up_board(void (*controls_update)(), void (*frame_shown)())
{
    zeb_board.irq_changed = on_irq_changed;
    zeb_board.controls_update = controls_update;
    zeb_board.log = on_log;
    zeb_board.instant_eeprom = 1;
    zeb_board.rom_byte = data_byte_at;
    // The hooks set above are in place before the board is initialised, so a call made through
    // them during initialisation reaches the host.
    zeb_init(nullptr);
    zeb_video_init_graphics(assets_graphics());
    zeb_board.frame_shown = frame_shown;
    zeb_board.sound_data = assets_sound_data;
    zeb_board.sound_byte = assets_sound_byte;
    zeb_board.pcm_byte = assets_pcm_byte;
    zeb_board.pcm_run = assets_pcm_run;
    sound_chips_attach();
}

void host_start_row_workers()
{
    constexpr int most_row_workers = 3;
    const int cores = SDL_GetNumLogicalCPUCores();
    // 8 cores give 3 workers, 2 give 1, and a single core gives 0.
    zeb_workers_start(cores - 1 < most_row_workers ? cores - 1 : most_row_workers);
    std::fprintf(stderr, "video: %d threads beside the game's\n", zeb_workers_count());
}

int host_prepare(int argc, char **argv)
{
    // the normal start's reader: whatever else the line holds, only --prepare and --game count
    host_options options;
    host_read_options(argc, argv, &options);
    if (!options.prepare)
        return -1;
    const char *set = options.game;
    if (!set) {
        std::fputs("--prepare takes the ROM set with --game (tamzel.zip)\n", stdout);
        std::fflush(stdout);
        return 2;
    }
    char *saves = saves_folder();
    char folder[host_path_size];
    // host_assets_home returns one of its arguments, not a copy, so saves has to live until
    // path_concat has built folder. SDL's base path is only asked for when there is no saves
    // folder.
    const bool fits = path_concat(folder, host_assets_home(saves, saves ? nullptr : SDL_GetBasePath()), "assets");
    SDL_free(saves);
    std::fputs("progress 0.1 Reading the ROM set\n", stdout);
    // Standard output is buffered when it goes to a pipe; without the flush a program reading the
    // progress would see it late.
    std::fflush(stdout);
    char missing[host_path_size + 32];
    // The tests run in this order and the first problem wins, so extraction starts only with a
    // folder path that fits and a set that exists. Null means success. problem may point into
    // missing, which therefore has to outlive the report below.
    const char *problem = !fits                                            ? "the assets folder's path is too long"
                          : host_no_such_set(set, missing, sizeof missing) ? missing
                                                                           : game_assets_extract(set, folder);
    if (problem) {
        std::printf("The graphics and sounds did not come out of the ROM set: %s\n", problem);
        std::fflush(stdout);
        return 3;
    }
    std::fputs("progress 1 The graphics and sounds taken out\n", stdout);
    std::fflush(stdout);
    return 0;
}
