#include "console/frontend/window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/clock.h"
#include "console/devices/disc_standin.h"
#include "console/devices/ftp_reach.h"
#include "console/frontend/program_run.h"
#include "console/frontend/frame_title.h"
#include "console/frontend/end_request.h"
#include "console/frontend/window_quit.h"
#include "console/devices/gs_standin.h"
#include "console/devices/kbd_standin.h"
#include "console/devices/pad_standin.h"
#include "main/platform/libpad.h"

namespace {

constexpr int kFrameMillis = 16;

struct Window {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureHeight = 0;
  SDL_GameController* pads[2] = {nullptr, nullptr};
  uint64_t lastFlip = 0;
  int port0Reads = 0;
  std::vector<uint32_t> shown;  // what the window shows now
  bool showAgain = true;        // exposed or resized: present even if the frame is the same
  bool discOut = false;  // F9 took the disc out
  std::string title = "kestrel";
};

Window w;

struct PadButton {
  SDL_GameControllerButton sdl;
  uint16_t bit;
};
constexpr PadButton kPadButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, PAD_CROSS},          {SDL_CONTROLLER_BUTTON_B, PAD_CIRCLE},
    {SDL_CONTROLLER_BUTTON_X, PAD_SQUARE},         {SDL_CONTROLLER_BUTTON_Y, PAD_TRIANGLE},
    {SDL_CONTROLLER_BUTTON_BACK, PAD_SELECT},      {SDL_CONTROLLER_BUTTON_START, PAD_START},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, PAD_L3},     {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PAD_R3},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_L1},  {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_R1},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_UP},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_LEFT},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_RIGHT},
};

uint8_t StickByte(SDL_GameController* pad, SDL_GameControllerAxis axis) {
  const int value = SDL_GameControllerGetAxis(pad, axis);  // -32768 .. 32767
  return static_cast<uint8_t>((value + 32768) >> 8);
}

// The pad ports follow the controllers: the first two opened are ports 0 and 1.
void ReadControllers() {
  for (int port = 0; port < 2; ++port) {
    SDL_GameController* pad = w.pads[port];
    if (pad == nullptr) continue;
    uint16_t pressed = 0;
    for (const PadButton& b : kPadButtons)
      if (SDL_GameControllerGetButton(pad, b.sdl)) pressed |= b.bit;
    if (SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 16000) pressed |= PAD_L2;
    if (SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 16000) pressed |= PAD_R2;
    PadStandinSetPressed(port, pressed);
    PadStandinSetSticks(port, StickByte(pad, SDL_CONTROLLER_AXIS_LEFTX),
                        StickByte(pad, SDL_CONTROLLER_AXIS_LEFTY),
                        StickByte(pad, SDL_CONTROLLER_AXIS_RIGHTX),
                        StickByte(pad, SDL_CONTROLLER_AXIS_RIGHTY));
  }
}

void OpenController(int index) {
  for (int port = 0; port < 2; ++port) {
    if (w.pads[port] != nullptr) continue;
    w.pads[port] = SDL_GameControllerOpen(index);
    if (w.pads[port] != nullptr) PadStandinConnect(port, true, true);
    return;
  }
}

void CloseController(SDL_JoystickID id) {
  for (int port = 0; port < 2; ++port) {
    SDL_GameController* pad = w.pads[port];
    if (pad == nullptr || SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) != id) continue;
    SDL_GameControllerClose(pad);
    w.pads[port] = nullptr;
    PadStandinSetPressed(port, 0);
    PadStandinSetSticks(port, 128, 128, 128, 128);
    if (port == 1) PadStandinConnect(1, false, true);  // port 0 keeps a pad for the keyboard's sake
  }
}

unsigned Modifiers(Uint16 mod) {
  unsigned m = 0;
  if (mod & KMOD_SHIFT) m |= kKbdShift;
  if (mod & KMOD_CTRL) m |= kKbdCtrl;
  if (mod & KMOD_ALT) m |= kKbdAlt;
  return m;
}

void ToggleDisc() {
  if (!w.discOut) {
    DiscEject();
    w.discOut = true;
    return;
  }
  const ConsoleSettings& settings = CurrentConsoleSettings();
  DiscSwap(settings.discImage.empty() ? "" : ConsoleFolderPath(settings.discImage), settings.discType);
  w.discOut = false;
}

void PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        throw ProgramEnded(ProgramEnded::Reason::WindowClosed, "the window was closed", 0);
      case SDL_KEYDOWN:
        if (IsQuitKey(event.key.keysym)) {
          RequestEndOfRun("the window was closed (Ctrl+Q)");
          break;
        }
        // F9 takes the disc out and puts it back in (the console folder's image).
        if (event.key.keysym.scancode == SDL_SCANCODE_F9) {
          ToggleDisc();
          break;
        }
        // Scan codes are USB usage codes: the keyboard stand-in maps them as the driver would.
        KbdStandinKeyDown(static_cast<int>(event.key.keysym.scancode), Modifiers(event.key.keysym.mod));
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) RequestEndOfRun("the window was closed");
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_RESTORED)
          w.showAgain = true;
        break;
      case SDL_CONTROLLERDEVICEADDED:
        OpenController(event.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        CloseController(event.cdevice.which);
        break;
      default:
        break;
    }
  }
  ReadControllers();
}

// Copies the presented frame as a viewer sees it (without interlace each even line twice)
// row by row, and uploads and presents it only when it differs from what the window shows
// or the window needs repainting: an idle screen costs one comparison per vertical blank.
void ShowFrame() {
  const int width = GsFrameWidth(), height = GsFrameHeight();
  const std::vector<uint32_t>& pixels = GsPresentedPixels();
  if (pixels.empty()) return;
  const size_t rowPixels = static_cast<size_t>(width);
  const bool interlaced = GsFrameInterlaced();
  bool changed = w.shown.size() != rowPixels * height;
  w.shown.resize(rowPixels * height);
  for (int y = 0; y < height; ++y) {
    const uint32_t* source = pixels.data() + rowPixels * (interlaced ? y : (y & ~1));
    uint32_t* target = w.shown.data() + rowPixels * y;
    if (!changed && std::memcmp(source, target, rowPixels * 4) == 0) continue;
    std::memcpy(target, source, rowPixels * 4);
    changed = true;
  }
  if (w.texture == nullptr || w.textureHeight != height) {
    if (w.texture != nullptr) SDL_DestroyTexture(w.texture);
    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                  width, height);
    w.textureHeight = height;
    // The picture is 4:3 whatever its line count.
    SDL_RenderSetLogicalSize(w.renderer, 640, 480);
    changed = true;
  }
  if (w.texture == nullptr || (!changed && !w.showAgain)) return;
  w.showAgain = false;
  SDL_UpdateTexture(w.texture, nullptr, w.shown.data(), width * 4);
  SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
  SDL_RenderClear(w.renderer);
  SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
  SDL_RenderPresent(w.renderer);
}

// At the vertical-blank wait: show the frame, take the input, keep about 60 frames a
// second.
void ShowTitle() {
  const std::string title = WindowTitleFor(CurrentFtpReach());
  if (title == w.title) return;
  w.title = title;
  SDL_SetWindowTitle(w.window, title.c_str());
}

void OnVsync() {
  w.port0Reads = 0;
  ShowFrame();
  ShowTitle();
  PumpEvents();
  EndRunWhenRequested();
  const uint64_t now = ConsoleMillis();
  if (now - w.lastFlip < kFrameMillis) SDL_Delay(static_cast<Uint32>(kFrameMillis - (now - w.lastFlip)));
  w.lastFlip = ConsoleMillis();
}

// A screen that waits on the pads without presenting still sees the input and the
// window's close button.
void OnPadRead(int port) {
  if (port != 0 || ++w.port0Reads < 2) return;
  w.port0Reads = 0;
  PumpEvents();
  SDL_Delay(1);
}

}  // namespace

namespace {

const char kNoDisplay[] = "kestrel: no display to open a window on (use --headless --script FILE)\n";

bool HasEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// SDL falls back to drivers that show nothing when there is no display; the window would
// then run unseen. Those drivers are used only when the user asked for one by name.
bool VideoDriverShowsNothing() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return true;
  const bool invisible = std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
  return invisible && !HasEnv("SDL_VIDEODRIVER");
}

}  // namespace

int RunWindow(ConsoleSettings& settings) {
  if (!HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY") && !HasEnv("SDL_VIDEODRIVER")) {
    std::fputs(kNoDisplay, stderr);
    return kWindowNotOpened;
  }
  // The close button asks first when there is unsaved text (an interrupt still quits).
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "kestrel: cannot open a window: %s\n", SDL_GetError());
    return kWindowNotOpened;
  }
  if (VideoDriverShowsNothing()) {
    std::fputs(kNoDisplay, stderr);
    SDL_Quit();
    return kWindowNotOpened;
  }
  w = Window{};
  w.window = SDL_CreateWindow("kestrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                              SDL_WINDOW_RESIZABLE);
  if (w.window != nullptr) w.renderer = SDL_CreateRenderer(w.window, -1, 0);
  if (w.renderer == nullptr) {
    std::fprintf(stderr, "kestrel: cannot open a window: %s\n", SDL_GetError());
    if (w.window != nullptr) SDL_DestroyWindow(w.window);
    SDL_Quit();
    return kWindowNotOpened;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  settings.virtualClock = false;
  GsSetVsyncHook(OnVsync);
  PadStandinSetReadHook(OnPadRead);
  const int code = RunKestrelProgram(settings);
  GsSetVsyncHook(nullptr);
  PadStandinSetReadHook(nullptr);
  for (SDL_GameController* pad : w.pads)
    if (pad != nullptr) SDL_GameControllerClose(pad);
  if (w.texture != nullptr) SDL_DestroyTexture(w.texture);
  SDL_DestroyRenderer(w.renderer);
  SDL_DestroyWindow(w.window);
  SDL_Quit();
  return code;
}
