// Pictures as PNG files through libpng. The browser build reads and writes
// them through the browser instead (engine/web/web_png_file.cpp).
#include <png.h>
#include <unistd.h>

#include <cstdio>

#include "engine/log.hpp"
#include "engine/output_file.hpp"
#include "engine/render.hpp"

namespace engine {

// Returns a sprite that knows its size but holds no pixels; the path left in undecodedPath_ makes
// the first Pixels() call decode them. Null if the header cannot be read.
std::shared_ptr<Sprite> Sprite::OpenPng(const std::string& path, float pixelsPerUnit) {
  // The header alone: the size, no pixels.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    Log::Error("Cannot read the picture '" + path + "': " + image.message);
    return nullptr;
  }
  // Releases libpng's reading state; width and height lie in the struct itself and stay readable.
  png_image_free(&image);
  auto s = std::make_shared<Sprite>();
  s->name = path;
  s->width = static_cast<int>(image.width);
  s->height = static_cast<int>(image.height);
  s->pixelsPerUnit = pixelsPerUnit;
  s->undecodedPath_ = path;
  s->sourcePath_ = path;
  return s;
}

std::shared_ptr<Sprite> Sprite::LoadPng(const std::string& path, float pixelsPerUnit) {
  auto s = OpenPng(path, pixelsPerUnit);
  // Pixels() decodes at once here, so a damaged picture gives null now instead of an empty sprite
  // later.
  if (!s || s->Pixels().empty()) return nullptr;
  return s;
}

bool Sprite::DecodePng(const std::string& path, int width, int height, std::vector<uint32_t>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    Log::Error("Cannot read the picture '" + path + "': " + image.message);
    return false;
  }
  // The sprite's size was fixed when the header was read, so pixels of another size would not fit
  // it.
  if (static_cast<int>(image.width) != width || static_cast<int>(image.height) != height) {
    Log::Error("The picture '" + path + "' changed its size since it was opened");
    png_image_free(&image);
    return false;
  }
  // libpng converts to four bytes a pixel whatever the file holds, so one uint32_t takes one
  // pixel: 3 by 2 needs six.
  image.format = PNG_FORMAT_RGBA;
  pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    Log::Error("Cannot decode the picture '" + path + "': " + image.message);
    png_image_free(&image);
    // Drops partly decoded rows, since an empty vector is what LoadPng takes for failure.
    pixels.clear();
    return false;
  }
  return true;
}

bool Sprite::SavePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
  // Surplus pixels are accepted and ignored; too few would be read past their end.
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
    return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  image.flags = PNG_IMAGE_FLAG_FAST;  // screenshots: a few percent larger, several times quicker to write
  // A regular file only: a FIFO or a device named here would hang or take the picture.
  std::string error;
  const int fd = OpenOutputFile(path, OutputCreation::ReplaceOrCreate, error);
  std::FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (!file) {
    // When fdopen fails the descriptor is still ours to close; after it succeeds, fclose closes
    // both.
    if (fd >= 0) ::close(fd);
    Log::Error("Cannot write the picture '" + path + "': " + (error.empty() ? "cannot open it" : error));
    return false;
  }
  const bool written = png_image_write_to_stdio(&image, file, 0, pixels.data(), 0, nullptr) != 0;
  // Closing flushes the buffered bytes, so a full disk may show only here. It runs even after a
  // failed write, to release the file.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed)
    Log::Error("Cannot write the picture '" + path + "': " + (written ? std::string("the disk refused it") : image.message));
  return written && closed;
}

}  // namespace engine
