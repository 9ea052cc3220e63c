// The saves folder, the log and the two board memories kept between runs.
#include "host/common/saves.h"

#include "asset_system/paths.h"
#include "asset_system/read_whole.h"
#include "board/board.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Finds the folder for a run's lasting files, moves standard error to a fresh log there, and
// carries two blocks of board memory between zeb_board and their files. host_saves is the state
// they share: host_saves_paths fills its paths and host_main sets script_runs, both before the
// first load or save. A load is all or nothing, so a missing or short file leaves the board's
// memory as it was. A save writes only what differs: the EEPROM has a changed flag, while the
// backup RAM is compared with the bytes last loaded or saved.
host_saves_record host_saves;

namespace {

// Reads exactly size bytes from the start of the regular file at path.
bool read_start(const char *path, uint8_t *data, size_t size)
{
    // An empty path is the mark for no file, left by host_saves_paths when a name does not fit.
    if (!path[0])
        return false;
    FILE *f = open_regular(path);
    if (!f)
        return false;
    // A short file fails, and data may then be partly filled, so the loaders read into a local
    // buffer first. Bytes past size are ignored.
    const bool whole = std::fread(data, 1, size, f) == size;
    std::fclose(f);
    return whole;
}

} // namespace

char *saves_folder_from(const char *base_path)
{
    if (base_path) {
        const size_t length = std::strlen(base_path);
        char candidate[host_path_size];
        // Strictly less, so that the closing NUL fits too.
        if (length < host_path_size) {
            std::memcpy(candidate, base_path, length + 1);
            char holder[host_path_size];
            if (app_folder(base_path, holder))
                std::memcpy(candidate, holder, std::strlen(holder) + 1);
            // a bundle with no "/" before its name keeps the whole base path
            char portable[host_path_size];
            // The marker file alone decides. The result is copied with SDL_strdup because
            // candidate is on the stack, and so that both returns are freed with SDL_free.
            if (path_concat(portable, candidate, "portable.txt") && host_readable(portable))
                return SDL_strdup(candidate);
        }
    }
    // SDL creates this folder if needed and returns null when it cannot.
    return SDL_GetPrefPath("", "Velmora");
}

char *saves_folder()
{
    // SDL keeps ownership of the base path, so it is not freed here.
    return saves_folder_from(SDL_GetBasePath());
}

bool host_log_rotate(const host_program &program, const char *saves_folder, time_t start)
{
    char newest[host_path_size], first[host_path_size], second[host_path_size];
    // All three names are built before a file is touched: if one does not fit, the old logs stay
    // as they are.
    if (!path_concat(newest, saves_folder, program.stem, ".log") ||
        !path_concat(first, saves_folder, program.stem, ".1.log") ||
        !path_concat(second, saves_folder, program.stem, ".2.log"))
        return false;
    // Oldest first: moving the newest log first would overwrite ".1.log" before it became
    // ".2.log". Results are ignored, as on a first run there is nothing to move.
    std::remove(second);
    std::rename(first, second);
    std::remove(first);
    std::rename(newest, first);

    // The new file first: standard error moves only once it exists, so that a log that
    // cannot be made never swallows the lines of a fatal fault.
    const int fd = open(newest, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    // Text still buffered goes to the old target before the descriptor is switched.
    std::fflush(stderr);
    const bool moved = dup2(fd, STDERR_FILENO) >= 0;
    close(fd);
    if (!moved)
        return false;
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    char when[32];
    std::tm local{};
    localtime_r(&start, &local);
    // A four-digit year makes 19 characters and the NUL, well within the 32.
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    if (program.version)
        std::fprintf(stderr, "%s %s, %s\n", program.title, program.version, when);
    else
        std::fprintf(stderr, "%s, %s\n", program.title, when);
    return true;
}

void host_log_open(const host_program &program, const char *saves_folder, time_t start)
{
    // The result is dropped: without a log the run goes on with standard error where it was.
    if (saves_folder && !isatty(STDERR_FILENO))
        host_log_rotate(program, saves_folder, start);
}

bool host_hint_mapping_file(const char *path)
{
    read_whole_result why = read_whole_read;
    // Opened only as a test and closed again; SDL opens the file by its path itself.
    if (FILE *f = open_regular(path, &why)) {
        std::fclose(f);
        return SDL_SetHint(SDL_HINT_GAMECONTROLLERCONFIG_FILE, path);
    }
    if (why != read_whole_missing)
        std::fprintf(stderr, "%s: cannot be read; its game controller layouts are left out\n", path);
    return false;
}

bool host_saves_paths(const host_program &program, const char *saves_folder)
{
    // Both paths are tried before returning. ".bookkeeping" is five characters longer than
    // ".eeprom", so the EEPROM's path can fit when the other does not.
    const bool eeprom = path_concat(host_saves.eeprom_path, saves_folder, program.stem, ".eeprom");
    const bool backup = path_concat(host_saves.backup_ram_path, saves_folder, program.stem, ".bookkeeping");
    return eeprom && backup;
}

void load_eeprom()
{
    uint8_t bytes[eeprom_file_size];
    if (host_saves.script_runs || !read_start(host_saves.eeprom_path, bytes, sizeof bytes))
        return;
    // Each word is stored low byte first: 0x34, 0x12 in the file becomes 0x1234.
    for (uint32_t i = 0; i < zeb_eeprom_words; i++)
        zeb_board.eeprom[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    // The memory now matches the file, so a run that never writes to it saves nothing.
    zeb_board.eeprom_state.changed = 0;
}

void save_eeprom()
{
    if (host_saves.script_runs || !zeb_board.eeprom_state.changed)
        return;
    uint8_t bytes[eeprom_file_size];
    // The reverse of load_eeprom, by shifts, so the file is the same whatever the machine's byte
    // order.
    for (uint32_t i = 0; i < zeb_eeprom_words; i++) {
        bytes[2 * i] = static_cast<uint8_t>(zeb_board.eeprom[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(zeb_board.eeprom[i] >> 8);
    }
    // a failed save stays marked, so a later save tries again
    if (host_save_file(host_saves.eeprom_path, bytes, sizeof bytes))
        zeb_board.eeprom_state.changed = 0;
}

void load_backup_ram()
{
    uint8_t bytes[backup_ram_size];
    if (host_saves.script_runs || !read_start(host_saves.backup_ram_path, bytes, sizeof bytes))
        return;
    std::memcpy(zeb_board.sound_ram + backup_ram_offset, bytes, sizeof bytes);
    // The second copy is what save_backup_ram compares with.
    std::memcpy(host_saves.backup_ram_saved, bytes, sizeof bytes);
}

void save_backup_ram()
{
    // The block runs from 0x1F00 to 0x1FF9 of the sound RAM.
    const uint8_t *memory = zeb_board.sound_ram + backup_ram_offset;
    if (host_saves.script_runs || std::memcmp(memory, host_saves.backup_ram_saved, backup_ram_size) == 0)
        return;
    // The copy follows only a successful write, so after a failure the next save still sees a
    // difference.
    if (host_save_file(host_saves.backup_ram_path, memory, backup_ram_size))
        std::memcpy(host_saves.backup_ram_saved, memory, backup_ram_size);
}
