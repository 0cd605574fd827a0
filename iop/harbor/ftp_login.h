// The login rules: which names log in at once, and which user name and password match
// the configured login. A login the console settings left empty never matches.
#pragma once

struct FtpServer;

// True when USER with this name logs in without a password: the server allows
// anonymous login and the name is "anonymous".
bool IsAnonymousLogin(const FtpServer& server, const char* name);
// True when the name is the configured user name.
bool UserNameMatches(const FtpServer& server, const char* name);
// True when the word is the configured password.
bool PasswordMatches(const FtpServer& server, const char* word);
