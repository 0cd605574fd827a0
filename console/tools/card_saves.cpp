/*
 * Runs the commands that move whole saves between the mounted card and host archives, plus two
 * smaller jobs: changing mode bits and listing an archive. Each command first strips its known
 * options from the argument list and treats what is left as operands, so option parsing has to
 * come before the operands are counted. Import hands a host file to the browser's paste code as a
 * device path, while export reads a save folder into a SaveImage, encodes it in memory and then
 * writes the file. These and the mode change need vmc0: mounted beforehand; the archive listing
 * reads the host file directly and needs no card.
 */
#include "console/tools/card_saves.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "console/tools/card_names.h"
#include "console/tools/card_tool_messages.h"
#include "console/tools/local_file_device.h"
#include "console/tools/stamp_text.h"
#include "console/tools/whole_file_write.h"
#include "iop/cardimg/cardimg.h"
#include "main/browser/fileops/copy_entry.h"
#include "main/browser/listing/entry_listing.h"
#include "main/browser/fileops/paste_job.h"
#include "main/browser/saves/psu_export.h"
#include "main/browser/saves/psu_format.h"
#include "main/browser/saves/save_decoders.h"
#include "main/browser/saves/save_from_card.h"
#include "main/config/settings.h"
#include "main/platform/filexio.h"

namespace {

// Ends in a slash because ChangeModeFlags appends the rest of a path straight to it.
constexpr const char* kCardRoot = "vmc0:/";

using card_tool::Fail;
using card_tool::Usage;

// Takes `--name VALUE` out of args; false when the value is missing.
bool TakeValue(std::vector<std::string>* args, const char* name, std::string* value) {
  for (size_t i = 0; i < args->size(); ++i) {
    if ((*args)[i] != name) continue;
    // The next word is taken whatever it looks like, so `-o --all` names an output file "--all".
    if (i + 1 >= args->size()) return false;
    *value = (*args)[i + 1];
    // Only the first occurrence goes. A repeated option stays in args, where the caller's later
    // check for leftover options refuses it.
    args->erase(args->begin() + static_cast<long>(i), args->begin() + static_cast<long>(i) + 2);
    return true;
  }
  // An absent option is no error: *value keeps what the caller put there, so callers read an empty
  // string as "not given".
  return true;
}

bool TakeFlag(std::vector<std::string>* args, const char* name) {
  const auto found = std::find(args->begin(), args->end(), name);
  if (found == args->end()) return false;
  args->erase(found);
  return true;
}

// Meant to run after the known options are taken out, so whatever still starts with a dash is
// unknown. A lone "-" counts as an operand.
bool HasOption(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a.size() > 1 && a[0] == '-'; });
}

// "a/b/" gives "b", and "/" gives an empty name, which IsSaveFolderOnCard turns down.
std::string BaseName(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

int Clean() { return fileXioDevctl("vmc0:", kVmcDevctlClean, nullptr, 0, nullptr, 0) < 0 ? 1 : 0; }

int ImportOne(const std::string& local, const std::string& asName) {
  // Checked before the device path is made, while errno can still say why the file cannot be read.
  if (access(local.c_str(), R_OK) != 0)
    return Fail("import: %s: cannot open the file (%s)", local.c_str(), std::strerror(errno));
  const std::string archive = LocalFileDevicePath(local);
  if (archive.empty()) return Fail("import: %s: cannot reach its folder", local.c_str());
  PasteJob job;
  job.mode = kPasteImport;  // no screens: no progress, and a name conflict is a refusal
  job.importName = asName.empty() ? nullptr : asName.c_str();
  if (ImportSaveArchive(job, archive.c_str(), kCardRoot) < 0)
    return Fail("import: %s: %s", local.c_str(), job.failure[0] ? job.failure : "the save cannot be written");
  return Clean();
}

// The plain name checks come first, so "a/b", "." and ".." are refused without a look at the card.
// *folder is to be used only after a true result.
bool IsSaveFolderOnCard(const std::string& name, FileEntry* folder) {
  return !name.empty() && name.size() <= kCardNameChars && name.find('/') == std::string::npos && name != "." &&
         name != ".." && FindEntryOf(kCardRoot, name.c_str(), folder) && IsFolder(*folder);
}

// Only the text is lowered, so tail must be given in lower case: "GAME.MAX" ends with ".max".
bool EndsWith(const std::string& text, const char* tail) {
  const size_t length = std::strlen(tail);
  if (text.size() < length) return false;
  return std::equal(text.end() - static_cast<long>(length), text.end(), tail,
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// The archive's file name for a save: its folder name, or with long names the
// browser's name of folder and game title; then the format's extension.
std::string ArchiveName(const FileEntry& folder, bool longNames, const char* extension) {
  if (!longNames) return std::string(folder.name) + extension;
  // The long name depends on a setting the whole program shares, so it is switched on for this one
  // call and the old value is put back afterwards.
  Settings& settings = CurrentSettings();
  const int hugeNames = settings.PSU_HugeNames;
  settings.PSU_HugeNames = 1;
  PasteJob job;
  job.mode = kPasteExport;
  char path[kPathSize];
  PsuArchivePath(job, "host:", kCardRoot, folder, path);
  settings.PSU_HugeNames = hugeNames;
  std::string name = path + 5;  // after "host:"
  // Cut so that the caller's extension is the only one: "NAME.psu" becomes "NAME.max", not
  // "NAME.psu.max".
  if (EndsWith(name, ".psu")) name.resize(name.size() - 4);
  return name + extension;
}

// The save is read and encoded completely before the output is touched, so an unreadable folder
// leaves an existing archive as it was.
int ExportOne(const FileEntry& folder, const std::string& out, bool max) {
  SaveImage image;
  std::string why;
  if (!ReadSaveFolder(kCardRoot, folder, &image, &why)) return Fail("export: %s: %s", folder.name, why.c_str());
  const std::vector<uint8_t> bytes = max ? EncodeMaxSave(image, SaveImageTitle(image)) : EncodePsuSave(image);
  if (!WriteWholeFile(out, bytes, &why)) return Fail("export: %s: %s", folder.name, why.c_str());
  return 0;
}

// Returns 0 for an unknown flag, which works as a marker because no entry in the table has a zero
// bit.
uint16_t ModeBit(const std::string& flag) {
  static const struct {
    const char* name;
    uint16_t bit;
  } kFlags[] = {{"-r", 0x0001},          {"-w", 0x0002},  {"-x", 0x0004},   {"--protected", 0x0008},
                {"--pocketstation", 0x0800}, {"--psx", 0x1000}, {"--hidden", 0x2000}};
  for (const auto& known : kFlags)
    if (flag == known.name) return known.bit;
  return 0;
}

// Bits that say what an entry is; the driver keeps them, so they are not offered.
constexpr uint16_t kStructuralBits = 0x8000 | 0x0400 | 0x0200 | 0x0040 | 0x0020 | 0x0010;

std::string StampOrDash(const DateTime8& stamp) {
  if (IsUnknownStamp(stamp)) return "-";
  uint8_t bytes[8];
  PutDateTime8(bytes, stamp);
  return ConsoleStampText(bytes);
}

}  // namespace

int ImportSaveFiles(std::vector<std::string> args) {
  std::string asName;
  if (!TakeValue(&args, "--as", &asName)) return Usage("import takes FILE... [--as NAME]");
  if (args.empty() || HasOption(args)) return Usage("import takes FILE... [--as NAME]");
  // With several archives, one name would send them all to the same folder.
  if (!asName.empty() && args.size() > 1) return Usage("import: --as names the folder of one archive only");
  if (!asName.empty() && !CardNameProblem(asName).empty())
    return Fail("import: %s: %s", asName.c_str(), CardNameProblem(asName).c_str());
  int rc = 0;
  for (const std::string& file : args)
    if (ImportOne(file, asName) != 0) rc = 1;  // each archive whole or not at all; the others still go in
  return rc;
}

int ExportSaveFolders(std::vector<std::string> args) {
  const char* usage = "export takes SAVE... [--all] [--format psu|max] [--long-names] [-o OUT | -d FOLDER]";
  std::string format, out, folder;
  if (!TakeValue(&args, "--format", &format) || !TakeValue(&args, "-o", &out) || !TakeValue(&args, "-d", &folder))
    return Usage(usage);
  const bool all = TakeFlag(&args, "--all");
  const bool longNames = TakeFlag(&args, "--long-names");
  if (HasOption(args) || (!format.empty() && format != "psu" && format != "max") || (!out.empty() && !folder.empty()))
    return Usage(usage);
  // The older form: `export SAVE OUT`, where OUT is no save of this card.
  FileEntry entry{};
  // With `export A B`, B is an output file unless it names a save folder on the card, in which
  // case both are exported. A second argument containing a slash is no save name, so it is taken
  // as the output path.
  if (!all && out.empty() && folder.empty() && args.size() == 2 && !IsSaveFolderOnCard(args[1], &entry)) {
    out = args[1];
    args.pop_back();
  }
  if (all) {
    std::vector<FileEntry> entries;
    if (ListEntriesOf(kCardRoot, &entries) < 0) return Fail("export: cannot read the card");
    for (const FileEntry& e : entries)
      if (IsFolder(e)) args.push_back(e.name);
  }
  // An empty card with --all gets past this and ends in success with nothing written.
  if (args.empty() && !all) return Usage(usage);
  // By now args also holds the folders --all found, so -o with --all works only when they come to
  // exactly one.
  if (!out.empty() && args.size() != 1) return Usage("export: -o names the archive of one save; -d takes several");
  // An explicit --format wins over the file name: `--format psu -o x.max` writes the psu format.
  // Without either hint the result is psu.
  const bool max = format == "max" || (format.empty() && EndsWith(out, ".max"));
  if (!folder.empty() && folder.back() != '/') folder += "/";
  int rc = 0;
  for (const std::string& save : args) {
    // Fills entry, which the path and the export below use. A missing save is reported and the
    // remaining ones are still exported.
    if (!IsSaveFolderOnCard(BaseName(save), &entry)) {
      rc = Fail("export: %s: no such save folder", save.c_str());
      continue;
    }
    const std::string path = !out.empty() ? out : folder + ArchiveName(entry, longNames, max ? ".max" : ".psu");
    if (ExportOne(entry, path, max) != 0) rc = 1;
  }
  return rc;
}

int ChangeModeFlags(bool set, std::vector<std::string> args) {
  const char* usage = "set and clear take [--protected] [--hidden] [--psx] [--pocketstation] [-r] [-w] [-x] "
                      "[--mode 0xNNNN] PATH...";
  std::string modeText;
  if (!TakeValue(&args, "--mode", &modeText)) return Usage(usage);
  uint32_t bits = 0;
  if (!modeText.empty()) {
    char* end = nullptr;
    // Base 16 accepts the digits with or without "0x", so "0x0008" and "8" are both 8. The next
    // line refuses text without digits, trailing characters and values over 16 bits.
    const unsigned long value = std::strtoul(modeText.c_str(), &end, 16);
    if (end == modeText.c_str() || *end != '\0' || value > 0xFFFF) return Usage(usage);
    bits = static_cast<uint32_t>(value);
  }
  std::vector<std::string> paths;
  for (const std::string& arg : args) {
    if (arg.size() > 1 && arg[0] == '-') {
      const uint16_t bit = ModeBit(arg);
      if (bit == 0) return Usage(usage);
      // Flags and --mode add up, in any order and mixed with paths: `--hidden -w` gives 0x2000 |
      // 0x0002 = 0x2002.
      bits |= bit;
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.empty() || bits == 0) return Usage(usage);
  // Tested before the loop, so a refused bit changes no entry. `--mode 0x0021` is refused as a
  // whole because of its 0x0020.
  if ((bits & kStructuralBits) != 0)
    return Fail("%s: bits 0x%04X say what an entry is (file, folder, in use) and cannot be changed", set ? "set" : "clear",
                bits & kStructuralBits);
  // Stops at the first path that fails; the paths before it have already been changed.
  for (const std::string& path : paths) {
    size_t start = 0;
    while (start < path.size() && path[start] == '/') ++start;
    const std::string device = std::string(kCardRoot) + path.substr(start);
    iox_stat_t stat;
    // A path that is empty or only slashes means the root, which is refused here.
    if (start == path.size() || fileXioGetStat(device.c_str(), &stat) < 0)
      return Fail("%s: %s: no such entry", set ? "set" : "clear", path.c_str());
    // Other bits keep their value: setting 0x0008 on 0x8417 gives 0x841F, and clearing it gives
    // 0x8417 again.
    stat.mode = set ? (stat.mode | bits) : (stat.mode & ~bits);
    if (fileXioChStat(device.c_str(), &stat, FIO_CST_MODE) < 0)
      return Fail("%s: %s: the mode cannot be written", set ? "set" : "clear", path.c_str());
  }
  return 0;
}

int ShowSaveArchive(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kestrel save: %s: cannot open the file (%s)\n", file.c_str(), std::strerror(errno));
    return 1;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0);
  // Comes before the buffer is allocated, so a huge file costs no memory. A failed tellg gives -1
  // and is caught here too, ahead of the cast to an unsigned size.
  if (size < 0 || static_cast<unsigned long long>(size) > 2 * kLargestSaveBytes) {
    std::fprintf(stderr, "kestrel save: %s: refused: the file is larger than any save archive\n", file.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  SaveImage image;
  std::string why;
  // After a short read the decoder is not called, and why is still empty; the message then falls
  // back to its own text.
  if (!in || !DecodeSaveArchive(bytes.data(), bytes.size(), kLargestSaveBytes, &image, &why)) {
    std::fprintf(stderr, "kestrel save: %s: %s\n", file.c_str(), in ? why.c_str() : "cannot read the file");
    return 1;
  }
  const std::string title = SaveImageTitle(image);
  std::printf("format\t%s\n", SaveFormatName(image.format));
  std::printf("folder\t0x%04X\t%s\t%s\t%s\n", image.folderMode, StampOrDash(image.created).c_str(),
              StampOrDash(image.modified).c_str(), image.folderName.c_str());
  std::printf("title\t%s\n", title.empty() ? "-" : title.c_str());
  std::string archiveTitle = image.archiveTitle;
  // Control characters and bytes beyond ASCII become "?", so a tab or newline in the title cannot
  // split the tab-separated line.
  for (char& c : archiveTitle)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  if (!archiveTitle.empty()) std::printf("archive title\t%s\n", archiveTitle.c_str());
  for (const SaveMember& member : image.files)
    std::printf("f\t0x%04X\t%zu\t%s\t%s\t%s\n", member.mode, member.bytes.size(), StampOrDash(member.created).c_str(),
                StampOrDash(member.modified).c_str(), member.name.c_str());
  std::printf("%zu files, %zu bytes\n", image.files.size(), image.memberBytes);
  return 0;
}
