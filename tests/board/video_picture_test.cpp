// The reference picture: both screens of the busy scene side by side, written as a PNG.
// Set VELMORA_VIDEO_PNG to a path to keep it for looking at.
#include "board/video_draw.h"
#include "support/temp_dir.h"
#include "support/video_scene.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using zeb_video_draw::video;

namespace {

// Writes rows of 0x00RRGGBB pixels as an 8-bit RGB PNG; false on failure.
bool write_rgb_png(const char *path, const std::vector<uint32_t> &pixels, int width, int height)
{
    FILE *f = std::fopen(path, "wb");
    if (f == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            row[3 * x] = static_cast<png_byte>(p >> 16);
            row[3 * x + 1] = static_cast<png_byte>(p >> 8);
            row[3 * x + 2] = static_cast<png_byte>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

bool read_rgb_png(const char *path, std::vector<uint32_t> &pixels, int &width, int &height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr))
        return false;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = static_cast<uint32_t>(bytes[3 * i]) << 16 | bytes[3 * i + 1] << 8 | bytes[3 * i + 2];
    return true;
}

}  // namespace

TEST(video_picture, the_reference_scene_is_written_as_a_png)
{
    video_scene::build(video_widest_side, 40);  // few sprites, so that the layers show
    video_scene::start_fade();
    video_scene::frame();  // the first swap shows a buffer that was never erased
    video_scene::frame();
    int width = 0;
    zeb_video_frame(0, &width);
    std::vector<uint32_t> both(static_cast<size_t>(2 * width) * video_rows);
    for (int s = 0; s < 2; s++)
        for (int y = 0; y < video_rows; y++)
            for (int x = 0; x < width; x++)
                both[static_cast<size_t>(y) * 2 * width + s * width + x] = video.pictures[s].pixels[y][x];

    temp_dir dir;
    const std::string path = dir.file("reference.png");
    ASSERT_TRUE(write_rgb_png(path.c_str(), both, 2 * width, video_rows));
    std::vector<uint32_t> back;
    int w = 0, h = 0;
    ASSERT_TRUE(read_rgb_png(path.c_str(), back, w, h));
    EXPECT_EQ(w, 2 * 536);
    EXPECT_EQ(h, 224);
    EXPECT_EQ(back, both);
    if (const char *keep = std::getenv("VELMORA_VIDEO_PNG")) {
        EXPECT_TRUE(write_rgb_png(keep, both, 2 * width, video_rows));
    }
}
