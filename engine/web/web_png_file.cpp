// PNG pictures in the browser build, where there is no libpng: the page's file
// system holds the game's pictures, which the browser decodes while the page
// loads (emscripten's preloading); screenshots are encoded by a 2D canvas.
#include <emscripten.h>

#include <cstdlib>

#include "engine/log.hpp"
#include "engine/render.hpp"

namespace engine {

namespace {
// clang-format off
EM_JS(int, gearsiege_save_png, (const char* path, int width, int height, const unsigned char* rgba), {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  const image = context.createImageData(width, height);
  image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
  context.putImageData(image, 0, 0);
  const url = canvas.toDataURL('image/png');
  const bytes = Uint8Array.from(atob(url.slice(url.indexOf(',') + 1)), ch => ch.charCodeAt(0));
  try {
    FS.writeFile(UTF8ToString(path), bytes);
  } catch (e) {
    return 0;
  }
  return 1;
});
// clang-format on

// The page decoded the picture already: its size and its pixels come together.
bool ReadPreloaded(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels) {
  char* rgba = emscripten_get_preloaded_image_data(path.c_str(), &width, &height);
  if (!rgba) {
    Log::Error("Cannot read the picture '" + path + "': it was not loaded with the page");
    return false;
  }
  pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  const auto* bytes = reinterpret_cast<const unsigned char*>(rgba);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<uint32_t>(bytes[4 * i]) | static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
                static_cast<uint32_t>(bytes[4 * i + 2]) << 16 | static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
  std::free(rgba);
  return true;
}

}  // namespace

std::shared_ptr<Sprite> Sprite::LoadPng(const std::string& path, float pixelsPerUnit) {
  auto s = std::make_shared<Sprite>();
  if (!ReadPreloaded(path, s->width, s->height, s->pixels)) return nullptr;
  s->name = path;
  s->pixelsPerUnit = pixelsPerUnit;
  return s;
}

std::shared_ptr<Sprite> Sprite::OpenPng(const std::string& path, float pixelsPerUnit) {
  return LoadPng(path, pixelsPerUnit);
}

bool Sprite::DecodePng(const std::string& path, int width, int height, std::vector<uint32_t>& pixels) {
  int w = 0, h = 0;
  return ReadPreloaded(path, w, h, pixels) && w == width && h == height;
}

bool Sprite::SavePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
    return false;
  const bool ok = gearsiege_save_png(path.c_str(), width, height, reinterpret_cast<const unsigned char*>(pixels.data()));
  if (!ok) Log::Error("Cannot write the picture '" + path + "'");
  return ok;
}

}  // namespace engine
