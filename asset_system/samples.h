// The PCM chip's samples and sample headers from the assets folder.
//
// sound/samples/samples.txt places each sample (sound/samples/NAME.wav) in the 4 MB sample
// space ("OFFSET LENGTH NAME", hexadecimal) and tells which 512 KB page holds each sample set
// ("page P sets S1 S2 ..."); sound/samples/headers.txt gives the 512 sample headers field by
// field ("NUMBER KIND KEY=VALUE ...").
#pragma once

#include <cstdint>

constexpr uint32_t pcm_space_size = 0x400000;
constexpr uint32_t pcm_page_count = 8;     // pages of 512 KB
constexpr uint32_t sample_set_count = 32;
constexpr uint32_t pcm_header_count = 512;

// The page of each sample set, -1 when samples.txt names none.
extern int32_t set_pages[sample_set_count];

// 1 on success, 0 with the problem in assets_problem.
int assets_read_samples(const char *assets_folder);

// The place of a sample named by text (a name, optionally "+" and a hexadecimal offset): with
// a page mask the first block of that name in a page of the mask, else the first below
// 0x100000; -1 when there is none.
int64_t sample_place(const char *text, uint32_t page_mask);

// One line of headers.txt (its fields) into the 12 bytes of its header in pcm_headers; 1, or
// 0 with the problem set. path names headers.txt in the problem texts.
int sample_header_line(char **fields, int count, const char *path);
