#include "iop/harbor/ftp_login.h"

#include <cstring>

#include "iop/harbor/ftp_server.h"

namespace {

// An empty configured value is no login at all, not one that an empty word matches.
bool MatchesSetting(const char* setting, const char* given) {
  return setting[0] != '\0' && given != nullptr && std::strcmp(given, setting) == 0;
}

}  // namespace

bool IsAnonymousLogin(const FtpServer& server, const char* name) {
  return server.anonymousAllowed != 0 && name != nullptr && std::strcmp(name, "anonymous") == 0;
}

bool UserNameMatches(const FtpServer& server, const char* name) {
  return MatchesSetting(server.userName, name);
}

bool PasswordMatches(const FtpServer& server, const char* word) {
  return MatchesSetting(server.password, word);
}
