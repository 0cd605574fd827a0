/*
 * Packs the arguments into one block, builds the module's image from its name and starts it,
 * folding every failure into -1.
 */
#include "console/tools/iop_module_start.h"

#include "console/iop/iop_model.h"

int StartIopModule(const char* name, const std::vector<std::string>& args) {
  std::string block;
  // Each text keeps its own terminator: "a" and "bc" make 5 bytes.
  for (const std::string& arg : args) block += arg + '\0';
  const std::vector<unsigned char> image = MakeIopModuleImage(name);
  int result = -1;
  const int id = IopStartModuleImage(image.data(), static_cast<unsigned>(image.size()),
                                     static_cast<unsigned>(block.size()), block.data(), &result);
  return id > 0 && result == 0 ? 0 : -1;
}
