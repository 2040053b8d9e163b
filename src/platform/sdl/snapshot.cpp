// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/snapshot.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "charset/pc_charset.h"
#include "platform/sdl/render.h"

namespace gambitry::sdl {

namespace {

std::string SnapshotName(int number, const char* extension, bool temporary = false) {
  char name[40];
  std::snprintf(name, sizeof name, "%sgamb%04d.%s%s", temporary ? "." : "", number, extension,
                temporary ? ".part" : "");
  return name;
}

// A new file for writing, never through a symbolic link and never over
// anything already there (a link planted under the name could otherwise
// send the screenshot outside the directory); null with errno set.
std::FILE* CreateNew(const std::filesystem::path& path) {
  // O_EXCL makes the existence test and the creation one step, so a file that appears after the
  // number was chosen makes the open fail instead of being overwritten.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "wb");
  // The descriptor passes to the FILE only when fdopen succeeds; otherwise it has to be closed
  // here.
  if (file == nullptr) ::close(fd);
  return file;
}

bool WritePng(const Screen& screen, const std::filesystem::path& path, std::string& error) {
  std::vector<uint32_t> pixels(kPixelCount);
  // The picture leaves the text cursor out, so the same screen always gives
  // the same file.
  RenderScreen(screen, pixels, false);
  std::vector<png_byte> rgb(static_cast<size_t>(kPixelCount) * 3);
  // libpng is given bytes in the order red, green, blue: 0xAA5500 becomes AA, 55, 00.
  for (size_t i = 0; i < pixels.size(); ++i) {
    rgb[i * 3] = static_cast<png_byte>(pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<png_byte>(pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<png_byte>(pixels[i]);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kScreenWidth;
  image.height = kScreenHeight;
  image.format = PNG_FORMAT_RGB;
  std::FILE* file = CreateNew(path);
  if (file == nullptr) {
    error = "cannot write " + path.filename().string() + ": " + std::strerror(errno);
    return false;
  }
  // The row stride is three bytes for each pixel, with no padding between rows.
  const bool written = png_image_write_to_stdio(&image, file, 0, rgb.data(), kScreenWidth * 3, nullptr) != 0;
  // Closing flushes what stdio still holds, so a full disk may show only here. It runs even after
  // a failed write, to release the file.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    error =
        "cannot write " + path.filename().string() + ": " + (written ? std::strerror(errno) : image.message);
    png_image_free(&image);
    std::error_code ec;
    // A partial picture would look like a finished one and keep its number taken.
    std::filesystem::remove(path, ec);
    return false;
  }
  return true;
}

}  // namespace

std::string SnapshotText(const Screen& screen) {
  std::string out;
  // Room for one byte per character; glyphs outside ASCII take more in UTF-8 and the string grows.
  out.reserve(kTextRows * (kTextColumns + 1));
  for (int row = 1; row <= kTextRows; ++row) {
    for (int col = 1; col <= kTextColumns; ++col) {
      const uint8_t code = screen.CharAt(row, col);
      AppendUtf8(out, code == 0 ? U' ' : PcCodeToUnicode(code));
    }
    out += '\n';
  }
  return out;
}

int NextSnapshotNumber(const std::filesystem::path& dir) {
  std::error_code ec;
  // A name held by anything, a dangling link included, is taken.
  for (int n = 0; n <= 9999; ++n) {
    if (!std::filesystem::exists(std::filesystem::symlink_status(dir / SnapshotName(n, "png"), ec)) &&
        !std::filesystem::exists(std::filesystem::symlink_status(dir / SnapshotName(n, "txt"), ec))) {
      return n;
    }
  }
  return -1;
}

std::filesystem::path WriteSnapshot(const Screen& screen, const std::filesystem::path& dir,
                                    std::string& error) {
  const int n = NextSnapshotNumber(dir);
  if (n < 0) {
    error = "no free gambNNNN name left in " + dir.string();
    return {};
  }
  if (!WritePng(screen, dir / SnapshotName(n, "png"), error)) return {};
  const std::filesystem::path text_path = dir / SnapshotName(n, "txt");
  const std::filesystem::path temp_path = dir / SnapshotName(n, "txt", true);
  {
    // A temporary left by an earlier end is removed, a link as itself.
    std::error_code ec;
    // CreateNew would refuse the name if the leftover stayed.
    std::filesystem::remove(temp_path, ec);
    std::FILE* out = CreateNew(temp_path);
    const std::string text = SnapshotText(screen);
    bool written = out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (out != nullptr && std::fclose(out) != 0) written = false;
    if (!written) {
      error = "cannot write " + text_path.filename().string();
      // With out null this call created nothing, so there is nothing of its own to remove.
      if (out != nullptr) std::filesystem::remove(temp_path, ec);
      return {};
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp_path, text_path, ec);
  if (ec) {
    error = "cannot write " + text_path.filename().string() + ": " + ec.message();
    std::filesystem::remove(temp_path, ec);
    return {};
  }
  return text_path;
}

}  // namespace gambitry::sdl
