// velmora-arcade's start-up and shutdown: --prepare, the log, SDL, the options, the control
// script and hash files, the saves, the assets, the window and the sound, the board, the run.
#include "arcade/host/arcade_host.h"

#include "asset_system/assets.h"
#include "asset_system/assets_load.h"
#include "asset_system/extract.h"
#include "asset_system/hex_digits.h"
#include "asset_system/pack.h"
#include "board/board.h"
#include "board/row_workers.h"
#include "board/script.h"
#include "board/sound_chips.h"
#include "board/video.h"
#include "host/common/first_run.h"
#include "host/common/forces.h"
#include "host/common/saves.h"
#include "runtime/code_calls.h"
#include "runtime/program.h"
#include "sound_program/sound_cpu.h"

#include <cstring>
#include <initializer_list>
#include <ctime>

const char arcade_usage[] = "Usage: tamzel [--script FILE [--fast]] [--hashes FILE] [--video-hashes FILE] "
                            "[--sound-hashes FILE] [--assets FILE] [--game SET] [--prepare --game SET]";

namespace {

constexpr int window_width = 1280;
constexpr int window_height = 448;
constexpr int texture_width = 1072;
constexpr int texture_height = 448;
constexpr int most_row_workers = 3;
constexpr size_t script_error_size = 512;

// folder + name; false when the path would be cut, for then it names some other file.
bool join(char (&path)[host_path_size], const char *folder, const char *name)
{
    const int length = std::snprintf(path, sizeof path, "%s%s", folder ? folder : "", name);
    return length >= 0 && static_cast<size_t>(length) < sizeof path;
}

bool is_option(const char *argument, const char *option)
{
    return std::strcmp(argument, option) == 0;
}

const char *load_pack_or_folder(const char *path)
{
    return std::strstr(path, ".assets") ? assets_load_pack(path) : assets_load(path);
}

// The assets version a folder's version.txt names; false when it does not read.
bool read_version(const char *path, uint32_t *version)
{
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return false;
    char text[32] = {};
    const size_t length = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[length] = 0;
    uint64_t value = 0;
    if (!hex_place(text, &value) || value > UINT32_MAX)
        return false;
    *version = static_cast<uint32_t>(value);
    return true;
}

arcade_assets_result loaded(const char *problem)
{
    return problem ? arcade_assets_failed : arcade_assets_loaded;
}

arcade_assets_result first_run_on(const char *target, const char *base, const char *saves, const char *set)
{
    if (!first_run(arcade_program.title, base, saves, target, set))
        return arcade_assets_abandoned;
    return loaded(assets_load(target));
}

// The strings the start-up holds, freed on every way out.
struct start_up_strings {
    char *saves;
    char *base;
};

int finish(start_up_strings &s, int status)
{
    zeb_script_free(arcade_host.script);
    arcade_host.script = nullptr;
    for (arcade_hash_file *h : {&arcade_host.hashes, &arcade_host.video_hashes, &arcade_host.sound_hashes})
        if (h->file) {
            std::fclose(h->file);
            h->file = nullptr;
        }
    SDL_free(s.saves);
    SDL_free(s.base);
    s = {};
    SDL_Quit();
    return status;
}

int stop_with(start_up_strings &s, const char *summary, const char *detail)
{
    fail(arcade_program, summary, detail);
    return finish(s, 1);
}

const char *or_none(const char *name)
{
    return name ? name : "none";
}

} // namespace

bool arcade_read_options(int argc, char **argv, arcade_options *options)
{
    *options = {};
    struct valued {
        const char *name;
        const char **target;
    };
    const valued takes_value[] = {
        {"--script", &options->script},       {"--hashes", &options->hashes},
        {"--video-hashes", &options->video_hashes}, {"--sound-hashes", &options->sound_hashes},
        {"--assets", &options->assets},       {"--game", &options->game},
    };
    for (int i = 1; i < argc; i++) {
        if (is_option(argv[i], "--fast")) {
            options->fast = true;
            continue;
        }
        if (is_option(argv[i], "--prepare"))
            continue;
        const valued *found = nullptr;
        for (const valued &v : takes_value)
            if (is_option(argv[i], v.name))
                found = &v;
        if (!found || i + 1 >= argc)
            return false;
        *found->target = argv[++i];
    }
    if (!options->script)
        options->fast = false;
    return true;
}

void arcade_search_folders(const char *base, const char *saves, arcade_search *search)
{
    search->count = 0;
    auto add = [search](const char *folder) {
        const size_t length = std::strlen(folder);
        if (length < host_path_size)
            std::memcpy(search->folders[search->count++], folder, length + 1);
    };
    if (base)
        add(base);
    char holder[host_path_size];
    if (app_folder(base, holder))
        add(holder);
    if (saves)
        add(saves);
    add("");
}

arcade_assets_result arcade_load_assets(const arcade_options &options, const arcade_search &search, const char *base,
                                        const char *saves)
{
    if (options.assets)
        return loaded(load_pack_or_folder(options.assets));
    for (int i = 0; i < search.count; i++) {
        const char *folder = search.folders[i];
        char pack[host_path_size];
        if (join(pack, folder, "velmora.assets") && host_readable(pack))
            return loaded(assets_load_pack(pack));
        char assets[host_path_size], layout[host_path_size], version_file[host_path_size];
        if (!join(assets, folder, "assets") || !join(layout, assets, "/data/layout.json") ||
            !join(version_file, assets, "/version.txt") || !host_readable(layout))
            continue;
        if (!host_readable(version_file))
            return loaded(assets_load(assets));
        uint32_t version = 0;
        if (read_version(version_file, &version) && version == game_assets_version())
            return loaded(assets_load(assets));
        return first_run_on(assets, base, saves, options.game);
    }
    char target[host_path_size];
    if (!join(target, saves ? saves : base, "assets")) {
        std::snprintf(assets_problem, sizeof assets_problem, "the assets folder's path is too long");
        return arcade_assets_failed;
    }
    return first_run_on(target, base, saves, options.game);
}

bool arcade_open_window()
{
    arcade_host.window = SDL_CreateWindow(arcade_program.title, window_width, window_height, SDL_WINDOW_RESIZABLE);
    if (!arcade_host.window)
        return false;
    arcade_host.renderer = SDL_CreateRenderer(arcade_host.window, nullptr);
    if (!arcade_host.renderer)
        arcade_host.renderer = SDL_CreateRenderer(arcade_host.window, "software");
    if (!arcade_host.renderer)
        return false;
    arcade_host.texture = SDL_CreateTexture(arcade_host.renderer, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_STREAMING, texture_width, texture_height);
    if (!arcade_host.texture)
        return false;
    SDL_SetTextureScaleMode(arcade_host.texture, SDL_SCALEMODE_NEAREST);
    SDL_SetTextureBlendMode(arcade_host.texture, SDL_BLENDMODE_NONE);
    apply_vsync();
    const int version = SDL_GetVersion();
    std::fprintf(stderr, "SDL %d.%d.%d, renderer %s, video %s, audio %s\n", SDL_VERSIONNUM_MAJOR(version),
                 SDL_VERSIONNUM_MINOR(version), SDL_VERSIONNUM_MICRO(version),
                 or_none(SDL_GetRendererName(arcade_host.renderer)), or_none(SDL_GetCurrentVideoDriver()),
                 or_none(SDL_GetCurrentAudioDriver()));
    return true;
}

void apply_vsync()
{
    if (!arcade_host.renderer)
        return;
    const bool wanted = !arcade_host.fast;
    if (wanted != arcade_host.vsync_on)
        arcade_host.vsync_on = SDL_SetRenderVSync(arcade_host.renderer, wanted ? 1 : 0) && wanted;
    if (!arcade_host.vsync_on)
        return;
    const SDL_DisplayMode *mode = SDL_GetCurrentDisplayMode(SDL_GetDisplayForWindow(arcade_host.window));
    if (mode && mode->refresh_rate > 0)
        std::fprintf(stderr, "vsync: on, the screen at %.2f Hz\n", static_cast<double>(mode->refresh_rate));
}

void arcade_open_audio()
{
    SDL_SetHint("SDL_AUDIO_DEVICE_SAMPLE_FRAMES", "1024");
    const SDL_AudioSpec spec = {SDL_AUDIO_S16LE, 2, static_cast<int>(sound_chips_mix_rate())};
    arcade_host.audio = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
    if (arcade_host.audio)
        SDL_ResumeAudioStreamDevice(arcade_host.audio);
}

void arcade_hook_up_board()
{
    zeb_board.irq_changed = on_irq_changed;
    zeb_board.controls_update = on_controls_update;
    zeb_board.log = on_log;
    zeb_board.instant_eeprom = 1;
    zeb_board.rom_byte = data_byte_at;
    zeb_init(nullptr);
    zeb_video_init_graphics(assets_graphics());
    zeb_board.frame_shown = on_frame_shown;
    zeb_board.sound_data = assets_sound_data;
    zeb_board.sound_byte = assets_sound_byte;
    zeb_board.pcm_byte = assets_pcm_byte;
    zeb_board.pcm_run = assets_pcm_run;
    // each screen's sound stays on its own side, every sample plays at unity, and none of the
    // console's hooks is installed
    sound_chips_attach();
    sound_cpu_attach();
}

int arcade_main(int argc, char **argv)
{
    const int prepared = host_prepare(argc, argv);
    if (prepared >= 0)
        return prepared;

    const time_t start = std::time(nullptr);
    start_up_strings strings = {saves_folder(), nullptr};
    host_log_open(arcade_program, strings.saves, start);

    char mappings[host_path_size];
    if (join(mappings, strings.saves, "gamecontrollerdb.txt"))
        SDL_SetHint(SDL_HINT_GAMECONTROLLERCONFIG_FILE, mappings);

    if (!SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_GAMEPAD))
        return stop_with(strings, "SDL could not start.", SDL_GetError());
    forces_start();
    const int cores = SDL_GetNumLogicalCPUCores();
    zeb_workers_start(cores - 1 < most_row_workers ? cores - 1 : most_row_workers);
    std::fprintf(stderr, "video: %d threads beside the game's\n", zeb_workers_count());

    arcade_options options;
    if (!arcade_read_options(argc, argv, &options))
        return stop_with(strings, "Unknown option.", arcade_usage);
    arcade_host.fast = options.fast;
    if (options.script) {
        char error[script_error_size];
        arcade_host.script = zeb_script_load(options.script, error, sizeof error);
        if (!arcade_host.script)
            return stop_with(strings, "The control script cannot be read.", error);
    }
    host_saves.script_runs = arcade_host.script != nullptr;
    arcade_host.hashes = {nullptr, options.hashes};
    arcade_host.video_hashes = {nullptr, options.video_hashes};
    arcade_host.sound_hashes = {nullptr, options.sound_hashes};
    for (arcade_hash_file *h : {&arcade_host.hashes, &arcade_host.video_hashes, &arcade_host.sound_hashes}) {
        if (!h->path)
            continue;
        h->file = std::fopen(h->path, "wb");
        if (!h->file)
            return stop_with(strings, "A hash file cannot be written.", h->path);
    }

    // a saves path too long for its buffer is left empty, so that no other file is written
    host_saves_paths(arcade_program, strings.saves);
    strings.base = base_copy();
    arcade_search search;
    arcade_search_folders(strings.base, strings.saves, &search);
    switch (arcade_load_assets(options, search, strings.base, strings.saves)) {
    case arcade_assets_loaded:
        break;
    case arcade_assets_failed:
        return stop_with(strings, "The game's assets cannot be read.", assets_problem);
    case arcade_assets_abandoned:
        return finish(strings, 0);
    }

    if (!arcade_open_window())
        return stop_with(strings, "The window could not be opened.", SDL_GetError());
    arcade_open_audio();
    arcade_controls_reset();
    arcade_hook_up_board();
    if (!arcade_host.script) {
        load_eeprom();
        load_backup_ram();
    }

    program_reset();
    program_frame_done = on_frame_done;
    arcade_host.next_frame = arcade_clock.counter();
    program_run();

    save_eeprom();
    save_backup_ram();
    int status = 0;
    for (arcade_hash_file *h : {&arcade_host.hashes, &arcade_host.video_hashes, &arcade_host.sound_hashes}) {
        // a hash file whose last lines did not reach the disk is no record of the run
        if (h->file && std::fclose(h->file) != 0 && status == 0) {
            fail(arcade_program, "A hash file cannot be written.", h->path);
            status = 1;
        }
        h->file = nullptr;
    }
    if (arcade_host.audio) {
        SDL_DestroyAudioStream(arcade_host.audio);
        arcade_host.audio = nullptr;
    }
    const uint64_t frames = program_frames();
    if (arcade_host.vsync_on && frames > 1) {
        const uint64_t elapsed = arcade_clock.counter() - arcade_host.first_frame_done;
        const double rate = elapsed ? static_cast<double>(frames - 1) * static_cast<double>(arcade_clock.frequency()) /
                                          static_cast<double>(elapsed)
                                    : 0.0;
        std::fprintf(stderr, "vsync: %u of %llu frames left out, behind the game's pace; %.3f frames a second\n",
                     arcade_host.frames_left_out, static_cast<unsigned long long>(frames), rate);
    }
    forces_stop();
    return finish(strings, status);
}
