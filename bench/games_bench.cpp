// Installing and extracting a 1 GiB disc image with the disk tool, each as the whole
// `kestrel hdd IMG install|extract` process, against `cp` of the same image on the same
// host disk (the yardstick: the tool should reach at least half of cp's speed). The
// image holds pseudo-random bytes after a small file system, so that nothing is skipped
// as a hole; the disk image stays sparse. Everything made is removed at the end, also
// when the run is stopped with Ctrl-C.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string folder;

void RemoveFolder() {
  std::error_code ignored;
  if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

void OnSignal(int) {
  RemoveFolder();
  _exit(130);
}

// Seconds of one whole process run through the shell, or a negative value on failure.
double Timed(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// The kestrel program beside this benchmark.
std::string KestrelBinary() {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  return (self.parent_path() / "kestrel").string();
}

bool MakeImage(const std::string& iso, uint64_t bytes) {
  const std::string files = folder + "/disc";
  std::filesystem::create_directories(files);
  std::ofstream(files + "/SYSTEM.CNF") << "BOOT2 = cdrom0:\\SLUS_123.45;1\nVER = 1.00\nVMODE = NTSC\n";
  if (std::system(("xorriso -as mkisofs -quiet -o '" + iso + "' '" + files + "' >/dev/null 2>&1").c_str()) != 0)
    return false;
  std::fstream out(iso, std::ios::in | std::ios::out | std::ios::binary | std::ios::ate);
  std::vector<uint32_t> block(1 << 18);
  uint32_t x = 12345;
  for (uint64_t at = static_cast<uint64_t>(out.tellp()); at < bytes;) {
    for (uint32_t& word : block) word = x = x * 1664525u + 1013904223u;
    const uint64_t length = std::min<uint64_t>(block.size() * 4, bytes - at);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(length));
    at += length;
  }
  return static_cast<bool>(out);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  char pattern[] = "/tmp/kestrel-games-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  folder = pattern;
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  const std::string kestrel = KestrelBinary(), iso = folder + "/game.iso", disk = folder + "/disk.img";
  const std::string copy = folder + "/copy.iso", back = folder + "/back.iso";
  const uint64_t bytes = 1ull << 30;
  if (!MakeImage(iso, bytes)) {
    std::fprintf(stderr, "games_bench: cannot make the image in %s\n", folder.c_str());
    RemoveFolder();
    return 1;
  }
  std::vector<double> cp, install, extract;
  for (int i = 0; i < runs; ++i) {
    // Every run writes into new files, as a first install into a fresh disk image does.
    std::filesystem::remove(copy);
    std::filesystem::remove(back);
    std::filesystem::remove(disk);
    const bool made = Timed(kestrel + " hdd " + disk + " create 40G") >= 0 && Timed(kestrel + " hdd " + disk + " format") >= 0;
    cp.push_back(Timed("cp '" + iso + "' '" + copy + "' && sync '" + copy + "'"));
    std::filesystem::remove(copy);
    install.push_back(Timed(kestrel + " hdd " + disk + " install " + iso + " Bench"));
    extract.push_back(Timed(kestrel + " hdd " + disk + " extract Bench " + back));
    if (!made || install.back() < 0 || extract.back() < 0 || cp.back() < 0) {
      std::fprintf(stderr, "games_bench: a run failed\n");
      RemoveFolder();
      return 1;
    }
  }
  const double mib = static_cast<double>(bytes) / (1 << 20);
  const double c = Median(cp), in = Median(install), out = Median(extract);
  std::printf("1 GiB image, median of %d runs (whole processes, data synced to the host disk)\n", runs);
  std::printf("cp:      %6.2f s  %7.1f MiB/s\n", c, mib / c);
  std::printf("install: %6.2f s  %7.1f MiB/s  %.2fx cp's speed\n", in, mib / in, c / in);
  std::printf("extract: %6.2f s  %7.1f MiB/s  %.2fx cp's speed\n", out, mib / out, c / out);
  RemoveFolder();
  return 0;
}
