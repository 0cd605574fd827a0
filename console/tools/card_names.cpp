/*
 * Explains in words why a card name is refused, running its tests in a fixed order and returning
 * the first reason that applies, so a name both too long and unshowable is refused for its length.
 */
#include "console/tools/card_names.h"

namespace {

// The characters of a UTF-8 text: every byte but continuation bytes starts one.
int CharacterCount(const std::string& text) {
  int count = 0;
  // Continuation bytes have the top bits 10: "é" is C3 A9, of which only C3 counts, giving one
  // character.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

// The first character outside printable ASCII, whole (all its UTF-8 bytes), or "".
std::string FirstUnshowable(const std::string& name) {
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 0x20 && c < 0x7F) continue;
    size_t end = i + 1;
    while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
    return name.substr(i, end - i);
  }
  return "";
}

}  // namespace

std::string CardNameProblem(const std::string& name) {
  if (name.empty()) return "a name cannot be empty";
  if (name == "." || name == "..") return "\".\" and \"..\" name folders themselves, not an entry";
  if (name.find('/') != std::string::npos) return "a name cannot hold \"/\"";
  const int characters = CharacterCount(name);
  if (characters > kCardNameChars)
    return "the name has " + std::to_string(characters) + " characters; a card name holds at most " +
           std::to_string(kCardNameChars);
  const std::string odd = FirstUnshowable(name);
  // A lone byte of 0x80 or above also has size 1 but is no control character, so it falls through
  // to the general message.
  if (odd.size() == 1 && (static_cast<unsigned char>(odd[0]) < 0x20 || odd[0] == 0x7F))
    return "the name holds a control character, which the console's browser cannot show";
  if (!odd.empty())
    return "the name holds \"" + odd + "\", which the console's browser cannot show (it shows ASCII "
           "letters, digits and signs only)";
  return "";
}
