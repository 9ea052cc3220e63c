// Both programs' start-up, run and shutdown, in one order.
#include "host/common/run.h"

#include "asset_system/assets.h"
#include "asset_system/paths.h"
#include "asset_system/save_file.h"
#include "board/script.h"
#include "host/common/assets_search.h"
#include "host/common/forces.h"
#include "host/common/pacing.h"
#include "host/common/saves.h"
#include "host/common/sound_queue.h"
#include "runtime/code_calls.h"
#include "runtime/program.h"

#include <ctime>

namespace {

// The strings the start-up holds, freed on every way out.
struct start_up_strings {
    char *saves;
    char *base;
};

// Once the saves folder's name is held, each return of host_main goes through here. The status
// comes back unchanged, so a caller can end with one return.
int finish(const host_run &run, start_up_strings &s, int status)
{
    // Freed and nulled before the finished hook runs, so the hook cannot find a dangling script in
    // the field.
    zeb_script_free(*run.fields.script);
    *run.fields.script = nullptr;
    if (run.hooks.finished)
        run.hooks.finished();
    host_hash_discard(run.fields.hashes);
    // Either string may still be null on an early stop; SDL_free ignores null.
    SDL_free(s.saves);
    SDL_free(s.base);
    s = {};
    SDL_Quit();
    return status;
}

int stop_with(const host_run &run, start_up_strings &s, const char *summary, const char *detail)
{
    // The message comes before the clean-up: detail may be SDL_GetError's text, which later SDL
    // calls can overwrite.
    fail(*run.program, summary, detail);
    return finish(run, s, 1);
}

} // namespace

int host_main(const host_run &run, int argc, char **argv)
{
    // A negative result means go on. Zero or more is the exit status, returned while there is
    // nothing yet for finish to free.
    const int prepared = host_prepare(argc, argv);
    if (prepared >= 0)
        return prepared;
    const host_program &program = *run.program;
    const host_run_fields &f = run.fields;
    const host_run_hooks &h = run.hooks;

    // while the program has one thread
    save_file_read_umask();
    const time_t start = std::time(nullptr);
    // base stays null until the hash files are open, so that an earlier stop has only the saves
    // string to free.
    start_up_strings strings = {saves_folder(), nullptr};
    host_log_open(program, strings.saves, start);
    // what killed saves left, the pack's among them: it is written only when it is missing
    save_file_clear_leftovers(strings.saves);

    char mapping_file[host_path_size];
    // When the path does not fit, no hint is set and the hook gets null instead of a cut path.
    const bool mapping_fits = path_concat(mapping_file, strings.saves, "gamecontrollerdb.txt");
    if (mapping_fits)
        host_hint_mapping_file(mapping_file);
    if (h.open_device_files)
        h.open_device_files(strings.saves, mapping_fits ? mapping_file : nullptr);

    if (!SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_GAMEPAD))
        return stop_with(run, strings, "SDL could not start.", SDL_GetError());
    forces_start();
    host_start_row_workers();
    if (h.devices_started)
        h.devices_started();

    host_options options;
    if (!host_read_options(argc, argv, &options))
        return stop_with(run, strings, "Unknown option.", host_usage);
    *f.fast = options.fast;
    if (options.script) {
        char error[host_script_error_most];
        // The smaller of the two sizes: a script_error_size of 200 gives 200, one of 1000 gives
        // the buffer's 512.
        const size_t size = run.script_error_size < sizeof error ? run.script_error_size : sizeof error;
        *f.script = zeb_script_load(options.script, error, size);
        if (!*f.script)
            return stop_with(run, strings, "The control script cannot be read.", error);
    }
    // Set ahead of the first load or save, because the four functions in saves.cpp return at once
    // while it is true.
    host_saves.script_runs = *f.script != nullptr;
    if (h.options_taken)
        h.options_taken();
    // Null is success here; otherwise the result is the file that failed, and its path becomes the
    // message's detail.
    if (const host_hash_file *failed = host_hash_open(options, f.hashes))
        return stop_with(run, strings, host_hash_failure, failed->path);

    // a saves path too long for its buffer is left empty, so that no other file is written
    host_saves_paths(program, strings.saves);
    strings.base = base_copy();
    if (h.open_files)
        h.open_files(strings.saves, strings.base);
    host_search search;
    host_search_folders(strings.base, strings.saves, &search);
    // Only a failure shows a message and exits with 1; an abandoned start leaves quietly with 0.
    switch (host_load_assets(program, options, search, strings.base, strings.saves)) {
    case host_assets_loaded:
        break;
    case host_assets_failed:
        return stop_with(run, strings, "The game's assets cannot be read.", assets_problem);
    case host_assets_abandoned:
        return finish(run, strings, 0);
    }

    if (!h.open_window())
        return stop_with(run, strings, "The window could not be opened.", SDL_GetError());
    *f.audio = host_open_audio();
    // Called even when the stream is null: the run then goes on silent, as host_queue_sound
    // returns at once without a stream.
    if (h.audio_opened)
        h.audio_opened();
    h.hook_up_board();
    // The memories are filled after the board is hooked up and before the reset, so the game finds
    // them in place when it starts.
    if (!*f.script) {
        load_eeprom();
        load_backup_ram();
    }

    program_reset();
    // The frame hook and the first next_frame are set just before the run, so next_frame does not
    // count the time start-up took.
    program_frame_done = run.frame_done;
    *f.next_frame = host_clock.counter();
    // Read only now, so a hook that ran earlier can still have chosen the entry.
    if (*f.entry)
        program_run_from(*f.entry);
    else
        program_run();

    save_eeprom();
    save_backup_ram();
    if (h.save_files)
        h.save_files();
    // Lost lines change only the exit status; the rest of the shutdown still runs.
    const int status = host_hash_close(program, f.hashes) ? 0 : 1;
    if (*f.audio) {
        // Destroyed while SDL is still up, since finish ends with SDL_Quit.
        SDL_DestroyAudioStream(*f.audio);
        *f.audio = nullptr;
    }
    host_log_vsync_rate(*f.vsync_on, *f.frames_left_out, program_frames(), *f.first_frame_done);
    forces_stop();
    return finish(run, strings, status);
}
