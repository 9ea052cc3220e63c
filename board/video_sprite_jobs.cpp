// The sprite event: the erase and swap of the double-buffered sprite pictures, and the list
// drawn on the row workers, the list walked once and each band drawing the sprites of its rows.
#include "board/row_workers.h"
#include "board/video_sprites.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace zeb_video_draw {

namespace {

// Blanks rows of one screen's sprite buffer at one index, and its see-through plane as the
// extra-palette mode asks (screen 1's when the mode is exactly 1, screen 2's when its bit 0 is set).
void erase_screen_rows(int screen, int buffer, int first_row, int last_row)
{
    const bool planes = screen == 0 ? video.extra_palette == 1 : (video.extra_palette & 1) != 0;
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
void erase_sprite_rows(int buffer, int first_row, int last_row)
{
    for (int s = 0; s < 2; s++)
        erase_screen_rows(s, buffer, first_row, last_row);
}

// The row-worker form: a band holds the same rows of both screens, the rows that the same
// thread then draws the layers of and mixes, job after job (see compose_screens), so that the
// sprite rows it reads there, and erases a frame later, are in its own cache. The list is
// walked once, by the caller as its band starts, into the bins from which each band draws only
// the sprites that reach its rows; the workers erase their rows meanwhile (and are slow to
// wake in any case), then draw the bins as the walk hands them over.
struct binned_list_job {
    int first_entry;
    bool erase;
    sprite_bins bins;
};

binned_list_job binned_job;
// (so that the caller's band, which bins the list, is never empty)
static_assert(video_rows > zeb_workers_most);

void draw_binned_list_rows(binned_list_job *job, int first_row, int last_row)
{
    // (the caller's band is the first: it alone walks the list, so the bins never wait on a
    // thread the machine has not woken)
    if (first_row == 0)
        bin_sprite_list(job->first_entry, job->bins);
    if (job->erase)
        erase_sprite_rows(video.displayed_sprite_buffer ^ 1, first_row, last_row);
    draw_sprite_bins(job->bins, first_row, last_row);
}

}  // namespace

void draw_sprite_list_all(int first_entry, bool erase)
{
    // (alone, the caller walks the list as it draws: there are no bands to share it; an erase
    // asked for with the draw comes first, so the list lands in the buffer that was shown,
    // freshly blanked)
    if (zeb_video_sprite_observer != nullptr || zeb_workers_sharing() == 0) {
        if (erase)
            erase_sprite_rows(video.displayed_sprite_buffer ^ 1, 0, video_rows - 1);
        draw_sprite_list(first_entry, 0, video_rows - 1);
        return;
    }
    binned_list_job &job = binned_job;
    job.first_entry = first_entry;
    job.erase = erase;
    // (the job's start orders these stores before every thread's first look)
    job.bins.published.store(0, std::memory_order_relaxed);
    job.bins.walked.store(false, std::memory_order_relaxed);
    zeb_workers_rows(zeb_row_job<draw_binned_list_rows>, &job, 0, video_rows - 1);
}

}  // namespace zeb_video_draw

using namespace zeb_video_draw;

void zeb_video_sprites(bool erase, bool draw)
{
    if (!draw) {
        if (erase)
            erase_sprite_rows(video.displayed_sprite_buffer, 0, video_rows - 1);
        return;
    }
    video.displayed_sprite_buffer ^= 1;
    set_sprite_side();
    draw_sprite_list_all(0, erase);
}
