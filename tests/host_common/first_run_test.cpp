// The first run: the search without asking, the window under SDL's offscreen video driver with
// pushed drop and quit events, and the message box when no window can be shown.
#include "host/common/first_run.h"

#include "message_box_record.h"
#include "rom_sets.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace {

struct picture {
    std::string message;
    bool busy = false;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // ARGB8888, alpha cleared
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // whether any pixel of rows top to bottom - 1 has the colour
    bool has(uint32_t rgb, int top, int bottom) const
    {
        for (int y = top; y < bottom; y++)
            for (int x = 0; x < width; x++)
                if (at(x, y) == rgb)
                    return true;
        return false;
    }
};

std::vector<picture> pictures;

void read_back(SDL_Renderer *renderer, const char *message, bool busy)
{
    picture p;
    p.message = message;
    p.busy = busy;
    SDL_Surface *read = SDL_RenderReadPixels(renderer, nullptr);
    SDL_Surface *argb = read ? SDL_ConvertSurface(read, SDL_PIXELFORMAT_ARGB8888) : nullptr;
    if (argb) {
        p.width = argb->w;
        p.height = argb->h;
        for (int y = 0; y < argb->h; y++)
            for (int x = 0; x < argb->w; x++)
                p.pixels.push_back(static_cast<const uint32_t *>(argb->pixels)[y * argb->pitch / 4 + x] & 0xFFFFFF);
    }
    SDL_DestroySurface(argb);
    SDL_DestroySurface(read);
    pictures.push_back(std::move(p));
}

constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }
constexpr uint32_t title_rgb = rgb(255, 170, 60);
constexpr uint32_t message_rgb = rgb(255, 110, 90);

const std::string box_text = "The game takes its graphics and sounds from the arcade ROM set (tamzel.zip, the "
                             "World set). Put tamzel.zip beside the game and start it again.";

struct first_run_fixture : testing::Test {
    temp_dir dir;
    std::string program = dir.path + "/program/";
    std::string saves = dir.path + "/saves/";
    std::string assets = dir.path + "/saves/assets";
    message_box_record boxes;
    std::vector<std::string> dropped;  // alive while the events wait

    void SetUp() override
    {
        std::filesystem::create_directories(program);
        std::filesystem::create_directories(saves);
        std::filesystem::copy_file(std::string(VELMORA_FONT_FOLDER) + "font.bmp", program + "font.bmp");
        pictures.clear();
        first_run_hooks.drawn = read_back;
        // The window is drawn by the software renderer; with no EGL library to load, Mesa
        // (whose allocations outlive its unloading) stays out of the leak checker's run.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_EGL_LIBRARY, "no-egl-in-these-tests");
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
        SDL_SetEventEnabled(SDL_EVENT_DROP_FILE, true);
    }
    void TearDown() override
    {
        first_run_hooks.drawn = nullptr;
        SDL_Quit();
    }
    void push_drop(const std::string &path)
    {
        dropped.reserve(8);
        dropped.push_back(path);
        SDL_Event e{};
        e.type = SDL_EVENT_DROP_FILE;
        e.drop.data = dropped.back().c_str();
        ASSERT_TRUE(SDL_PushEvent(&e));
    }
    void push_quit()
    {
        SDL_Event e{};
        e.type = SDL_EVENT_QUIT;
        ASSERT_TRUE(SDL_PushEvent(&e));
    }
    bool run(const char *set = nullptr)
    {
        return first_run("Velmora Arcade", program.c_str(), saves.c_str(), assets.c_str(), set);
    }
    bool extracted() const { return std::filesystem::exists(assets + "/version.txt"); }
};

} // namespace

TEST_F(first_run_fixture, a_tamzel_zip_beside_the_program_is_taken_without_a_window)
{
    ASSERT_TRUE(write_zipped_rom_set(program + "tamzel.zip"));
    EXPECT_TRUE(run());
    EXPECT_TRUE(extracted());
    EXPECT_TRUE(pictures.empty());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(first_run_fixture, a_rom_folder_of_loose_files_in_the_saves_folder_is_taken_without_a_window)
{
    ASSERT_TRUE(link_rom_files(saves + "rom"));
    EXPECT_TRUE(run());
    EXPECT_TRUE(extracted());
    EXPECT_TRUE(pictures.empty());
}

TEST_F(first_run_fixture, a_program_in_a_bundle_finds_the_set_beside_the_bundle)
{
    const std::string games = dir.path + "/Games/";
    const std::string resources = games + "Velmora.app/Contents/Resources/";
    std::filesystem::create_directories(resources);
    ASSERT_TRUE(link_rom_files(games + "rom"));
    EXPECT_TRUE(first_run("Velmora", resources.c_str(), saves.c_str(), assets.c_str(), nullptr));
    EXPECT_TRUE(extracted());
    EXPECT_TRUE(pictures.empty());
}

// A mistyped --game with a set found afterwards that is no set: the named one's message shows.
TEST_F(first_run_fixture, the_message_of_the_set_named_with_game_is_the_one_shown)
{
    ASSERT_TRUE(write_file(saves + "tamzel.zip", "not a zip archive at all"));
    const std::string mistyped = dir.file("tamzle.zip");
    push_quit();
    EXPECT_FALSE(run(mistyped.c_str()));
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].message, mistyped + ": no such file or folder");
    EXPECT_TRUE(pictures[0].has(message_rgb, 304, 320));

    // without a set named, the last place searched says its own
    pictures.clear();
    push_quit();
    EXPECT_FALSE(run());
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].message, "Not a .zip");
}

TEST_F(first_run_fixture, a_dropped_zip_without_one_rom_file_is_not_the_set_and_the_window_stays)
{
    ASSERT_TRUE(write_zipped_rom_set(dir.file("some.zip"), "wvd-32083.ic2"));
    push_drop(dir.file("some.zip"));
    push_quit();
    EXPECT_FALSE(run());
    EXPECT_FALSE(extracted());
    ASSERT_EQ(pictures.size(), 3u);
    // asking, reading, asking again with the message
    EXPECT_EQ(pictures[0].message, "");
    EXPECT_FALSE(pictures[0].busy);
    EXPECT_TRUE(pictures[1].busy);
    const picture &last = pictures[2];
    EXPECT_FALSE(last.busy);
    EXPECT_EQ(last.message, "Not the set: no wvd-32083.ic2 (or not this version of it)");
    ASSERT_EQ(last.width, first_run_width);
    ASSERT_EQ(last.height, first_run_height);
    EXPECT_EQ(last.at(0, 0), rgb(16, 24, 64));
    // the title at scale 3 from y 120 (its letters from row 132); the message on its first row
    EXPECT_TRUE(last.has(title_rgb, 120, 168));
    EXPECT_FALSE(last.has(title_rgb, 0, 120));
    EXPECT_FALSE(last.has(title_rgb, 168, first_run_height));
    EXPECT_TRUE(last.has(message_rgb, 304, 320));
    EXPECT_FALSE(last.has(message_rgb, 0, 304));
    EXPECT_FALSE(last.has(message_rgb, 324, first_run_height));  // one line is enough for it
    EXPECT_FALSE(pictures[0].has(message_rgb, 0, first_run_height));
    EXPECT_FALSE(pictures[1].has(message_rgb, 0, first_run_height));
    EXPECT_TRUE(pictures[1].has(rgb(255, 255, 255), 200, 232));
    EXPECT_FALSE(pictures[1].has(rgb(255, 255, 255), 232, first_run_height));
}

TEST_F(first_run_fixture, a_dropped_file_that_is_no_zip_shows_the_text_with_a_capital)
{
    ASSERT_TRUE(write_file(dir.file("notes.txt"), "not a zip archive at all"));
    push_drop(dir.file("notes.txt"));
    push_quit();
    EXPECT_FALSE(run());
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(pictures.back().message, "Not a .zip");
    EXPECT_TRUE(pictures.back().has(message_rgb, 304, 320));
}

TEST_F(first_run_fixture, a_dropped_path_longer_than_a_path_buffer_holds_is_refused_not_cut)
{
    // cut to fit a path buffer this would be the good set's own path
    ASSERT_TRUE(write_zipped_rom_set(dir.file("set.zip")));
    std::string path = dir.file("set.zip");
    path += std::string(host_path_size - path.size(), 'x');
    push_drop(path);
    push_quit();
    EXPECT_FALSE(run());
    EXPECT_FALSE(extracted());
    ASSERT_EQ(pictures.size(), 2u);  // no reading picture
    EXPECT_EQ(pictures[1].message,
              "The dropped path is longer than " + std::to_string(host_path_size - 1) + " characters.");
}

TEST_F(first_run_fixture, a_good_drop_after_a_bad_one_is_taken)
{
    ASSERT_TRUE(write_file(dir.file("notes.txt"), "text"));
    ASSERT_TRUE(write_zipped_rom_set(dir.file("good.zip")));
    push_drop(dir.file("notes.txt"));
    push_drop(dir.file("good.zip"));
    EXPECT_TRUE(run());
    EXPECT_TRUE(extracted());
    EXPECT_EQ(pictures.size(), 4u);  // asking, reading, asking with the message, reading
    EXPECT_TRUE(pictures.back().busy);
}

TEST_F(first_run_fixture, the_devices_told_of_while_the_window_waits_are_left_for_the_program)
{
    auto device = [](SDL_EventType type, SDL_JoystickID id) {
        SDL_Event e;
        SDL_zero(e);
        e.type = type;
        e.jdevice.which = id;  // a gamepad event's id stands in the same place
        ASSERT_TRUE(SDL_PushEvent(&e));
    };
    device(SDL_EVENT_JOYSTICK_ADDED, 7);
    device(SDL_EVENT_GAMEPAD_ADDED, 7);
    device(SDL_EVENT_JOYSTICK_ADDED, 8);
    device(SDL_EVENT_GAMEPAD_ADDED, 8);
    SDL_Event key;
    SDL_zero(key);
    key.type = SDL_EVENT_KEY_DOWN;
    key.key.scancode = SDL_SCANCODE_ESCAPE;
    key.key.down = true;
    ASSERT_TRUE(SDL_PushEvent(&key));
    // pad 8 comes and goes while the window waits; pad 9 went, told of before
    device(SDL_EVENT_GAMEPAD_REMOVED, 8);
    device(SDL_EVENT_JOYSTICK_REMOVED, 8);
    device(SDL_EVENT_GAMEPAD_REMOVED, 9);
    ASSERT_TRUE(write_zipped_rom_set(dir.file("good.zip")));
    push_drop(dir.file("good.zip"));
    EXPECT_TRUE(run());

    // the window's input is its own; of the devices, what still stands, in order
    SDL_Event left[16];
    EXPECT_EQ(SDL_PeepEvents(left, 16, SDL_GETEVENT, SDL_EVENT_KEY_DOWN, SDL_EVENT_KEY_UP), 0);
    const int n = SDL_PeepEvents(left, 16, SDL_GETEVENT, SDL_EVENT_JOYSTICK_AXIS_MOTION,
                                 SDL_EVENT_GAMEPAD_STEAM_HANDLE_UPDATED);
    std::vector<std::pair<uint32_t, SDL_JoystickID>> devices;
    for (int i = 0; i < n; i++)
        devices.emplace_back(left[i].type, left[i].jdevice.which);
    EXPECT_EQ(devices, (std::vector<std::pair<uint32_t, SDL_JoystickID>>{
                           {SDL_EVENT_JOYSTICK_ADDED, 7}, {SDL_EVENT_GAMEPAD_ADDED, 7}, {SDL_EVENT_GAMEPAD_REMOVED, 9}}));
}

TEST_F(first_run_fixture, closing_the_window_returns_false)
{
    push_quit();
    EXPECT_FALSE(run());
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_TRUE(pictures[0].has(title_rgb, 120, 168));
    EXPECT_FALSE(pictures[0].has(message_rgb, 0, first_run_height));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(first_run_fixture, without_letters_a_message_box_asks_with_the_last_message)
{
    std::filesystem::remove(program + "font.bmp");
    EXPECT_FALSE(run());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].flags, SDL_MESSAGEBOX_INFORMATION);
    EXPECT_EQ(boxes.shown[0].title, "Velmora Arcade");
    EXPECT_EQ(boxes.shown[0].text, box_text);
    EXPECT_TRUE(pictures.empty());

    // a font too small for its cells is no font; the --game set's failure is the message
    SDL_Surface *small = SDL_CreateSurface(256, 80, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_TRUE(SDL_SaveBMP(small, (program + "font.bmp").c_str()));
    SDL_DestroySurface(small);
    // a --game path that names nothing is said as such, as it was given (no capital)
    EXPECT_FALSE(run(dir.file("missing.zip").c_str()));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, box_text + "\n\n" + dir.file("missing.zip") + ": no such file or folder");
    EXPECT_FALSE(run("no-such-velmora-folder/tamzel.zip"));
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[2].text, box_text + "\n\nno-such-velmora-folder/tamzel.zip: no such file or folder");
    // one that is there but holds no set is not the set
    std::filesystem::create_directories(dir.file("empty"));
    EXPECT_FALSE(run(dir.file("empty").c_str()));
    ASSERT_EQ(boxes.shown.size(), 4u);
    EXPECT_EQ(boxes.shown[3].text, box_text + "\n\nNot the set: no qrx-72904.ic37 (or not this version of it)");
}

TEST(extracted_from, a_folder_without_a_set_leaves_the_message)
{
    temp_dir dir;
    char message[first_run_message_size] = "earlier";
    const std::string folder = dir.path + "/";
    EXPECT_FALSE(extracted_from(folder.c_str(), dir.file("assets").c_str(), message));
    EXPECT_STREQ(message, "earlier");
    // a rom folder counts only with one of its two files in it
    std::filesystem::create_directories(dir.file("rom"));
    ASSERT_TRUE(write_file(dir.file("rom/other.bin"), "x"));
    EXPECT_FALSE(extracted_from(folder.c_str(), dir.file("assets").c_str(), message));
    EXPECT_STREQ(message, "earlier");
    // a folder whose name would be cut is no folder of a set
    const std::string long_folder = folder + std::string(1020 - folder.size(), 'f') + "/";
    EXPECT_FALSE(extracted_from(long_folder.c_str(), dir.file("assets").c_str(), message));
    EXPECT_STREQ(message, "earlier");

    ASSERT_TRUE(write_file(dir.file("tamzel.zip"), "no zip"));
    EXPECT_FALSE(extracted_from(folder.c_str(), dir.file("assets").c_str(), message));
    EXPECT_STREQ(message, "Not a .zip");
}

TEST(first_run_message, the_set_prefix_and_the_capital)
{
    struct case_ {
        const char *problem, *message;
    };
    const case_ cases[] = {
        {"no qrx-72904.ic37 (or not this version of it)", "Not the set: no qrx-72904.ic37 (or not this version of it)"},
        {"not a .zip", "Not a .zip"},
        {"nothing", "Nothing"},
        {"/x/assets/tilesets cannot be written", "/x/assets/tilesets cannot be written"},
        {"", ""},
    };
    for (const case_ &c : cases) {
        char message[first_run_message_size];
        first_run_message(message, c.problem);
        EXPECT_STREQ(message, c.message);
    }
    char message[first_run_message_size];
    first_run_message(message, std::string(500, 'a').c_str());
    EXPECT_EQ(std::string(message), "A" + std::string(first_run_message_size - 2, 'a'));
}

namespace {

// Every glyph 5 wide: a character is 7 pixels, n of them 7n - 2; 84 fit in 592.
letters_record even_letters()
{
    letters_record l{};
    for (uint8_t &w : l.widths)
        w = 5;
    l.widths[0] = letters_blank_width;
    return l;
}

std::vector<std::string> lines_of(const std::string &message)
{
    const letters_record l = even_letters();
    size_t starts[first_run_lines], lengths[first_run_lines];
    const int n = first_run_break(&l, message.c_str(), starts, lengths);
    std::vector<std::string> lines;
    for (int i = 0; i < n; i++)
        lines.push_back(message.substr(starts[i], lengths[i]));
    return lines;
}

} // namespace

TEST(first_run_break, a_long_path_without_blanks_breaks_after_its_slashes)
{
    const std::string a(30, 'a'), b(30, 'b'), c(30, 'c');
    // "/a.../b.../" is 62 characters; with "c.../" it would be 93
    EXPECT_EQ(lines_of("/" + a + "/" + b + "/" + c + "/" + a + ".zip"),
              (std::vector<std::string>{"/" + a + "/" + b + "/", c + "/" + a + ".zip"}));
    // backslashes and blanks break as well; the break character stays on its line
    EXPECT_EQ(lines_of("C:\\" + a + "\\" + b + "\\" + c),
              (std::vector<std::string>{"C:\\" + a + "\\" + b + "\\", c}));
    EXPECT_EQ(lines_of(a + " " + b + " " + c), (std::vector<std::string>{a + " " + b + " ", c}));
}

TEST(first_run_break, a_word_longer_than_a_line_is_cut_where_it_stops_fitting)
{
    const std::string word(100, 'w');
    EXPECT_EQ(lines_of(word), (std::vector<std::string>{word.substr(0, 84), word.substr(84)}));
    // a short text is one line, all of it
    EXPECT_EQ(lines_of("Not a .zip"), (std::vector<std::string>{"Not a .zip"}));
    EXPECT_TRUE(lines_of("").empty());
}

TEST(first_run_break, four_lines_at_most_of_255_characters_at_most)
{
    const std::string word(84, 'w');
    // five lines' worth: the fifth is not shown
    EXPECT_EQ(lines_of(word + word + word + word + "tail").size(), 4u);
    // 300 characters: only 255 are broken (84 + 84 + 84 + 3)
    const std::vector<std::string> lines = lines_of(std::string(300, 'x'));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3].size(), 3u);
}
