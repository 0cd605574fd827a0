// Reads arbitrary disc images as an install does: the input follows a volume descriptor
// at sector 16 (so that the root folder record, the folder's records and SYSTEM.CNF
// come from the input), padded to whole sectors; its first 1024 bytes are also read as
// a game header. Nothing may crash, hang or read outside the image.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/tools/game_iso.h"
#include "iop/gameinfo/game_header.h"
#include "tests/support/fuzz_scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzScratchFile("game-iso-fuzz");
  std::vector<uint8_t> image(16 * kIsoSectorSize, 0);
  const uint8_t descriptor[] = {1, 'C', 'D', '0', '0', '1'};
  image.insert(image.end(), descriptor, descriptor + sizeof descriptor);
  image.insert(image.end(), data, data + size);
  image.resize((image.size() + kIsoSectorSize - 1) / kIsoSectorSize * kIsoSectorSize, 0);
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0 || write(fd, image.data(), image.size()) != static_cast<ssize_t>(image.size())) abort();
  close(fd);
  GameIso iso;
  std::string problem;
  ReadGameIso(path, &iso, &problem);
  std::vector<uint8_t> header(data, data + (size < kGameHeaderBytes ? size : kGameHeaderBytes));
  header.resize(kGameHeaderBytes, 0);
  GameHeaderFields fields;
  ParseGameHeader(header.data(), &fields);
  BootFileOfSystemCnf(std::string(data, data + size));
  return 0;
}
