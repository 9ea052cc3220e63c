// The sprite event: the erase and swap of the double-buffered sprite pictures, and the list
// held for the frame's composition, or drawn at once: alone, or on the row workers, the list
// walked once and each band drawing the sprites of its rows.
#include "board/row_workers.h"
#include "board/video_sprites.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

namespace zeb_video_draw {

namespace {

// Blanks rows of one screen's sprite buffer at one index, and its see-through plane as the
// extra-palette mode asks (screen 1's when the mode is exactly 1, screen 2's when its bit 0 is set).
void erase_screen_rows(int screen, int buffer, uint8_t extra_palette, int first_row, int last_row)
{
    const bool planes = screen == 0 ? extra_palette == 1 : (extra_palette & 1) != 0;
    // (row by row: a pointer into one row may not be taken past that row's end)
    for (int row = first_row; row <= last_row; row++) {
        std::fill(std::begin(video.sprites[screen][buffer][row]), std::end(video.sprites[screen][buffer][row]),
                  sprite_pixel_none);
        if (planes)
            std::fill(std::begin(video.see_through[screen][buffer][row]), std::end(video.see_through[screen][buffer][row]),
                      uint8_t{0});
    }
}

// The same for both screens.
void erase_sprite_rows(int buffer, uint8_t extra_palette, int first_row, int last_row)
{
    for (int s = 0; s < 2; s++)
        erase_screen_rows(s, buffer, extra_palette, first_row, last_row);
}

// The sprite event's list is held for the composition's job when the workers would share it:
// the list goes into the back buffers, which the frame does not show, and there the caller
// draws it whole while the workers compose the picture, so that the frame has one job and the
// list's draw overlaps the others' rows. The inputs are taken at the event, the sprite RAM
// copied, since the game writes the next list before the frame is composed. Whatever reads the
// sprite buffers, or draws into them, first finishes a list held.
//
// A list drawn at once on the workers (one finished early, or one not held) is cut in bands of
// the same rows of both screens: it is walked once, by the caller as its band starts, into the
// bins from which each band draws only the sprites that reach its rows; the workers erase their
// rows meanwhile (and are slow to wake in any case), then draw the bins as the walk hands them
// over.
struct binned_list_job {
    int first_entry;
    bool erase;
    sprite_list_inputs in;
    sprite_bins bins;
    uint8_t ram[zeb_sprite_ram_size];  // the sprite RAM at the event, for a held list
};

binned_list_job binned_job;
// (so that the caller's band, which bins the list, is never empty)
static_assert(video_rows > zeb_workers_most);

// A band's erase and sprites, once the walk hands the bins over.
void draw_binned_list_rows(binned_list_job *job, int first_row, int last_row)
{
    // (the caller's band is the first: it alone walks the list, so the bins never wait on a
    // thread the machine has not woken)
    if (first_row == 0)
        bin_sprite_list(job->in, job->first_entry, job->bins);
    if (job->erase)
        erase_sprite_rows(job->in.buffer, job->in.extra_palette, first_row, last_row);
    draw_sprite_bins(job->bins, first_row, last_row);
}

// The whole list on this thread, walked as it is drawn (an erase asked for with the draw comes
// first, so the list lands in the buffer that was shown, freshly blanked).
void draw_whole_list(const sprite_list_inputs &in, int first_entry, bool erase)
{
    if (erase)
        erase_sprite_rows(in.buffer, in.extra_palette, 0, video_rows - 1);
    draw_sprite_list(in, first_entry, 0, video_rows - 1);
}

// Draws the list from first_entry with these inputs: on this thread when the sprite observer is
// set or the pool runs alone; else on the workers, or held when hold is set.
void draw_list(const sprite_list_inputs &in, int first_entry, bool erase, bool hold)
{
    // (alone there are no bands to share the list)
    if (in.observed || zeb_workers_sharing() == 0) {
        draw_whole_list(in, first_entry, erase);
        return;
    }
    binned_list_job &job = binned_job;
    job.in = in;
    job.first_entry = first_entry;
    job.erase = erase;
    // (the job's start orders these stores before every thread's first look)
    job.bins.published.store(0, std::memory_order_relaxed);
    job.bins.walked.store(false, std::memory_order_relaxed);
    if (hold) {
        std::memcpy(job.ram, in.ram, sizeof job.ram);
        job.in.ram = job.ram;
        video.sprite_list_held = true;
        return;
    }
    zeb_workers_rows(zeb_row_job<draw_binned_list_rows>, &job, 0, video_rows - 1);
}

}  // namespace

void draw_sprite_list_all(int first_entry)
{
    zeb_video_finish_sprites();
    draw_list(sprite_inputs_now(), first_entry, false, false);
}

void draw_held_sprite_list() { draw_whole_list(binned_job.in, binned_job.first_entry, binned_job.erase); }

}  // namespace zeb_video_draw

using namespace zeb_video_draw;

void zeb_video_finish_sprites()
{
    if (!video.sprite_list_held)
        return;
    video.sprite_list_held = false;
    zeb_workers_rows(zeb_row_job<draw_binned_list_rows>, &binned_job, 0, video_rows - 1);
}

void zeb_video_sprites(bool erase, bool draw)
{
    zeb_video_finish_sprites();
    if (!draw) {
        if (erase)
            erase_sprite_rows(video.displayed_sprite_buffer, video.extra_palette, 0, video_rows - 1);
        return;
    }
    video.displayed_sprite_buffer ^= 1;
    set_sprite_side();
    draw_list(sprite_inputs_now(), 0, erase, true);
}
