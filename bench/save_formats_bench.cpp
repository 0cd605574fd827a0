// Speed of the save-archive readers and writers on a 4 MiB save (icon.sys and a 4 MiB
// data file of mixed runs and noise, as game saves hold): packing and unpacking each
// format in memory, the decompressors' output in MB/s, and LZARI both ways on zeros,
// noise and the save's mix.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "main/browser/saves/save_decoders.h"
#include "main/browser/saves/save_inflate.h"
#include "main/browser/saves/save_lzari.h"

namespace {

constexpr size_t kDataBytes = 4 * 1024 * 1024;
// Odd, so that Median has a true middle run to pick.
constexpr int kRounds = 5;

// Milliseconds from an arbitrary starting point; only the difference of two calls means anything.
double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Takes a copy because it sorts. The vector must not be empty; five runs give index 2, and an even
// count would give the upper of the two middle values.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs the step kRounds times, so a step must replace its output and not add to it. The output of
// the last round stays with the caller, which the checks after each timing use.
template <typename Step>
double Time(Step step) {
  std::vector<double> runs;
  for (int i = 0; i < kRounds; ++i) {
    const double start = Now();
    step();
    runs.push_back(Now() - start);
  }
  return Median(runs);
}

// The fixed seed gives the same bytes on every run, so timings of different runs compare. The data
// file must stay second: main reaches it as files[1].
SaveImage MakeSave() {
  SaveImage image;
  image.folderName = "BESLES-99999";
  SaveMember icon;
  icon.name = "icon.sys";
  // main repeats this length when it works out the total, so the two must change together.
  icon.bytes.assign(964, 0);
  image.files.push_back(icon);
  SaveMember data;
  data.name = "DATA";
  std::mt19937 random(3);
  // The run bytes are i >> 10, so they change once per 1024 bytes: byte 1 is 0, byte 1024 is 1,
  // and the values wrap around after 256 KiB.
  data.bytes.resize(kDataBytes);
  // Runs of a slowly changing byte with every fifth byte noise: about 2:1 under LZARI.
  for (size_t i = 0; i < kDataBytes; ++i) data.bytes[i] = i % 5 == 0 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(i >> 10);
  image.files.push_back(data);
  return image;
}

// A zlib stream of stored blocks (no compression): the unpacking's copying path.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& bytes) {
  // The two-byte zlib header; read as one big-endian number it is 30721, a multiple of 31 as the
  // format demands.
  std::vector<uint8_t> out = {0x78, 0x01};
  // The test for at == 0 lets empty input in once, so that it still gets one final block of length
  // zero; the break below then ends the loop.
  for (size_t at = 0; at < bytes.size() || at == 0;) {
    // A stored block has a 16-bit length. 4 MiB therefore becomes 64 blocks of 65535 bytes and a
    // last one of 64.
    const size_t run = std::min<size_t>(65535, bytes.size() - at);
    // The lowest bit marks the final block and the two type bits are zero for stored. A whole byte
    // can be written because stored data ends on a byte boundary, so each header starts on one.
    out.push_back(at + run >= bytes.size() ? 1 : 0);
    // The length goes low byte first, followed by its complement: 64 is written as 40 00 BF FF.
    out.push_back(static_cast<uint8_t>(run));
    out.push_back(static_cast<uint8_t>(run >> 8));
    out.push_back(static_cast<uint8_t>(~run));
    out.push_back(static_cast<uint8_t>(~run >> 8));
    out.insert(out.end(), bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + run));
    at += run;
    if (run == 0) break;
  }
  // The checksum covers the unpacked bytes and, unlike the block lengths, is stored high byte
  // first.
  const uint32_t adler = Adler32(bytes.data(), bytes.size());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(adler >> shift));
  return out;
}

// Decimal megabytes: 4 MiB in 10 ms is about 419 MB/s.
double MegabytesPerSecond(size_t bytes, double ms) { return bytes / 1e6 / (ms / 1e3); }

// 4 MiB of each kind of content LZARI meets: zeros (long matches), noise (literals
// only) and the save-like mix above.
struct Content {
  const char* label;
  std::vector<uint8_t> bytes;
};
std::vector<Content> Contents(const std::vector<uint8_t>& saveLike) {
  std::mt19937 random(5);
  std::vector<uint8_t> noise(kDataBytes);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  return {{"zeros", std::vector<uint8_t>(kDataBytes, 0)}, {"noise", noise}, {"save-like", saveLike}};
}

// Each stream is the one left by the last packing round, and the comparison with the input stands
// outside the timed steps.
void LzariByContent(const std::vector<uint8_t>& saveLike) {
  for (const Content& content : Contents(saveLike)) {
    std::vector<uint8_t> stream, out;
    std::string why;
    const double pack = Time([&] { stream = LzariEncode(content.bytes.data(), content.bytes.size()); });
    const double unpack = Time([&] {
      if (!LzariDecode(stream.data(), stream.size(), content.bytes.size(), &out, &why)) std::exit(1);
    });
    if (out != content.bytes) {
      std::fprintf(stderr, "save_formats_bench: LZARI did not round-trip %s\n", content.label);
      std::exit(1);
    }
    std::printf("  LZARI %-9s packs %.1f ms (%.0f MB/s in, %zu bytes), unpacks %.1f ms (%.0f MB/s out)\n",
                content.label, pack, MegabytesPerSecond(kDataBytes, pack), stream.size(), unpack,
                MegabytesPerSecond(kDataBytes, unpack));
  }
}

}  // namespace

int main() {
  const SaveImage save = MakeSave();
  // When memberBytes is zero the sum is made by hand: 4194304 + 964 = 4195268 bytes.
  const size_t total = save.memberBytes ? save.memberBytes : kDataBytes + 964;
  std::vector<uint8_t> psu, max;
  const double psuWrite = Time([&] { psu = EncodePsuSave(save); });
  const double maxWrite = Time([&] { max = EncodeMaxSave(save, "Bench"); });
  SaveImage back;
  std::string why;
  const double psuRead = Time([&] {
    // The same call reads both formats; it is given no format and has to tell from the bytes.
    if (!DecodeSaveArchive(psu.data(), psu.size(), kLargestSaveBytes, &back, &why)) std::exit(1);
  });
  const double maxRead = Time([&] {
    if (!DecodeSaveArchive(max.data(), max.size(), kLargestSaveBytes, &back, &why)) std::exit(1);
  });
  // The .max was decoded last, so back holds its files. Expecting exactly two also catches rounds
  // that pile up files in back.
  if (back.files.size() != 2 || back.files[1].bytes != save.files[1].bytes) {
    std::fprintf(stderr, "save_formats_bench: the .max did not read back\n");
    return 1;
  }
  // Packed once, outside the timing, so the next figure is unpacking alone.
  const std::vector<uint8_t> stream = LzariEncode(save.files[1].bytes.data(), kDataBytes);
  std::vector<uint8_t> out;
  const double lzari = Time([&] {
    if (!LzariDecode(stream.data(), stream.size(), kDataBytes, &out, &why)) std::exit(1);
  });
  const std::vector<uint8_t> stored = StoredZlib(save.files[1].bytes);
  const double inflate = Time([&] {
    if (!ZlibInflate(stored.data(), stored.size(), kDataBytes, &out, &why)) std::exit(1);
  });
  std::printf("4 MiB save (%zu bytes of files), medians of %d rounds:\n", total, kRounds);
  std::printf("  .psu write %.1f ms, read+check %.1f ms (%.0f MB/s)\n", psuWrite, psuRead,
              MegabytesPerSecond(total, psuRead));
  std::printf("  .max write %.1f ms (%zu bytes, %.0f MB/s in), read+check %.1f ms (%.0f MB/s out)\n", maxWrite,
              max.size(), MegabytesPerSecond(total, maxWrite), maxRead, MegabytesPerSecond(total, maxRead));
  std::printf("  LZARI unpacking %.1f ms: %.0f MB/s of output\n", lzari, MegabytesPerSecond(kDataBytes, lzari));
  std::printf("  zlib unpacking, stored blocks %.1f ms: %.0f MB/s of output\n", inflate,
              MegabytesPerSecond(kDataBytes, inflate));
  LzariByContent(save.files[1].bytes);
  return 0;
}
