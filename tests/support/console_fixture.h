// A powered console on a fresh temporary console folder, with the program's own state
// back at its start values.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "console/console_model.h"
#include "console/ee/ee_memory.h"
#include "console/iop/iop_model.h"
#include "main/browser/device_io/device_io.h"
#include "main/config/ip_config.h"
#include "main/config/settings.h"
#include "main/platform/libmc.h"
#include "main/startup/modules.h"
#include "console/iop/iomanager.h"
#include "tests/support/temp_folder.h"

struct ConsoleFixture : ::testing::Test {
  TempFolder temp;
  ConsoleSettings settings;

  void SetUp() override {
    settings.folder = temp / "console";
    // Started from the card's root, so that the new cards hold nothing.
    settings.bootPath = "mc0:/KESTREL.ELF";
    ASSERT_GE(LoadConsoleSettings(settings), 0);
    PowerOn();
  }
  void TearDown() override { ConsolePowerOff(); }

  void PowerOn() {
    ConsolePowerOn(settings);
    moduleFlags = ModuleFlags{};
    usbMassUnits = 10;
    lastMassDriverStart = 0;
    std::snprintf(ipAddress, sizeof ipAddress, "192.168.0.10");
    std::snprintf(ipNetmask, sizeof ipNetmask, "255.255.255.0");
    std::snprintf(ipGateway, sizeof ipGateway, "192.168.0.1");
    // What the network settings built from them, so that no test sees another's.
    std::memset(ifConfigArgs, 0, sizeof ifConfigArgs);
    ifConfigArgsLength = 0;
    netConfigText[0] = '\0';
    ResetDevHandles();
    ResetPartitionSlots();
    ResetSettings();
    KestrelDir[0] = '\0';
    statusMessage[0] = '\0';
    cnfIndex = 0;
    cnfCount = 1;
    mcInit(MC_TYPE_MC);
    IopClearModuleStartLog();
    EeMemoryClear();
    ClearProgramStart();
  }

  // Writes a file into the console folder ("mass/APPS/X.ELF").
  void Write(const std::string& relative, const std::string& bytes) const {
    temp.Write("console/" + relative, bytes);
  }
  // Starts the USB drivers, so that mass: is there, without the driver's settling wait.
  static void StartUsbStorage() {
    for (const char* name : {"USB_driver", "usbhdfsd"}) {
      const std::vector<unsigned char> image = MakeIopModuleImage(name);
      int result = 0;
      IopStartModuleImage(image.data(), static_cast<unsigned>(image.size()), 0, nullptr, &result);
    }
    moduleFlags.usbHost = moduleFlags.usbMass = true;
  }

  // Runs fn, which must end the run; gives the reason and the report.
  template <typename Fn>
  static ProgramEnded::Reason RunToEnd(Fn fn, std::string* report = nullptr) {
    try {
      fn();
    } catch (const ProgramEnded& ended) {
      if (report != nullptr) *report = ended.what();
      return ended.reason;
    }
    ADD_FAILURE() << "the run did not end";
    return ProgramEnded::Reason::ScriptEnded;
  }

  // The folder behind a console device ("mass", "host").
  std::string Folder(const std::string& name) const { return settings.folder + "/" + name; }

  // Names of the modules started since the log was last cleared, in order.
  static std::vector<std::string> Started() {
    std::vector<std::string> names;
    for (const auto& start : IopModuleStartLog()) names.push_back(start.name);
    return names;
  }
};
