// Path texts of the FTP view: joining an argument to the working directory, applying a
// change of directory, and splitting an FTP path into device, unit and device path.
// Every result is checked against its buffer: a text that would not fit is refused.
#include <cstring>

#include "iop/harbor/fs_view.h"

namespace {

bool EndsWith(const char* text, char c) {
  const size_t length = std::strlen(text);
  return length > 0 && text[length - 1] == c;
}

// Appends text[0..length) to out (holding outLength characters); false when it would
// not fit with its NUL.
bool Append(char* out, size_t* outLength, size_t outSize, const char* text, size_t length) {
  if (*outLength + length + 1 > outSize) return false;
  std::memcpy(out + *outLength, text, length);
  *outLength += length;
  out[*outLength] = '\0';
  return true;
}

// Value of the unit digits as the console's number reader takes them: a leading 0 makes
// them octal, and reading stops at the first digit that is not valid in that base.
bool UnitValue(const char* digits, size_t length, int* unit) {
  if (length == 0) return false;
  for (size_t i = 0; i < length; ++i)
    if (digits[i] < '0' || digits[i] > '9') return false;
  const int base = digits[0] == '0' ? 8 : 10;
  long long value = 0;
  for (size_t i = 0; i < length; ++i) {
    const int digit = digits[i] - '0';
    if (digit >= base) break;
    value = value * base + digit;
    if (value > 0xFFFF) return false;  // no device has that many units
  }
  *unit = static_cast<int>(value);
  return true;
}

}  // namespace

bool FsJoinPath(const char* workingDirectory, const char* argument, char* out, int outSize) {
  size_t length = 0;
  out[0] = '\0';
  if (argument[0] == '/') return Append(out, &length, outSize, argument, std::strlen(argument));
  if (!Append(out, &length, outSize, workingDirectory, std::strlen(workingDirectory))) return false;
  if (!EndsWith(workingDirectory, '/') && !EndsWith(workingDirectory, ':') &&
      !Append(out, &length, outSize, "/", 1))
    return false;
  return Append(out, &length, outSize, argument, std::strlen(argument));
}

bool FsApplyChangeDirectory(char* workingDirectory, const char* argument) {
  char result[kFsWorkingDirSize];
  size_t length = 0;
  result[0] = '\0';
  if (argument[0] == '/') {
    if (!Append(result, &length, sizeof result, argument, std::strlen(argument))) return false;
    if (!EndsWith(result, '/') && !Append(result, &length, sizeof result, "/", 1)) return false;
  } else {
    if (!Append(result, &length, sizeof result, workingDirectory, std::strlen(workingDirectory)))
      return false;
    const char* component = argument;
    while (*component != '\0') {
      const char* end = std::strchr(component, '/');
      const size_t size = end == nullptr ? std::strlen(component) : end - component;
      if (size == 2 && component[0] == '.' && component[1] == '.') {
        // Cut after the next-to-last "/": "/mc/0/" becomes "/mc/"; "/" stays.
        if (length > 1) {
          size_t cut = length - 1;
          while (cut > 0 && result[cut - 1] != '/') --cut;
          length = cut;
          result[length] = '\0';
        }
      } else if (size > 0) {
        if (!Append(result, &length, sizeof result, component, size) ||
            !Append(result, &length, sizeof result, "/", 1))
          return false;
      }
      component += size;
      if (*component == '/') ++component;
    }
  }
  std::memcpy(workingDirectory, result, length + 1);
  return true;
}

int FsSplitFtpPath(const char* path, FsSplitPath* out) {
  *out = FsSplitPath{};
  if (path[0] != '/') return kFsNone;
  const char* first = path + 1;
  const char* firstEnd = std::strchr(first, '/');
  const size_t firstLength = firstEnd == nullptr ? std::strlen(first) : firstEnd - first;
  if (firstLength == 0) return kFsDeviceLevel;  // the root
  if (firstLength >= sizeof out->device) return kFsNone;
  std::memcpy(out->device, first, firstLength);
  out->device[firstLength] = '\0';
  if (firstEnd == nullptr || firstEnd[1] == '\0') return kFsDeviceLevel;
  const char* second = firstEnd + 1;
  const char* secondEnd = std::strchr(second, '/');
  const size_t secondLength = secondEnd == nullptr ? std::strlen(second) : secondEnd - second;
  if (!UnitValue(second, secondLength, &out->unit)) return kFsNone;
  out->hasUnit = true;
  const char* rest = secondEnd == nullptr ? "" : secondEnd + 1;
  size_t length = 0;
  if (!Append(out->devicePath, &length, sizeof out->devicePath, "/", 1) ||
      !Append(out->devicePath, &length, sizeof out->devicePath, rest, std::strlen(rest)))
    return kFsNone;
  return kFsUnitPath;
}

bool FsSplitPartitionPath(const char* path, FsPartitionPath* out) {
  static const char kPartitions[] = "/hdd/0/";
  constexpr size_t kPrefix = sizeof kPartitions - 1;
  if (std::strncmp(path, kPartitions, kPrefix) != 0) return false;
  const char* name = path + kPrefix;
  const char* slash = std::strchr(name, '/');
  const size_t length = slash == nullptr ? std::strlen(name) : slash - name;
  if (length == 0) return false;
  *out = FsPartitionPath{name, length, slash == nullptr ? name + length : slash + 1};
  return true;
}
