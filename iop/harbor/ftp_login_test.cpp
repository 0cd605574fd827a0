/*
 * Checks the login rules against servers that have nothing but their login settings filled in,
 * covering the anonymous switch, exact and case-sensitive matching, and empty or null input.
 */
#include "iop/harbor/ftp_login.h"

#include <gtest/gtest.h>

#include <cstring>

#include "iop/harbor/ftp_server.h"

namespace {

// All other settings stay zero. The words are copied without a length check, so they must fit the
// 32-byte fields with their NUL.
FtpServer Server(bool anonymous, const char* user, const char* password) {
  FtpServer server{};
  server.anonymousAllowed = anonymous ? 1 : 0;
  std::strcpy(server.userName, user);
  std::strcpy(server.password, password);
  return server;
}

TEST(FtpLoginTest, AnonymousOnlyWhenAllowed) {
  EXPECT_TRUE(IsAnonymousLogin(Server(true, "", ""), "anonymous"));
  EXPECT_FALSE(IsAnonymousLogin(Server(false, "", ""), "anonymous"));
  // A configured user who happens to be called "anonymous" does not switch passwordless login on.
  EXPECT_FALSE(IsAnonymousLogin(Server(false, "anonymous", "x"), "anonymous"));
  EXPECT_FALSE(IsAnonymousLogin(Server(true, "", ""), "Anonymous"));
  EXPECT_FALSE(IsAnonymousLogin(Server(true, "", ""), nullptr));
}

TEST(FtpLoginTest, ConfiguredLoginMatchesExactlyAndAnEmptyOneNever) {
  const struct {
    const char* configured;
    const char* given;
    bool matches;
  } cases[] = {
      {"alice", "alice", true}, {"alice", "Alice", false}, {"alice", "alic", false},
      {"alice", "alice ", false}, {"alice", "", false},   {"alice", nullptr, false},
      {"", "", false},          {"", nullptr, false},     {"", "x", false},
  };
  for (const auto& c : cases) {
    // A std::string cannot be built from a null pointer, so a null word is shown as "(none)".
    SCOPED_TRACE(std::string(c.configured) + " / " + (c.given ? c.given : "(none)"));
    EXPECT_EQ(UserNameMatches(Server(false, c.configured, "pw"), c.given), c.matches);
    EXPECT_EQ(PasswordMatches(Server(false, "user", c.configured), c.given), c.matches);
  }
}

}  // namespace
