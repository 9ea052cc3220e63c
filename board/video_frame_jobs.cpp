// How the frame's video work is handed to the row workers: what each row of a layer costs,
// so that bands of rows cost alike; and every layer of a frame drawn in one job, band by band
// or a few picture rows at a time.
#include "board/row_workers.h"
#include "board/video_layers.h"

#include <algorithm>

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

}  // namespace zeb_video_draw
