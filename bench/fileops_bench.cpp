// Speed of pasting against cp of the same bytes in the same run: a 100 MiB file from USB
// storage to USB storage, a 6 MiB file from USB storage into a card image that lies in a
// partition (an 8 MiB card holds no 100 MiB file), and a 4 MiB save from a memory card
// to USB storage; then 2,000 small files with the real progress box and message line,
// and the share of the paste spent drawing them.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/scratch_folder.h"
#include "console/console_model.h"
#include "console/devices/gs_standin.h"
#include "console/iop/iop_model.h"
#include "main/browser/device_io/device_io.h"
#include "main/browser/dialogs/dialogs.h"
#include "main/browser/listing/entry_listing.h"
#include "main/browser/fileops/make_folder.h"
#include "main/browser/fileops/paste.h"
#include "main/config/settings.h"
#include "main/display/font.h"
#include "main/display/screen.h"
#include "main/display/screen_template.h"
#include "main/platform/filexio.h"
#include "main/platform/libmc.h"
#include "main/startup/modules.h"
#include "main/startup/timer.h"

namespace {

// Odd, so that Median picks a true middle value, here index 2 of the five sorted times.
constexpr int kRounds = 5;

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Die(const char* what) {
  std::fprintf(stderr, "fileops_bench: %s\n", what);
  std::exit(1);
}

// Writes straight into a host folder, past the console. The bytes follow i * 131 + 7 cut to 8
// bits, so byte 2 is 269 - 256 = 13, and the pattern repeats every 256 bytes. The whole content is
// built in memory first.
void WriteHostFile(const std::string& path, size_t bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::vector<char> data(bytes);
  for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<char>(i * 131 + 7);
  std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(bytes));
}

// The target is removed before the clock starts. This matters for folders: cp -r onto an existing
// folder would copy into it, giving cpsave/save instead of cpsave. The time includes starting the
// shell and cp.
double TimeCp(const std::string& from, const std::string& to) {
  std::filesystem::remove_all(to);
  const std::string command = "cp -r '" + from + "' '" + to + "'";
  const double start = Now();
  if (std::system(command.c_str()) != 0) Die("cp failed");
  return Now() - start;
}

// Sum of the time spent in TimedBox and TimedMessage. It keeps growing over pastes until main sets
// it back to 0.
double drawMillis = 0;
void TimedBox(const char* text) {
  const double start = Now();
  ShowMessageBox(text);
  drawMillis += Now() - start;
}
void TimedMessage(const char* text) {
  const double start = Now();
  ShowMessage(text);
  drawMillis += Now() - start;
}
// Refuse and NoButton answer at once, so no paste waits for a person at the controls.
int Refuse(const char*) { return -1; }
bool NoButton() { return false; }
int64_t Clock() { return TimerNow(); }

// Without screens the two drawing callbacks keep the defaults of PasteJob, so drawMillis does not
// grow and the first three comparisons leave out the timed drawing.
PasteJob Job(int mode, bool screens) {
  PasteJob job;
  job.mode = mode;
  job.screens.now = Clock;
  job.screens.askYesNo = Refuse;
  job.screens.buttonPressed = NoButton;
  if (screens) {
    job.screens.showBox = TimedBox;
    job.screens.showMessage = TimedMessage;
  }
  return job;
}

// Looks up the source entry before starting the clock, so only PasteClipboard is timed. The entry
// may be a file or a whole folder such as SAVE. A non-zero result ends the benchmark after
// printing the job's own failure text.
double TimePaste(int mode, const char* destination, const char* source, const char* name, bool screens = false) {
  FileEntry entry{};
  if (!FindEntryOf(source, name, &entry)) Die("source entry missing");
  PasteJob job = Job(mode, screens);
  const double start = Now();
  if (PasteClipboard(job, destination, source, &entry, 1, false) != 0) {
    std::fprintf(stderr, "%s\n", job.failure);
    Die("paste failed");
  }
  return Now() - start;
}

// The ratio is paste time over cp time, so 2.00 means the paste took twice as long. A cp median of
// 0 prints 0.00 instead of dividing by zero.
void Report(const char* what, const std::vector<double>& paste, const std::vector<double>& cp) {
  const double p = Median(paste), c = Median(cp);
  std::printf("%-44s paste %8.1f ms   cp %8.1f ms   ratio %.2f\n", what, p, c, c > 0 ? p / c : 0.0);
}

}  // namespace

int main() {
  const std::string root = BenchScratchFolder("fileops-bench");
  if (root.empty()) Die("no temporary folder");
  ConsoleSettings settings;
  settings.folder = root + "/console";
  if (LoadConsoleSettings(settings) < 0 || ConsolePowerOn(settings) < 0) Die("the console does not start");
  ResetDevHandles();
  ResetPartitionSlots();
  ResetSettings();
  mcInit(MC_TYPE_MC);
  TimerStart();
  LoadUsbMassModules();
  // The host folder behind mass:, which lets files be prepared and removed without going through
  // the console.
  const std::string mass = settings.folder + "/mass";

  // 100 MiB, USB storage to USB storage.
  WriteHostFile(mass + "/BIG.BIN", 100u << 20);
  // Made once; the first and the last paste both write into it.
  MakeFolder("mass:", "OUT");
  std::vector<double> paste, cp;
  for (int round = 0; round < kRounds; ++round) {
    // Each round must create its file anew instead of meeting the one from the round before. In
    // the first round there is nothing to remove, so the result is ignored.
    DevRemove("mass:OUT/BIG.BIN");
    paste.push_back(TimePaste(kPastePlain, "mass:OUT/", "mass:", "BIG.BIN"));
    cp.push_back(TimeCp(mass + "/BIG.BIN", root + "/cp.bin"));
  }
  Report("100 MiB mass -> mass", paste, cp);

  // 6 MiB, USB storage into a card image inside a partition.
  LoadHddModules();
  if (fileXioFormat("hdd0:", nullptr, nullptr, 0) < 0) Die("the disk cannot be formatted");
  // Opening with the create flag and a size after the comma makes the partition. The handle is
  // closed again before the partition is formatted.
  const int fd = fileXioOpen("hdd0:+BENCH,128M", FIO_O_RDWR | FIO_O_CREAT);
  if (fd < 0) Die("no partition");
  fileXioClose(fd);
  // A new partition holds no file system until it is given one, as the disk manager does.
  if (fileXioFormat("pfs:", "hdd0:+BENCH", nullptr, 0) < 0) Die("the partition cannot be given a file system");
  const int slot = MountPartition("hdd0:+BENCH");
  if (slot < 0) Die("the partition does not mount");
  char image[32];
  // The slot number becomes the unit in the path, so slot 0 gives pfs0:/card.ps2.
  std::snprintf(image, sizeof image, "pfs%d:/card.ps2", slot);
  {
    const DevHandle out = DevOpen(image, FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
    // The size of an 8 MiB card with spare areas: 8,388,608 bytes plus 262,144. A short write
    // counts as a failure.
    std::vector<char> zeros(8650752, 0);
    if (out < 0 || DevWrite(out, zeros.data(), static_cast<int>(zeros.size())) != static_cast<int>(zeros.size()))
      Die("the card image cannot be made");
    // The image is closed here before the mount below opens it by its path.
    DevClose(out);
  }
  LoadCardImageModule();
  // A newly formatted image is used after mounting it again.
  if (fileXioMount("vmc0:", image, 0) < 0 || fileXioFormat("vmc0:", nullptr, nullptr, 0) < 0 ||
      fileXioUmount("vmc0:") < 0 || fileXioMount("vmc0:", image, 0) < 0)
    Die("the card image does not mount");
  WriteHostFile(mass + "/MID.BIN", 6u << 20);
  // The lists are reused, so they are emptied to keep the times of the previous comparison out of
  // these medians.
  paste.clear();
  cp.clear();
  for (int round = 0; round < kRounds; ++round) {
    DevRemove("vmc0:/MID.BIN");
    paste.push_back(TimePaste(kPastePlain, "vmc0:/", "mass:", "MID.BIN"));
    cp.push_back(TimeCp(mass + "/MID.BIN", root + "/cp.bin"));
  }
  Report("6 MiB mass -> card image in a partition", paste, cp);
  fileXioUmount("vmc0:");

  // A 4 MiB save, memory card to USB storage.
  MakeFolder("mc0:/", "SAVE");
  {
    std::vector<char> data(1u << 20, 's');
    for (int i = 0; i < 4; ++i) {
      const std::string path = "mc0:/SAVE/PART" + std::to_string(i);
      const DevHandle out = DevOpen(path.c_str(), FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC);
      if (out < 0 || DevWrite(out, data.data(), static_cast<int>(data.size())) != static_cast<int>(data.size()))
        Die("the save cannot be written");
      DevClose(out);
    }
  }
  std::filesystem::create_directories(root + "/save");
  // cp cannot reach into the memory card, so it gets a host folder with the same four names and
  // sizes as the save.
  for (int i = 0; i < 4; ++i) WriteHostFile(root + "/save/PART" + std::to_string(i), 1u << 20);
  paste.clear();
  cp.clear();
  for (int round = 0; round < kRounds; ++round) {
    // Takes the pasted folder away on the host side, outside the timed span, so that each round
    // copies the full save.
    std::filesystem::remove_all(mass + "/SAVE");
    paste.push_back(TimePaste(kPastePlain, "mass:", "mc0:/", "SAVE"));
    cp.push_back(TimeCp(root + "/save", root + "/cpsave"));
  }
  Report("4 MiB save mc -> mass", paste, cp);

  // 2,000 small files with the progress box and the message line drawn.
  InstallBuiltinFont();
  InitScreen(kHardwareModeNtsc);
  // 2,000,000 bytes in all, so the work per file should weigh far more here than the copying of
  // data.
  for (int i = 0; i < 2000; ++i) WriteHostFile(mass + "/SMALL/F" + std::to_string(i), 1000);
  std::filesystem::remove_all(mass + "/OUT/SMALL");
  // Starts the drawing sum afresh, so that it can be set against the total of this one paste.
  drawMillis = 0;
  // Measured once, without rounds or a median. The total includes the drawing, so 50 ms of drawing
  // in a 200 ms paste prints as 25%.
  const double total = TimePaste(kPastePlain, "mass:OUT/", "mass:", "SMALL", true);
  const double cpSmall = TimeCp(mass + "/SMALL", root + "/cpsmall");
  std::printf("%-44s paste %8.1f ms   cp %8.1f ms   drawing %.1f ms (%.0f%% of the paste)\n",
              "2,000 files of 1000 bytes mass -> mass", total, cpSmall, drawMillis, 100.0 * drawMillis / total);

  // The console's folder lies inside root, so the console is switched off before root is deleted.
  ConsolePowerOff();
  std::filesystem::remove_all(root);
  return 0;
}
