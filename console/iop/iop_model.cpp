/*
 * Models how the IOP loads and keeps modules: an image holds only a magic and a module name, and
 * the name selects a built-in entry function from a table. File loads and buffer loads both end in
 * IopStartModuleImage, which runs the entry, logs the attempt and records modules that stay
 * resident. The searches by name read that resident list, and a reset empties it and sets up the
 * devices again. The IOP lock is recursive, so these functions may call one another while holding
 * it.
 */
#include "console/iop/iop_model.h"

#include <cstring>

#include "console/iop/iomanager.h"
#include "console/iop/iop_lock.h"
#include "console/devices/net_adapter.h"
#include "console/iop/poweroff_iop.h"
#include "console/devices/rom_device.h"
#include "console/iop/sif_rpc.h"
#include "main/platform/sifrpc.h"

extern const IopModuleDefinition kIopModuleTable[];
extern const int kIopModuleTableSize;

namespace {

struct ResidentModule {
  int id;
  std::string name;
};

std::vector<ResidentModule> residents;
// Keeps its entries across IopReset; only IopClearModuleStartLog empties it.
std::vector<IopModuleStart> startLog;
// Not set back by a reset, so an id from before it is not given out again.
int nextModuleId = 1;

constexpr int kIllegalObject = -201;  // not a module image
constexpr int kUnknownModule = -203;  // an image of a module the model does not have

// Splits the argument block into texts; the last one may lack its NUL.
std::vector<std::string> SplitArguments(const char* args, unsigned length) {
  // "a", NUL, "b" with length 3 gives "a" and "b". Two NULs in a row give an empty text between
  // them.
  std::vector<std::string> texts;
  unsigned start = 0;
  for (unsigned i = 0; i < length; ++i) {
    if (args[i] == '\0') {
      texts.emplace_back(args + start, i - start);
      start = i + 1;
    }
  }
  if (start < length) texts.emplace_back(args + start, length - start);
  return texts;
}

}  // namespace

const IopModuleDefinition* FindIopModuleDefinition(const std::string& name) {
  for (int i = 0; i < kIopModuleTableSize; ++i)
    if (name == kIopModuleTable[i].name) return &kIopModuleTable[i];
  return nullptr;
}

// Builds what IopStartModuleImage takes apart: the magic, the name, a NUL. The reader expects the
// name at byte 8, so the magic must stay 8 bytes long.
std::vector<unsigned char> MakeIopModuleImage(const std::string& name) {
  std::string text(kIopModuleImageMagic, sizeof kIopModuleImageMagic);
  text += name;
  text += '\0';
  return std::vector<unsigned char>(text.begin(), text.end());
}

int IopStartModuleImage(const void* image, unsigned size, unsigned argLength, const char* args,
                        int* startResult) {
  IopLockGuard lock;
  const auto* bytes = static_cast<const unsigned char*>(image);
  // Requiring more than 8 bytes also keeps size - 8 below from wrapping around.
  if (bytes == nullptr || size <= 8 || std::memcmp(bytes, kIopModuleImageMagic, 8) != 0)
    return kIllegalObject;
  const auto* nameStart = reinterpret_cast<const char*>(bytes + 8);
  // The search is bounded by the image size, so a name without its NUL is refused rather than read
  // past the end.
  const void* nul = std::memchr(nameStart, '\0', size - 8);
  if (nul == nullptr) return kIllegalObject;
  const std::string name(nameStart, static_cast<const char*>(nul));
  const IopModuleDefinition* definition = FindIopModuleDefinition(name);

  std::vector<std::string> argvTexts{name};
  const std::vector<std::string> given = SplitArguments(args == nullptr ? "" : args,
                                                        args == nullptr ? 0 : argLength);
  argvTexts.insert(argvTexts.end(), given.begin(), given.end());
  std::vector<char*> argv;
  // These pointers lead into argvTexts, which must not grow or shrink until the entry has
  // returned.
  for (auto& text : argvTexts) argv.push_back(text.data());
  argv.push_back(nullptr);

  const std::string block(args == nullptr ? "" : args, args == nullptr ? 0 : argLength);
  if (definition == nullptr) {  // logged too, so that tests see every attempt
    startLog.push_back({name, argvTexts, block, kUnknownModule});
    return kUnknownModule;
  }
  // Taken before the entry runs, so a module that declines to stay uses up a number too.
  const int id = nextModuleId++;
  const int result = definition->entry(static_cast<int>(argvTexts.size()), argv.data());
  startLog.push_back({name, argvTexts, block, result});
  if (startResult != nullptr) *startResult = result;
  // With any other result the module is not listed, yet the caller still gets an id; startResult
  // tells the two apart.
  if (result == MODULE_RESIDENT_END || result == MODULE_REMOVABLE_END)
    residents.push_back({id, name});
  return id;
}

int IopFindResidentModule(const std::string& name) {
  IopLockGuard lock;
  for (const auto& module : residents)
    if (module.name == name) return module.id;
  return -1;
}

std::vector<std::string> IopResidentModuleNames() {
  IopLockGuard lock;
  std::vector<std::string> names;
  for (const auto& module : residents) names.push_back(module.name);
  return names;
}

const std::vector<IopModuleStart>& IopModuleStartLog() { return startLog; }
void IopClearModuleStartLog() { startLog.clear(); }

// The ROM devices are registered last because IomanReset removes every device.
void IopReset() {
  IopLockGuard lock;
  StopNetworkModules();
  residents.clear();
  SifRpcReset();
  IopClearPowerOffHandlers();
  IomanReset();
  RegisterRomResidentDevices();
}

int SifExecModuleBuffer(const void* image, unsigned int size, unsigned int arglen,
                        const char* args, int* result) {
  return IopStartModuleImage(image, size, arglen, args, result);
}

// Loads a module file the IOP reads itself (ROM modules, driver files).
int SifLoadModule(const char* path, int arglen, const char* args) {
  // Held from the open to the end of the start, so no other IOP request comes in between.
  IopLockGuard lock;
  const int fd = iomanX_open(path, FIO_O_RDONLY);
  if (fd < 0) return fd;
  std::vector<unsigned char> image;
  unsigned char chunk[4096];
  for (;;) {
    const int got = iomanX_read(fd, chunk, sizeof chunk);
    if (got <= 0) break;
    image.insert(image.end(), chunk, chunk + got);
    // Bounds the memory used: reading stops once the image has passed 16 MiB, by at most one
    // chunk.
    if (image.size() > (16u << 20)) break;
  }
  iomanX_close(fd);
  int result = 0;
  // A negative length becomes 0, as the cast would otherwise make it huge.
  const int id = IopStartModuleImage(image.data(), static_cast<unsigned>(image.size()),
                                     static_cast<unsigned>(arglen < 0 ? 0 : arglen), args, &result);
  return id;
}

// Encrypted ROM modules (the DVD player's) do not exist on the model's ROM.
int SifLoadModuleEncrypted(const char* path, int arglen, const char* args) {
  (void)arglen;
  (void)args;
  IopLockGuard lock;
  // Opened only to tell a missing file, which returns the open's own error, from one that is there
  // but refused.
  const int fd = iomanX_open(path, FIO_O_RDONLY);
  if (fd >= 0) iomanX_close(fd);
  return fd >= 0 ? kIllegalObject : fd;
}

int SifSearchModuleByName(const char* name) {
  return name == nullptr ? -1 : IopFindResidentModule(name);
}

namespace {
bool resetPending = false;
}

int SifIopReset(const char* image, int mode) {
  (void)image;
  (void)mode;
  // The reset is complete when this returns, so SifIopSync has nothing to wait for and reports 1
  // at once.
  IopReset();
  resetPending = true;
  return 1;
}

int SifIopSync() {
  resetPending = false;
  return 1;
}

void SifInitRpc(int) {}
void SifExitRpc() {}
void SifLoadFileInit() {}
void SifLoadFileExit() {}
void SifExitIopHeap() {}
int sbv_patch_enable_lmb() { return 0; }
int sbv_patch_disable_prefix_check() { return 0; }
