// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/pointer.h"
#include "platform/printer.h"
#include "platform/screen.h"
#include "platform/sdl/key_map.h"
#include "platform/sdl/render.h"
#include "platform/sdl/snapshot.h"
#include "platform/sdl/view.h"
#include "platform/sdl/x11_clipboard.h"
#include "platform/sdl/x_errors.h"

namespace gambitry {

namespace {

// The bell: a square wave, quiet enough not to startle.
constexpr int kBeepRate = 22050;
constexpr int kBeepHz = 800;
constexpr double kBeepSeconds = 0.15;
constexpr Sint16 kBeepLevel = 4000;
// The audio device keeps a thread awake while open, so it is closed again
// once the bell has been quiet this long.
constexpr double kAudioKeepSeconds = 5.0;

// What the shell asked to be done when the display is lost; one window,
// one process.
std::function<void()>& DisplayLostWords() {
  static std::function<void()> words;
  return words;
}

// The end of a lost display, with why: the game is kept first, with no X
// call, then the process ends with status 1.
[[noreturn]] void EndAsDisplayLost(const char* why) {
  std::fprintf(stderr, "gambitry: %s\n", why);
  if (DisplayLostWords()) {
    try {
      DisplayLostWords()();
    } catch (...) {
      std::fputs("gambitry: the game could not be kept\n", stderr);
    }
  }
  std::fflush(stderr);
  std::_Exit(1);
}

// The X library calls this when its connection breaks and ends the process
// if it returns; it never does.
int DisplayLost(void* /*display*/) {
  EndAsDisplayLost("the display is gone");
}

// SDL loads the X library itself, so its handler is reached through the
// copy already loaded; under another video driver there is none to set.
void CatchDisplayLoss() {
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (x11 == nullptr) return;
  using IoHandler = int (*)(void*);
  using SetIoHandler = IoHandler (*)(IoHandler);
  if (auto* set = reinterpret_cast<SetIoHandler>(dlsym(x11, "XSetIOErrorHandler"))) set(DisplayLost);
  dlclose(x11);
}

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' && std::string(v) != "0";
}

// The sound and display libraries report what they do not find on standard
// error at length (no sound card, no Wayland compositor); the program says
// itself what matters, so they speak to /dev/null while they look.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null_fd >= 0) dup2(null_fd, STDERR_FILENO);
    if (null_fd >= 0) close(null_fd);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

std::string NoDisplayMessage(const std::string& detail) {
  std::string m = "gambitry: no display: cannot open a window";
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0')) {
    m += " (DISPLAY is not set)";
  } else if (display != nullptr && *display != '\0') {
    m += " on DISPLAY=" + std::string(display);
    if (!detail.empty()) m += " (" + detail + ")";
  } else if (!detail.empty()) {
    m += " (" + detail + ")";
  }
  return m;
}

class SdlBackend : public Backend {
 public:
  SdlBackend() = default;
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  bool Open(std::string& error);

  void Pump(Screen& screen, PointerQueue& pointer, KeyBuffer& keys, int wait_ms) override;
  double SecondsSinceMidnight() override;
  double MonotonicSeconds() override;
  void Sleep(double seconds) override;
  void Beep() override;
  void SetPointerVisible(bool visible) override;
  Printer& LinePrinter() override;
  std::string ClipboardText() override;
  void SetClipboardText(std::string_view text) override;
  void ReadShiftedDigits(bool on) override { shifted_digits_ = on; }
  void OnDisplayLost(std::function<void()> last_words) override {
    DisplayLostWords() = std::move(last_words);
  }

 private:
  void Handle(const SDL_Event& e, Screen& screen, PointerQueue& pointer, KeyBuffer& keys);
  void Present(const Screen& screen);
  void PresentIfNeeded(const Screen& screen);
  sdl::Rect ScreenRectInWindow() const;
  sdl::ScreenPoint ToScreen(int wx, int wy) const;
  void Snapshot(const Screen& screen);
  void QueueBeep();
  void BufferFullBeep();
  void CloseAudioWhenQuiet();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  sdl::Scale scale_;
  std::vector<uint32_t> pixels_ = std::vector<uint32_t>(sdl::kPixelCount);
  bool dirty_ = true;
  uint64_t shown_generation_ = 0;
  bool shown_cursor_ = false;
  int shown_cursor_row_ = 0;
  int shown_cursor_col_ = 0;
  int buttons_ = 0;
  bool shifted_digits_ = false;
  bool drop_text_ = false;  // the text input of a key already given as a key
  bool video_ = false;

  bool audio_init_ = false;
  bool audio_failed_ = false;
  SDL_AudioDeviceID audio_ = 0;
  double audio_quiet_at_ = 0;

  std::unique_ptr<Printer> printer_;
};

bool SdlBackend::Open(std::string& error) {
  // The software renderer: about 0.1 s to start, one thread and a few MB;
  // a GL renderer through Mesa costs far more for a 640 x 200 screen.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The program catches the stop signals itself (CatchStopSignals), to
  // keep an unsaved game before it ends.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  int init = 0;
  {
    QuietStderr quiet;
    init = SDL_InitSubSystem(SDL_INIT_VIDEO);
  }
  if (init != 0) {
    error = NoDisplayMessage(SDL_GetError());
    return false;
  }
  video_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string driver_name = driver ? driver : "";
  if ((driver_name == "offscreen" || driver_name == "dummy" || driver_name.empty()) &&
      !EnvSet("GAMBITRY_ALLOW_OFFSCREEN")) {
    // SDL falls back to an invisible driver when no display answers.
    error = NoDisplayMessage("no display server answers there");
    return false;
  }

  SDL_Rect usable{0, 0, 1280, 1024};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  // Leave room for the window manager's title bar.
  scale_ = sdl::ChooseScale(usable.w, usable.h - 32);
  const int w = kScreenWidth * scale_.across, h = kScreenHeight * scale_.down;
  window_ = SDL_CreateWindow("Gambitry", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    error = NoDisplayMessage(SDL_GetError());
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kScreenWidth / 2, kScreenHeight / 2);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    error = "gambitry: cannot draw in the window (" + std::string(SDL_GetError()) + ")";
    return false;
  }
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                               kScreenHeight);
  if (texture_ == nullptr) {
    error = "gambitry: cannot draw in the window (" + std::string(SDL_GetError()) + ")";
    return false;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  SDL_StartTextInput();
  CatchDisplayLoss();
  sdl::CatchXErrors(window_, EndAsDisplayLost);
  printer_ = MakeSystemPrinter();
  return true;
}

SdlBackend::~SdlBackend() {
  if (audio_ != 0) SDL_CloseAudioDevice(audio_);
  if (audio_init_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

sdl::Rect SdlBackend::ScreenRectInWindow() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return sdl::FitScreen(w, h, scale_);
}

sdl::ScreenPoint SdlBackend::ToScreen(int wx, int wy) const {
  return sdl::WindowToScreen(ScreenRectInWindow(), wx, wy);
}

void SdlBackend::Present(const Screen& screen) {
  sdl::RenderScreen(screen, pixels_, true);
  SDL_UpdateTexture(texture_, nullptr, pixels_.data(), kScreenWidth * 4);
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) SDL_GetWindowSize(window_, &w, &h);
  const sdl::Rect r = sdl::FitScreen(w, h, scale_);
  const uint32_t margin = sdl::MarginColour(screen);
  SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(margin >> 16), static_cast<Uint8>(margin >> 8),
                         static_cast<Uint8>(margin), 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect dest{r.x, r.y, r.w, r.h};
  SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
  SDL_RenderPresent(renderer_);
  shown_generation_ = screen.Generation();
  shown_cursor_ = screen.CursorVisible();
  shown_cursor_row_ = screen.CursorRow();
  shown_cursor_col_ = screen.CursorColumn();
  dirty_ = false;
}

void SdlBackend::PresentIfNeeded(const Screen& screen) {
  const bool cursor_moved = screen.CursorVisible() != shown_cursor_ ||
                            (shown_cursor_ && (screen.CursorRow() != shown_cursor_row_ ||
                                               screen.CursorColumn() != shown_cursor_col_));
  if (dirty_ || screen.Generation() != shown_generation_ || cursor_moved) Present(screen);
}

void SdlBackend::Snapshot(const Screen& screen) {
  std::string error;
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::current_path(ec);
  if (ec || sdl::WriteSnapshot(screen, dir, error).empty()) {
    // The program never hears of F12, so its failure goes to the terminal.
    std::fprintf(stderr, "gambitry: screenshot not saved: %s\n", ec ? ec.message().c_str() : error.c_str());
  }
}

void SdlBackend::Handle(const SDL_Event& e, Screen& screen, PointerQueue& pointer, KeyBuffer& keys) {
  switch (e.type) {
    case SDL_QUIT: throw ProgramEnd(0);
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED: dirty_ = true; break;
        default: break;
      }
      break;
    case SDL_MOUSEMOTION: {
      const sdl::ScreenPoint p = ToScreen(e.motion.x, e.motion.y);
      pointer.Motion(p.x, p.y);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int bit = 0;
      if (e.button.button == SDL_BUTTON_LEFT) bit = 1;
      if (e.button.button == SDL_BUTTON_RIGHT) bit = 2;
      if (bit == 0) break;
      // The mask is kept from the transitions themselves, each queued with
      // the position where it happened.
      buttons_ = e.type == SDL_MOUSEBUTTONDOWN ? (buttons_ | bit) : (buttons_ & ~bit);
      const sdl::ScreenPoint p = ToScreen(e.button.x, e.button.y);
      pointer.Buttons(buttons_, p.x, p.y);
      break;
    }
    case SDL_KEYDOWN:
      drop_text_ = false;
      if (std::string key = shifted_digits_
                                ? sdl::ShiftedDigitFromKeyDown(e.key.keysym.scancode, e.key.keysym.mod)
                                : std::string();
          !key.empty()) {
        // Its character follows as text input: the key says it all.
        if (!keys.Push(std::move(key))) BufferFullBeep();
        drop_text_ = true;
        break;
      }
      if (e.key.keysym.sym == SDLK_F12) {
        if (!e.key.repeat) Snapshot(screen);
        break;
      }
      if (std::string key = sdl::KeyFromKeyDown(e.key.keysym.sym, e.key.keysym.scancode, e.key.keysym.mod);
          !key.empty()) {
        if (!keys.Push(std::move(key))) BufferFullBeep();
      }
      break;
    case SDL_TEXTINPUT:
      if (drop_text_) {
        drop_text_ = false;
        break;
      }
      for (char c : sdl::KeysFromText(e.text.text)) {
        if (!keys.Push(std::string(1, c))) BufferFullBeep();
      }
      break;
    default: break;
  }
}

void SdlBackend::Pump(Screen& screen, PointerQueue& pointer, KeyBuffer& keys, int wait_ms) {
  SDL_Event e;
  if (wait_ms > 0) {
    // Show what changed before sleeping, so the user never waits on a stale
    // window. The wait takes the device's events first and returns at once
    // when one is pending, so an idle poll costs one wake-up. The facade
    // asks for a wait only when its reader found nothing: input left in
    // the other queue is for later and must not turn the wait into a spin.
    PresentIfNeeded(screen);
    if (SDL_WaitEventTimeout(&e, wait_ms)) Handle(e, screen, pointer, keys);
  }
  while (SDL_PollEvent(&e)) Handle(e, screen, pointer, keys);
  PresentIfNeeded(screen);
  CloseAudioWhenQuiet();
}

double SdlBackend::SecondsSinceMidnight() {
  const auto now = std::chrono::system_clock::now();
  const time_t t = std::chrono::system_clock::to_time_t(now);
  tm local{};
  localtime_r(&t, &local);
  const auto since_second = now - std::chrono::system_clock::from_time_t(t);
  const double fraction = std::chrono::duration<double>(since_second).count();
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + std::clamp(fraction, 0.0, 0.999999);
}

double SdlBackend::MonotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SdlBackend::Sleep(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void SdlBackend::Beep() {
  if (audio_failed_) return;
  if (audio_ == 0) {
    QuietStderr quiet;
    // Apart from video: a machine without sound still runs, only silent.
    if (!audio_init_) {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        audio_failed_ = true;
        return;
      }
      audio_init_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = kBeepRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    SDL_AudioSpec have{};
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio_ == 0) {
      audio_failed_ = true;
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      audio_init_ = false;
      return;
    }
    SDL_PauseAudioDevice(audio_, 0);
  }
  QueueBeep();
}

// A flood of keys into the full buffer gives one tone at a time, not a
// queue of tones that would sound on long after the keys.
void SdlBackend::BufferFullBeep() {
  if (audio_ != 0 && SDL_GetQueuedAudioSize(audio_) != 0) return;
  Beep();
}

void SdlBackend::QueueBeep() {
  const int samples = static_cast<int>(kBeepRate * kBeepSeconds);
  const int half_period = kBeepRate / (2 * kBeepHz);
  std::vector<Sint16> tone(static_cast<size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    tone[static_cast<size_t>(i)] = (i / half_period) % 2 == 0 ? kBeepLevel : static_cast<Sint16>(-kBeepLevel);
  }
  SDL_QueueAudio(audio_, tone.data(), static_cast<Uint32>(tone.size() * sizeof(Sint16)));
  audio_quiet_at_ = MonotonicSeconds() + kBeepSeconds + kAudioKeepSeconds;
}

void SdlBackend::CloseAudioWhenQuiet() {
  if (audio_ == 0 || MonotonicSeconds() < audio_quiet_at_ || SDL_GetQueuedAudioSize(audio_) != 0) return;
  SDL_CloseAudioDevice(audio_);
  audio_ = 0;
  // The sound server's connection may keep its own thread; the next bell
  // opens everything again.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audio_init_ = false;
}

void SdlBackend::SetPointerVisible(bool visible) {
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

Printer& SdlBackend::LinePrinter() {
  return *printer_;
}

std::string SdlBackend::ClipboardText() {
  // On X the program reads it itself: SDL reads no text handed over in
  // parts, as large ones are.
  std::string own;
  if (sdl::ReadX11Clipboard(window_, Platform::kMostClipboardBytes, own)) return own;
  char* text = SDL_GetClipboardText();  // "" (never null) when empty or on failure
  std::string out = text != nullptr ? text : "";
  SDL_free(text);
  return out;
}

void SdlBackend::SetClipboardText(std::string_view text) {
  SDL_SetClipboardText(std::string(text).c_str());
}

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend(std::string& error) {
  auto backend = std::make_unique<SdlBackend>();
  if (!backend->Open(error)) return nullptr;
  return backend;
}

}  // namespace gambitry
