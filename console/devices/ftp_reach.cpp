/*
 * Builds the one line that tells a PC user where the FTP server is, and keeps the latest one for
 * other readers. NoteFtpReach stores and prints what FtpReachText builds; the stored copy is
 * shared, so it is touched only under reachLock.
 */
#include "console/devices/ftp_reach.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

std::mutex reachLock;
std::string reach;

}  // namespace

std::string FtpReachText(const ConsoleSettings& settings, bool linked, const std::vector<int>& failedPorts) {
  const std::string control = "127.0.0.1:" + std::to_string(settings.ftpHostPort);
  if (!linked) return "the FTP server cannot be reached from this PC: the user-space network did not start";
  // The control port is tested before the passive ones because without it no client can connect at
  // all.
  if (std::find(failedPorts.begin(), failedPorts.end(), settings.ftpHostPort) != failedPorts.end())
    return "the FTP server cannot be reached from this PC: " + control +
           " is in use by another program (choose another ftp_port in console.ini)";
  std::string text = "FTP server for this PC: ftp://" + control;
  // The control port is not in the list here, so the size leaves it out: three failed ports read
  // "3 of them".
  if (!failedPorts.empty())
    text += " (passive ports " + std::to_string(settings.ftpPassiveFirst) + "-" +
            std::to_string(settings.ftpPassiveLast) + " partly in use: " + std::to_string(failedPorts.size()) +
            " of them cannot carry transfers; see ftp_passive_ports in console.ini)";
  return text;
}

void NoteFtpReach(const ConsoleSettings& settings, bool linked, const std::vector<int>& failedPorts) {
  const std::string text = FtpReachText(settings, linked, failedPorts);
  {
    std::lock_guard<std::mutex> guard(reachLock);
    reach = text;
  }
  std::printf("kestrel: %s\n", text.c_str());
  std::fflush(stdout);
}

std::string CurrentFtpReach() {
  std::lock_guard<std::mutex> guard(reachLock);
  return reach;
}

void ForgetFtpReach() {
  std::lock_guard<std::mutex> guard(reachLock);
  reach.clear();
}
