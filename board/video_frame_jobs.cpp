// How the frame's video work is handed to the row workers: what each row of a layer costs,
// so that bands of rows cost alike; every layer of a frame drawn in one job, band by band or a
// few picture rows at a time; and both screens' colour rows and mixing in the same job, each
// thread taking the next few rows until none are left.
#include "board/row_workers.h"
#include "board/video_layers.h"
#include "board/video_mix.h"

#include <algorithm>
#include <atomic>

namespace zeb_video_draw {

// ---- the rows' costs ---------------------------------------------------------------------

void add_clip_run_costs(const layer_clips &clips, uint8_t state, uint32_t drawn_cost, uint32_t cost[video_rows],
                        const zoomed_setup *zoomed)
{
    const int last = video.last_column;
    int list_counted = -1;
    uint32_t drawn = 0;
    for (int y = 0; y < video_rows; y++) {
        if (zoomed != nullptr && y > 0 && clips.run_of_row[y] == clips.run_of_row[y - 1]) {
            const uint32_t v = static_cast<uint32_t>(y) * zoomed->y_step + zoomed->y_start;
            if (((v ^ (v - zoomed->y_step)) >> 20 & 0x1FF) == 0) {
                cost[y] += static_cast<uint32_t>(last + 1) * copied_column_cost;
                continue;
            }
        }
        // (rows mostly share their run list with the row above)
        if (clips.run_of_row[y] != list_counted) {
            list_counted = clips.run_of_row[y];
            drawn = 0;
            for_each_run(clips, y, state, [&](int a, int b, bool run_drawn) {
                if (run_drawn)
                    drawn += static_cast<uint32_t>(b - a);
            });
        }
        cost[y] += static_cast<uint32_t>(last + 1) + (drawn_cost - 1) * drawn;
    }
}

uint32_t *clip_run_costs(const layer_clips &clips, uint8_t state, uint32_t drawn_cost, const zoomed_setup *zoomed)
{
    static uint32_t cost[video_rows];
    std::fill(cost, cost + video_rows, 0u);
    add_clip_run_costs(clips, state, drawn_cost, cost, zoomed);
    return cost;
}

// ---- the layers of a frame together ------------------------------------------------------

namespace {

// Every layer's set-up of the frame, each with its clip runs, and which are drawn: one job
// draws a band of rows of all of them, so the workers are handed the layers once a frame.
struct layers_job {
    frame_layers which;
    zoomed_setup zoomed[2], fade;
    scrolled_setup scrolled[2];
    bitmap_setup bitmap;
    bool text_flip, background_flip;
    uint32_t cost[video_rows + frame_side_rows_most];
    shared_plans plans[5];  // tile layers 0-3, the fade's old picture
};

layers_job layers;

// (mirror_background: the rows are picture rows, so a flipped background row is drawn where it
// is shown; otherwise the background's rows are its own)
void draw_layer_rows(layers_job *j, int first_row, int last_row, bool mirror_background = false)
{
    for (int n = 0; n < 4; n++)
        if (j->which.tiles >> n & 1) {
            if (n < 2)
                draw_zoomed_rows_sharing(&j->zoomed[n], first_row, last_row, &j->plans[n]);
            else
                draw_scrolled_rows_sharing(&j->scrolled[n - 2], first_row, last_row, &j->plans[n]);
        }
    if (j->which.text)
        draw_text_rows(&j->text_flip, first_row, last_row);
    if (j->which.bitmap)
        draw_bitmap_rows(&j->bitmap, first_row, last_row);
    if (mirror_background)
        draw_background_rows(nullptr, video_rows - 1 - last_row, video_rows - 1 - first_row);
    else
        draw_background_rows(nullptr, first_row, last_row);
    if (j->which.fade)
        draw_zoomed_rows_sharing(&j->fade, first_row, last_row, &j->plans[4]);
}

// The layers' rows, then the rows of the work that shares their job.
void draw_layer_and_side_rows(layers_job *j, int first_row, int last_row)
{
    if (first_row < video_rows)
        draw_layer_rows(j, first_row, std::min(last_row, video_rows - 1));
    if (last_row >= video_rows)
        j->which.side(j->which.side_data, std::max(first_row, video_rows) - video_rows, last_row - video_rows);
}

// The set-ups of the frame's layers, and with costs the cost of each row for the bands.
void prepare_frame_layers(layers_job &j, const frame_layers &which, bool costs)
{
    j.which = which;
    // (the frame's video RAM may hold other cells: no plan of the last frame is kept)
    for (shared_plans &plans : j.plans)
        for (shared_plan &slot : plans.slot)
            slot.state.store(0, std::memory_order_relaxed);
    if (costs) {
        const uint32_t row_cost = static_cast<uint32_t>(video.last_column + 1) *
                                  (background_column_cost + (which.text ? text_column_cost : 0u));
        std::fill(j.cost, j.cost + video_rows, row_cost);
    }
    for (int n = 0; n < 4; n++) {
        if (!(which.tiles >> n & 1))
            continue;
        if (n < 2) {
            prepare_zoomed(n, which.pages[n], which.banks[n], &video.layers[mix_id_tile_0 + n], j.zoomed[n]);
            if (costs)
                add_clip_run_costs(j.zoomed[n].clips, j.zoomed[n].first_state, zoomed_column_cost, j.cost, &j.zoomed[n]);
        } else {
            prepare_scrolled(n, j.scrolled[n - 2]);
            if (costs)
                add_clip_run_costs(j.scrolled[n - 2].clips, j.scrolled[n - 2].first_state, scrolled_column_cost, j.cost);
        }
    }
    j.text_flip = which.text_flip;
    if (which.bitmap) {
        prepare_bitmap(j.bitmap);
        if (costs)
            add_clip_run_costs(j.bitmap.clips, j.bitmap.first_state, bitmap_column_cost, j.cost);
    }
    if (which.fade) {
        prepare_zoomed(video.fade_layer, video.fade_pages, video.fade_bank, &video.fade_buffer, j.fade);
        if (costs)
            add_clip_run_costs(j.fade.clips, j.fade.first_state, zoomed_column_cost, j.cost, &j.fade);
    }
    j.background_flip = video_register(video_control) & video_control_global_flip;
}

}  // namespace

void draw_frame_layers(const frame_layers &which)
{
    layers_job &j = layers;
    prepare_frame_layers(j, which, true);
    const int side_rows = which.side != nullptr ? std::min(which.side_rows, frame_side_rows_most) : 0;
    std::copy(which.side_costs, which.side_costs + side_rows, j.cost + video_rows);
    zeb_workers_rows_by_cost(zeb_row_job<draw_layer_and_side_rows>, &j, 0, video_rows + side_rows - 1, j.cost);
}

void prepare_frame_layer_rows(const frame_layers &which) { prepare_frame_layers(layers, which, false); }

void draw_frame_layer_rows(int first_row, int last_row) { draw_layer_rows(&layers, first_row, last_row, layers.background_flip); }

// ---- both screens composed together --------------------------------------------------------

namespace {

// Both shown screens composed at once: both screens' colour rows are made in the layers' job
// (they do not need the layers), and one job mixes both pictures, screen 1's rows first, each
// thread taking the next few rows until none are left: a thread that the machine holds back
// leaves its rows to the others rather than keeping them all waiting for its band.
//
// Without a tile observer (which reads the tilemap between the layers and the mixing) the two
// jobs are one: the caller makes every colour row first (a few dozen microseconds), while each
// worker takes a few picture rows at a time and draws every layer's rows of them; then every
// thread mixes both screens' rows while they are still in its cache. The mixing waits until
// the colour rows are made: until then a worker draws the layers of more rows, and waits only
// once none are left to draw. The colour rows are the caller's alone because a thread that the
// machine holds back while it has some half made would keep every other thread waiting for it
// (the caller is the one thread the frame waits for in any case). The main thread alone takes
// all the rows at once: chunks would only cost it the rows that copy the row above.
struct screens_job {
    mix_setup *set_ups[2];
    int count;
    uint32_t colour_row_costs[2 * plain_colour_rows_count];
    int rows_taken;
    // (each count a cache line of its own: threads take rows by one while others watch another,
    // and on a line of their own the takes and the watching do not hold up each other or the
    // reads of the fields above)
    alignas(64) std::atomic<int> next_row;
    alignas(64) std::atomic<bool> colour_rows_made;
    // The one job's picture rows in one part a thread, each with the next row to take: a thread
    // takes its own part's rows first, then what is left of the others'. Job after job a thread
    // so draws and mixes the same rows, whose picture rows it has in its cache.
    struct alignas(64) row_part {
        std::atomic<int> next;
        int end;
    };
    row_part parts[zeb_workers_most + 1];
    int part_count;
    // The sprite event's list is drawn in this job, whole, by the caller once the colour rows
    // are made, while the workers take picture rows (the composition reads the buffers shown,
    // the list goes into the others). One thread so runs all of the sprites' code and reads
    // their graphics: a thread woken from its sleep pays for each kind of work it takes up, and
    // cut by rows the list would have every thread read the bins and draw the sprites that
    // cross a part's edge twice.
    bool sprites;
};
constexpr int mix_rows_taken = 4;
constexpr int frame_rows_taken = 8;
// (every part may end in a short take)
constexpr int frame_rows_drawn_ahead = video_rows / frame_rows_taken + zeb_workers_most + 1;
static_assert(2 * plain_colour_rows_count <= frame_side_rows_most);

void screens_colour_rows(screens_job *j, int first_row, int last_row)
{
    for (int k = 0; k < j->count; k++) {
        const int a = std::max(first_row, k * plain_colour_rows_count), b = std::min(last_row, (k + 1) * plain_colour_rows_count - 1);
        if (a <= b)
            plain_colour_rows(j->set_ups[k], a - k * plain_colour_rows_count, b - k * plain_colour_rows_count);
    }
}

void screens_mix_rows(screens_job *j, int first_row, int last_row)
{
    for (int k = 0; k < j->count; k++) {
        const int a = std::max(first_row, k * video_rows), b = std::min(last_row, (k + 1) * video_rows - 1);
        if (a <= b)
            mix_rows(j->set_ups[k], a - k * video_rows, b - k * video_rows);
    }
}

// (its rows are ignored: the job is one call a thread)
void screens_mix_taken_rows(screens_job *j, int, int)
{
    const int rows = j->count * video_rows;
    for (;;) {
        const int a = j->next_row.fetch_add(mix_rows_taken, std::memory_order_relaxed);
        if (a >= rows)
            return;
        screens_mix_rows(j, a, std::min(a + mix_rows_taken, rows) - 1);
    }
}

// (the job is one call a thread, its rows the thread's bands, band 0 the caller's: a call
// takes picture rows whatever bands it is given)
void screens_frame_rows(screens_job *j, int band, int)
{
    if (band == 0) {
        screens_colour_rows(j, 0, j->count * plain_colour_rows_count - 1);
        // (release: the colour tables, to every thread that sees the flag)
        j->colour_rows_made.store(true, std::memory_order_release);
        if (j->sprites)
            draw_held_sprite_list();
    }
    // Rows whose layers are drawn wait for the colour tables before they are mixed; while the
    // tables are not ready the thread draws the layers of more rows rather than wait, and mixes
    // them all once they are (a thread waits only when it has no rows left to draw).
    const auto colours_ready = [j] { return j->colour_rows_made.load(std::memory_order_acquire); };
    const auto mix = [j](int a, int b) {
        for (int k = 0; k < j->count; k++)
            mix_rows(j->set_ups[k], a, b);
    };
    // The next rows to take, from the thread's own part first: false when none are left.
    int part = band % j->part_count;
    const auto take = [j, &part](int &a, int &b) {
        for (int tried = 0; tried < j->part_count; tried++, part = (part + 1) % j->part_count) {
            screens_job::row_part &p = j->parts[part];
            if (p.next.load(std::memory_order_relaxed) >= p.end)
                continue;
            a = p.next.fetch_add(j->rows_taken, std::memory_order_relaxed);
            if (a < p.end) {
                b = std::min(a + j->rows_taken, p.end) - 1;
                return true;
            }
        }
        return false;
    };
    int drawn[frame_rows_drawn_ahead][2];  // rows drawn, not yet mixed
    int drawn_count = 0;
    bool ready = false;
    for (int a, b; take(a, b);) {
        draw_frame_layer_rows(a, b);
        ready = ready || colours_ready();
        if (!ready && drawn_count < frame_rows_drawn_ahead) {
            drawn[drawn_count][0] = a;
            drawn[drawn_count++][1] = b;
            continue;
        }
        while (!ready) {
            zeb_workers_pause();
            ready = colours_ready();
        }
        for (int i = 0; i < drawn_count; i++)
            mix(drawn[i][0], drawn[i][1]);
        drawn_count = 0;
        mix(a, b);
    }
    while (drawn_count > 0 && !ready) {
        zeb_workers_pause();
        ready = colours_ready();
    }
    for (int i = 0; i < drawn_count; i++)
        mix(drawn[i][0], drawn[i][1]);
}

screens_job screens;

// Before the layers: the stop tables, and what the colour rows are to make.
void begin_screens(mix_setup *const *set_ups, int count)
{
    screens_job &j = screens;
    j.count = count;
    for (int k = 0; k < count; k++) {
        mix_setup *m = set_ups[k];
        j.set_ups[k] = m;
        build_stop_tables(m);
        begin_colour_tables(m);
    }
}

// What each colour row costs, for the layers' bands when the colour rows share their job (after
// begin_screens): in the layers' units (about half an instruction), from what changed the last
// frame, a row compared and kept is about 60 instructions, a row of the fade's weights about
// 1,400 and each set made again about 2,300.
void cost_colour_rows(screens_job &j)
{
    for (int k = 0; k < j.count; k++) {
        const mix_setup *m = j.set_ups[k];
        const unsigned sets_used = static_cast<unsigned>(__builtin_popcount(m->offset_sets_used));
        const unsigned sets_to_make = static_cast<unsigned>(__builtin_popcount(m->sets_to_make & m->offset_sets_used));
        for (int q = 0; q < plain_colour_rows_count; q++)
            j.colour_row_costs[k * plain_colour_rows_count + q] =
                120 + (m->fade_id >= 0 && q < fade_channel_values ? 2800 : 0) + 4600 * (m->colour_row_changed[q] ? sets_used : sets_to_make);
    }
}

// After the layers and the colour rows: the pictures.
void finish_screens()
{
    screens_job &j = screens;
    for (int k = 0; k < j.count; k++)
        end_colour_tables(j.set_ups[k]);
    // (the job's start orders this store before every thread's first take)
    j.next_row.store(0, std::memory_order_relaxed);
    zeb_workers_rows(zeb_row_job<screens_mix_taken_rows>, &j, 0, zeb_workers_sharing());
}

// The whole composition in one job (begin_screens first).
void compose_in_one_job(const frame_layers &which)
{
    screens_job &j = screens;
    prepare_frame_layer_rows(which);
    // (the job's start orders these stores before every thread's first take)
    j.colour_rows_made.store(false, std::memory_order_relaxed);
    const int workers = zeb_workers_sharing();
    j.rows_taken = workers > 0 ? frame_rows_taken : video_rows;
    j.part_count = workers + 1;
    for (int k = 0; k < j.part_count; k++) {
        j.parts[k].next.store(video_rows * k / j.part_count, std::memory_order_relaxed);
        j.parts[k].end = video_rows * (k + 1) / j.part_count;
    }
    j.sprites = video.sprite_list_held;
    zeb_workers_rows(zeb_row_job<screens_frame_rows>, &j, 0, workers);
    video.sprite_list_held = false;
    for (int k = 0; k < j.count; k++)
        end_colour_tables(j.set_ups[k]);
}

}  // namespace

void compose_screens(mix_setup *const *set_ups, int count, frame_layers &which)
{
    begin_screens(set_ups, count);
    if (zeb_video_tile_observer == nullptr) {
        compose_in_one_job(which);
        return;
    }
    // the layers, with both screens' colour rows in their job (a list held is drawn once the
    // frame is composed)
    cost_colour_rows(screens);
    which.side = zeb_row_job<screens_colour_rows>;
    which.side_data = &screens;
    which.side_rows = count * plain_colour_rows_count;
    which.side_costs = screens.colour_row_costs;
    draw_frame_layers(which);
    for (int n = 0; n < 4; n++)
        if (which.tiles >> n & 1)
            observe_tilemap(n);
    finish_screens();
}

void mix_screen(mix_setup *m)
{
    build_stop_tables(m);
    make_colour_tables(m);
    // Bands by what each row cost the last time: rows with blends or shadows cost more.
    zeb_workers_rows_by_cost(zeb_row_job<mix_rows>, m, 0, video_rows - 1, m->row_costs);
}

}  // namespace zeb_video_draw
