// Damaged discs in the drive: a small ISO 9660 image (a start-up file, folders, a video
// folder, a larger file) with byte patches from the input in its volume descriptors,
// path table and directories, read as the program reads discs: the disc type, the
// start-up file through cdrom0:, every folder and file through cdfs:, and the sector
// the disc probe checks. Nothing may crash, hang or read outside the image.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/console_model.h"
#include "console/devices/disc_standin.h"
#include "console/iop/iop_model.h"
#include "iop/discprobe/discprobe.h"
#include "main/platform/fileio.h"
#include "main/platform/filexio.h"
#include "main/platform/libcdvd.h"
#include "tests/support/iso_image.h"

namespace {

struct Setup {
  std::string folder;
  std::string image;
  std::string base;
};

// The scratch folder goes when the run ends (the fuzzer leaves through exit at the end
// of its time, and after a finding): it holds an ISO image and a console folder.
char scratchFolder[] = "/tmp/kestrel-disc-fuzz-XXXXXX";

void RemoveScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchFolder, ignored);
}

const Setup& Prepared() {
  static const Setup setup = [] {
    if (mkdtemp(scratchFolder) == nullptr) abort();
    std::atexit(RemoveScratchFolder);
    const char* pattern = scratchFolder;
    Setup s{pattern, std::string(pattern) + "/disc.iso", {}};
    const std::string files = s.folder + "/files";
    std::filesystem::create_directories(files + "/DATA/DEEP");
    std::filesystem::create_directories(files + "/VIDEO_TS");
    std::ofstream(files + "/SYSTEM.CNF") << "BOOT2 = cdrom0:\\SLUS_200.01;1\r\nVER = 1.00\r\n";
    std::ofstream(files + "/SLUS_200.01") << std::string(5000, 'e');
    std::ofstream(files + "/DATA/DEEP/BIG.BIN") << std::string(9000, 'b');
    std::ofstream(files + "/VIDEO_TS/VIDEO_TS.IFO") << "ifo";
    if (!MakeIsoImage(files, s.image)) abort();
    std::ifstream in(s.image, std::ios::binary);
    s.base.assign(std::istreambuf_iterator<char>(in), {});
    ConsoleSettings settings;
    settings.folder = s.folder + "/console";
    if (LoadConsoleSettings(settings) < 0 || ConsolePowerOn(settings) < 0) abort();
    const auto driver = MakeIopModuleImage("CDVD Filedriver");
    int result = 0;
    IopStartModuleImage(driver.data(), static_cast<unsigned>(driver.size()), 0, nullptr, &result);
    return s;
  }();
  return setup;
}

int budget;

void Walk(const std::string& folder, int depth) {
  const int fd = fileXioDopen(folder.c_str());
  if (fd < 0) return;
  iox_dirent_t entry;
  std::vector<std::pair<std::string, bool>> found;
  while (--budget > 0 && fileXioDread(fd, &entry) > 0) found.emplace_back(entry.name, (entry.stat.mode & FIO_S_IFMT) == FIO_S_IFDIR);
  fileXioDclose(fd);
  for (const auto& [name, isFolder] : found) {
    if (name == "." || name == ".." || --budget <= 0) continue;
    const std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
    if (isFolder) {
      if (depth < 6) Walk(path, depth + 1);
      continue;
    }
    const int file = fileXioOpen(path.c_str(), FIO_O_RDONLY);
    if (file < 0) continue;
    char buffer[4096];
    for (int i = 0; i < 8 && fileXioRead(file, buffer, sizeof buffer) > 0; ++i) {
    }
    fileXioLseek(file, 0, FIO_SEEK_END);
    fileXioClose(file);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Setup& setup = Prepared();
  std::string image = setup.base;
  // Patches: offset (two bytes, from sector 16 on: descriptors, path tables, folders) and
  // a byte each.
  for (size_t i = 0; i + 2 < size; i += 3) {
    const size_t offset = 16 * 2048 + ((data[i] | (data[i + 1] << 8)) % (image.size() - 16 * 2048));
    image[offset] = static_cast<char>(data[i + 2]);
  }
  {
    std::ofstream out(setup.image, std::ios::binary | std::ios::trunc);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
  }
  DiscInsert(setup.image);
  sceCdGetDiskType();
  const int cnf = fioOpen("cdrom0:\\SYSTEM.CNF;1", FIO_O_RDONLY);
  if (cnf >= 0) {
    char text[2048];
    fioRead(cnf, text, sizeof text);
    fioClose(cnf);
  }
  budget = 400;
  Walk("cdfs:/", 0);
  DiscProbeCheckSector();
  DiscEject();
  return 0;
}
