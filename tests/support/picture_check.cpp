/*
 * Turns rows of packed 24-bit pixels into PNG files and back, and hashes them for comparison.
 * Writing goes through libpng's row interface and reading through its simplified one; keep_picture
 * only picks the path and hands over to write_rgb_png. The pixel vector must hold width * height
 * entries.
 */
#include "support/picture_check.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

bool write_rgb_png(const char *path, const std::vector<uint32_t> &pixels, int width, int height)
{
    FILE *f = std::fopen(path, "wb");
    if (f == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, so a failure in a later png call
    // ends in this cleanup too. The null test comes first because png_jmpbuf needs a valid png.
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
    // Buffered bytes may reach the disk only at the close, so its result counts as part of the
    // write.
    return std::fclose(f) == 0;
}

bool read_rgb_png(const char *path, std::vector<uint32_t> &pixels, int &width, int &height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        return false;
    // The format is set before PNG_IMAGE_SIZE, which depends on it; libpng then converts any PNG
    // to three bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without padding, which the 3 * i indexing below relies on.
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr))
        return false;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = static_cast<uint32_t>(bytes[3 * i]) << 16 | bytes[3 * i + 1] << 8 | bytes[3 * i + 2];
    return true;
}

uint64_t picture_hash(const std::vector<uint32_t> &pixels, int width, int height)
{
    uint64_t h = 0xcbf29ce484222325ull;
    auto add = [&h](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 0x100000001b3ull;
        }
    };
    // The size goes in first, so that the same pixels arranged 2 x 3 and 3 x 2 do not feed the
    // same bytes.
    add(static_cast<uint32_t>(width), 4);
    add(static_cast<uint32_t>(height), 4);
    for (uint32_t p : pixels)
        add(p, 3);
    return h;
}

std::string keep_picture(const char *name, const std::vector<uint32_t> &pixels, int width, int height)
{
    const char *folder = std::getenv("VELMORA_PICTURES");
    std::string path = folder && folder[0] ? folder : "pictures";
    // The result is ignored because an existing folder also makes mkdir fail; a folder that could
    // not be made shows up when the file is opened. Only the last level of the path is created.
    mkdir(path.c_str(), 0755);
    path += "/";
    path += name;
    path += ".png";
    return write_rgb_png(path.c_str(), pixels, width, height) ? path : std::string();
}
