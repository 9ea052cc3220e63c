// A small but complete synthetic assets folder: both regions (layout.json, names.txt and
// section files in every text format, fonts, MIDI sequences and effects), tilesets covering
// all 32,768 tiles, sprite sheets of 4 and 8 bits, WAV samples of 8 and 16 bits with their
// pages and headers, and version.txt. What it wrote is kept, so that a test can read back
// every lookup against it; the pens, words and samples follow fixed patterns.
#pragma once

#include "asset_system/game_tables.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct assets_folder_spec {
    uint32_t tilesets = 2;          // the 32,768 tiles split evenly (a power of two, 1-32)
    uint32_t sheets = 2;            // sprite sheets, one a bank (1-4); sheet 1 has 8-bit pens
    uint32_t frames_a_sheet = 3;
    uint32_t frame_rows = 4;        // rows of the first frame of a sheet; the others vary
    uint32_t samples = 4;           // WAV files (at least 2); the last one is 16-bit
    uint32_t sample_length = 100;   // samples of the first; the others vary
    uint32_t program_pieces = 8;    // pieces of each kind in turn (at least 8)
    uint32_t sound_pieces = 8;
    uint32_t version = 0;           // written to version.txt; 0: this build's assets version
};

// The full-size folder: as many files and sections as the extraction writes.
assets_folder_spec full_size_assets();

struct built_piece {
    std::string name;
    uint32_t address;
    std::vector<uint8_t> bytes;
};

struct built_frame {
    uint32_t sheet, bits, y, height, word;  // 256 pixels wide
};

struct built_sample {
    std::string name;
    uint32_t offset, length;
    bool sixteen_bit;
    uint32_t seed;
};

struct assets_folder_builder {
    std::string folder;
    assets_folder_spec spec;
    std::vector<built_piece> program_pieces, sound_pieces;
    std::vector<built_frame> frames;
    std::vector<built_sample> samples;  // every place of every sample, by samples.txt line
    std::array<uint8_t, 512 * 12> headers{};

    // The named tables inside the program pieces, and their own <name>_data pointers.
    static constexpr uint32_t table_count = 3;
    std::array<std::string, table_count> table_names;
    std::array<const uint8_t *, table_count> table_data{};
    std::array<game_table_entry, table_count> tables{};

    assets_folder_builder(std::string folder, assets_folder_spec spec = {});
    // Writes the whole folder; false when a file cannot be written.
    bool write();
    // Binds loads to this folder's table list (assets_tables) until the builder goes.
    void install_tables();
    // Loads the written folder and writes its pack; false (with assets_problem) on failure.
    bool write_pack(const std::string &pack_path);
    ~assets_folder_builder();

    static uint8_t tile_pen(uint32_t tile, uint32_t pixel);
    static uint8_t sheet_pixel(uint32_t sheet, uint32_t x, uint32_t y, uint32_t bits);
    static uint8_t sample_byte(const built_sample &s, uint32_t i);
    // What the loaded sprite space and sample space must answer.
    uint32_t sprite_word(uint32_t index) const;
    uint8_t pcm_byte(uint32_t offset) const;

    std::string path(const std::string &relative) const { return folder + "/" + relative; }

  private:
    bool installed = false;
    bool write_region(const char *region_folder, std::vector<built_piece> &pieces, uint32_t count,
                      bool sound);
    bool write_tilesets();
    bool write_sheets();
    bool write_samples();
};

// A palette PNG of one byte a pixel, written with the given bit depth (1, 2, 4 or 8).
bool write_index_png(const std::string &path, uint32_t width, uint32_t height, int depth,
                     const std::vector<uint8_t> &pixels);
// A RIFF WAVE file of mono PCM samples (8-bit unsigned, or 16-bit little-endian words).
std::vector<uint8_t> wav_file(const std::vector<uint8_t> &data, uint32_t bits);
// The one-track MIDI file whose sequence is 90 3C 64 60 80 BC 90 3E 64 60 FF 2F 00, with a
// header marker of the given byte when it is 0-255.
std::vector<uint8_t> example_midi(int header = -1);
