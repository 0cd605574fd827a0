// The command table: what each command does before and after login, and its reply.
#include <cstdio>
#include <cstring>

#include "iop/harbor/ftp_command_parse.h"
#include "iop/harbor/ftp_login.h"
#include "iop/harbor/ftp_server.h"

namespace {

// The count is raised before it is compared, so the fourth refused password already closes the
// connection.
constexpr int kRefusedPasswordsAllowed = 4;

using Handler = void (*)(FtpClient* client, const char* argument);

// A row with needsArgument set lets its handler use the argument without a null check, though it
// may still be empty. The other handlers can get null and must cope with it. The code has to be
// lower case and at most four characters, as ParseFtpCommandLine delivers it.
struct Command {
  const char* code;
  bool needsArgument;  // a missing argument gets 501 "Requires parameters."
  Handler handle;
};

const char* WorkingDirectory(FtpClient* client) { return client->view.workingDirectory; }

// Reading the offset also clears it, so a REST counts for one command: after REST 100, a first
// RETR starts at 100 and a second one at 0.
long long TakeRestartOffset(FtpClient* client) {
  const long long offset = client->restartOffset;
  client->restartOffset = 0;
  return offset;
}

void SuccessOr550(FtpClient* client, int result, int successCode = 250) {
  if (result >= 0)
    ReplyText(client, successCode, kTextSuccess);
  else
    ReplyText(client, 550, kTextFailed);
}

// wanted must be a capital letter; its small form is accepted too. An empty argument has only its
// terminator to compare and does not match.
bool FirstCharIs(const char* argument, char wanted) {
  const char c = argument[0];
  return c == wanted || c == wanted - 'A' + 'a';
}

// Login.
void User(FtpClient* client, const char* name) {
  FtpServer* server = client->owner;
  if (client->loginState == kLoggedIn) {
    ReplyText(client, 503, kTextAlreadyAuthenticated);
  } else if (name == nullptr) {
    ReplyText(client, 500, kTextNeedsParameters);
  } else if (IsAnonymousLogin(*server, name)) {
    client->loginState = kLoggedIn;
    ReplyText(client, 230, kTextLoggedIn);
  } else {
    // The state remembers whether the name matched, but both cases get the same 331. A wrong name
    // shows only when PASS is refused.
    client->loginState = UserNameMatches(*server, name) ? kLoginUserMatched : kLoginUserUnknown;
    ReplyText(client, 331, kTextPasswordRequired);
  }
}

// Only a matched user name together with the right password logs in. PASS without a word, or
// before any USER, gets an error but neither counts as a refused password nor changes the login
// state.
void Pass(FtpClient* client, const char* word) {
  FtpServer* server = client->owner;
  if (client->loginState == kLoggedIn) {
    ReplyText(client, 503, kTextAlreadyAuthenticated);
  } else if (word == nullptr) {
    ReplyText(client, 530, kTextLoginIncorrect);
  } else if (client->loginState == kLoginUserMatched && PasswordMatches(*server, word)) {
    client->loginState = kLoggedIn;
    ReplyText(client, 230, kTextLoggedIn);
  } else if (client->loginState == kLoginNone) {
    ReplyText(client, 503, kTextLoginFirst);
  } else {
    ReplyText(client, 530, kTextLoginIncorrect);
    // The client has to send USER again before its next password is looked at.
    client->loginState = kLoginNone;
    if (++client->failedLogins >= kRefusedPasswordsAllowed) client->closing = true;
  }
}

void Quit(FtpClient* client, const char*) {
  ReplyText(client, 221, kTextGoodbye);
  // Only marks the client, after the goodbye has been handed to ReplyText; nothing is closed in
  // this handler.
  client->closing = true;
}

void Noop(FtpClient* client, const char*) { ReplyText(client, 200, kTextSuccess); }

// Directories and names.
void Syst(FtpClient* client, const char*) { Reply(client, 215, "UNIX Type: L8"); }

void Pwd(FtpClient* client, const char*) {
  // A working directory has at most 255 characters; two quotes and the terminator make 258, which
  // fits the 260 here.
  char text[kFsWorkingDirSize + 4];
  std::snprintf(text, sizeof text, "\"%s\"", WorkingDirectory(client));
  Reply(client, 257, text);
}

bool InPartitionSlot(const char* workingDirectory) {
  static const char kSlot[] = "/pfs/0/";
  // The terminator is left out of the comparison, so every folder below /pfs/0/ matches. The
  // closing slash of kSlot is part of it, so /pfs/01/ does not.
  return std::strncmp(workingDirectory, kSlot, sizeof kSlot - 1) == 0;
}

// True when another client works in the partition slot: its working directory is in
// /pfs/0/, or it has a file or folder of that unit open.
bool PartitionSlotUsedByOthers(const FtpClient* client) {
  for (const FtpClient& other : client->owner->slots) {
    // A slot without an owner is not in use, and what its view still holds must not block the
    // partition slot.
    if (&other == client || other.owner == nullptr) continue;
    const FsView& view = other.view;
    if (InPartitionSlot(view.workingDirectory)) return true;
    // A client can have a file of the partition open while its working directory is elsewhere. The
    // path kind is tested first because at the device level unit is a listing position.
    if (view.pathKind == kFsUnitPath && view.handle.descriptor >= 0 && view.handle.unit == 0 &&
        std::strcmp(view.handle.device, "pfs") == 0)
      return true;
  }
  return false;
}

// Reaches the path a command names: a file or folder inside a partition given as
// /hdd/0/NAME/... is reached through the partition slot as CWD reaches it, and the
// working directory stays where it is. The client's own working directory in /pfs/0/
// keeps the slot as well: switching it would move that folder into another partition.
enum Reach { kReached, kNotReached, kRefused };
// Fills target with the path to use from here on. After kNotReached no reply has been sent and the
// caller must send one; after kRefused the client has its 550 and the caller must only return, or
// the client would get two replies to one command.
Reach ReachPath(FtpClient* client, const char* path, char (&target)[kFsPathSize]) {
  const bool others = PartitionSlotUsedByOthers(client);
  const bool shared = others || InPartitionSlot(WorkingDirectory(client));
  const int result = FsReachPath(&client->view, path, shared, target, sizeof target);
  if (result == 0) return kReached;
  if (result != kFsPartitionSlotBusy) return kNotReached;
  // others decides the text: the slot is held either by another client or only by this client's
  // own working directory, which it can leave itself.
  ReplyText(client, 550, others ? kTextPartitionBusy : kTextOwnPartitionInSlot);
  return kRefused;
}

using PathOperation = int (*)(FsView* view, const char* path);

// MKD, RMD and DELE: the operation on the reached path; 250 or 550.
void OperateOnPath(FtpClient* client, const char* path, PathOperation operation) {
  char target[kFsPathSize];
  const Reach reach = ReachPath(client, path, target);
  if (reach != kRefused)
    SuccessOr550(client, reach == kReached ? operation(&client->view, target) : -1);
}

void Cwd(FtpClient* client, const char* path) {
  // The client's own folder in /pfs/0/ does not count as sharing here, unlike in ReachPath: the
  // change moves that folder along, so switching partitions strands nobody.
  const bool shared = PartitionSlotUsedByOthers(client);
  const int result = FsChangeDirectory(&client->view, path, shared);
  // Tested before SuccessOr550, which would turn this negative code into the general failure text.
  if (result == kFsPartitionSlotBusy)
    ReplyText(client, 550, kTextPartitionBusy);
  else
    SuccessOr550(client, result);
}

void Cdup(FtpClient* client, const char*) { Cwd(client, ".."); }

void Mkd(FtpClient* client, const char* path) { OperateOnPath(client, path, FsMakeDirectory); }
void Rmd(FtpClient* client, const char* path) { OperateOnPath(client, path, FsRemoveDirectory); }
void Dele(FtpClient* client, const char* path) { OperateOnPath(client, path, FsRemoveFile); }

void Rnfr(FtpClient* client, const char* path) {
  FsView* view = &client->view;
  // Cleared first, so an RNFR that fails does not leave the source of an earlier one for the next
  // RNTO.
  client->renameSource[0] = client->renamePartition[0] = '\0';
  const long long offset = TakeRestartOffset(client);
  char target[kFsPathSize];
  const Reach reach = ReachPath(client, path, target);
  if (reach == kRefused) return;
  // Existence is tested by opening the path, first as a file and then as a directory. The handle
  // is not needed afterwards; FsResolveDevicePath closes the view when it is done.
  const bool found = reach == kReached && (FsOpenFile(view, target, false, offset) == 0 ||
                                           FsOpenDirectory(view, target) == 0);
  if (!found ||
      !FsResolveDevicePath(view, target, client->renameSource, sizeof client->renameSource)) {
    // The resolution may have written to the buffer before failing, and RNTO takes any text there
    // as a valid source.
    client->renameSource[0] = '\0';
    ReplyText(client, 550, kTextFailed);
    return;
  }
  // Remembers which partition pfs0: stood for. A source on another device leaves renamePartition
  // empty, which RNTO reads as no restriction.
  if (std::strncmp(client->renameSource, "pfs0:", 5) == 0)
    std::snprintf(client->renamePartition, sizeof client->renamePartition, "%s", FsPartitionInSlot());
  ReplyText(client, 350, kTextSuccess);
}

void Rnto(FtpClient* client, const char* path) {
  char target[kFsPathSize];
  const Reach reach = ReachPath(client, path, target);
  if (reach == kRefused) return;
  // A source in a partition is renamed only while that partition is in the slot: the
  // same device path in another partition names another file.
  const bool samePartition = client->renamePartition[0] == '\0' ||
                             std::strcmp(client->renamePartition, FsPartitionInSlot()) == 0;
  const int result = client->renameSource[0] == '\0' || reach != kReached || !samePartition
                         ? -1
                         : FsRename(&client->view, client->renameSource, target);
  SuccessOr550(client, result);
}

void Size(FtpClient* client, const char* path) {
  char target[kFsPathSize];
  const Reach reach = ReachPath(client, path, target);
  if (reach == kRefused) return;
  const long long size = reach == kReached ? FsSize(&client->view, target) : -1;
  if (size < 0) {
    ReplyText(client, 550, kTextNoSize);
    return;
  }
  // The largest 64-bit size has 19 digits, so the text always fits.
  char text[24];
  std::snprintf(text, sizeof text, "%lld", size);
  Reply(client, 213, text);
}

// Transfer parameters: accepted, never stored (every transfer is byte-exact).
void Type(FtpClient* client, const char* argument) {
  if (FirstCharIs(argument, 'A') || FirstCharIs(argument, 'I'))
    ReplyText(client, 200, kTextSuccess);
  else
    ReplyText(client, 500, kTextIllegal);
}

// MODE accepts only S and STRU only F, in either case. Other values get 500, and nothing is stored
// either way.
void AcceptOnly(FtpClient* client, const char* argument, char wanted) {
  ReplyText(client, FirstCharIs(argument, wanted) ? 200 : 500,
            FirstCharIs(argument, wanted) ? kTextSuccess : kTextFailed);
}
void Mode(FtpClient* client, const char* argument) { AcceptOnly(client, argument, 'S'); }
void Stru(FtpClient* client, const char* argument) { AcceptOnly(client, argument, 'F'); }

// A missing argument becomes an empty text, so HandlePort is not handed a null pointer.
void Port(FtpClient* client, const char* argument) { HandlePort(client, argument ? argument : ""); }
void Pasv(FtpClient* client, const char*) { HandlePassive(client, false); }
void Epsv(FtpClient* client, const char*) { HandlePassive(client, true); }

// Data commands: prepare the file or directory, then the data connection.
void StartAction(FtpClient* client, int action) {
  client->action = action;
  SetUpDataConnection(client);
}

void ListAs(FtpClient* client, const char* path, int action) {
  char target[kFsPathSize];
  // Without an argument the working directory is listed. It goes through ReachPath like any other
  // path, so a refusal has been answered by then.
  const Reach reach = ReachPath(client, path == nullptr ? WorkingDirectory(client) : path, target);
  if (reach == kRefused) return;
  // The directory is opened before the data connection is set up, so a missing one is answered
  // with 500 and no connection is started. On success it stays open in the view.
  if (reach != kReached || FsOpenDirectory(&client->view, target) < 0) {
    ReplyText(client, 500, kTextNoDirectory);
    return;
  }
  StartAction(client, action);
}
void List(FtpClient* client, const char* path) { ListAs(client, path, kActionList); }
void Nlst(FtpClient* client, const char* path) { ListAs(client, path, kActionNlst); }

// RETR, STOR and APPE: opens the reached file at the offset, then the data connection.
void OpenAndTransfer(FtpClient* client, const char* path, bool forWriting, long long offset,
                     int failText, int action) {
  char target[kFsPathSize];
  const Reach reach = ReachPath(client, path, target);
  if (reach == kRefused) return;
  // As in ListAs, the open comes first: a file that cannot be opened gets failText and no data
  // connection.
  if (reach != kReached || FsOpenFile(&client->view, target, forWriting, offset) < 0) {
    ReplyText(client, 500, failText);
    return;
  }
  StartAction(client, action);
}

void Retr(FtpClient* client, const char* path) {
  // The offset is taken while the arguments are evaluated, so it is used up even when the path is
  // refused or the file does not open.
  OpenAndTransfer(client, path, false, TakeRestartOffset(client), kTextNotFound, kActionRetr);
}

void Stor(FtpClient* client, const char* path) {
  OpenAndTransfer(client, path, true, TakeRestartOffset(client), kTextNoCreate, kActionStor);
}

void Appe(FtpClient* client, const char* path) {
  // The offset -1 makes FsOpenFile seek to the end; a file that does not exist is created.
  OpenAndTransfer(client, path, true, -1, kTextNoCreate, kActionAppe);
}

void Rest(FtpClient* client, const char* argument) {
  if (argument == nullptr) {
    ReplyText(client, 500, kTextNeedsParameters);
    return;
  }
  long long value = 0;
  // The limit is tested before multiplying, so the value cannot overflow. 9223372036854775807 is
  // accepted: its last digit 7 allows a prefix up to 922337203685477580. With a last digit of 8
  // the limit drops to 922337203685477579 and the value becomes -1. An empty argument runs no step
  // and sets the marker to 0.
  for (const char* c = argument; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return;  // not a number: no reply at all
    // A marker past what a signed 64-bit offset holds counts as negative.
    value = value > (0x7FFFFFFFFFFFFFFFLL - (*c - '0')) / 10 ? -1 : value * 10 + (*c - '0');
    // Stops at once, since further digits would be calculated on top of the -1.
    if (value < 0) break;
  }
  if (value < 0) {
    ReplyText(client, 501, kTextBadRestart);
    return;
  }
  // Kept until TakeRestartOffset fetches it; a later valid REST replaces it.
  client->restartOffset = value;
  ReplyText(client, 350, kTextRestartSet);
}

void Site(FtpClient* client, const char* argument);

const Command kBeforeLogin[] = {
    {"user", false, User}, {"pass", false, Pass}, {"quit", false, Quit}, {"noop", false, Noop},
};

// Codes are compared with the four characters the parser keeps, so a longer code in a row would
// never match. The x forms share the handlers of the plain commands.
const Command kAfterLogin[] = {
    {"user", false, User}, {"pass", false, Pass}, {"quit", false, Quit}, {"noop", false, Noop},
    {"syst", false, Syst}, {"pwd", false, Pwd},   {"xpwd", false, Pwd},  {"cwd", true, Cwd},
    {"xcwd", true, Cwd},   {"cdup", false, Cdup}, {"mkd", true, Mkd},    {"xmkd", true, Mkd},
    {"rmd", true, Rmd},    {"xrmd", true, Rmd},   {"dele", true, Dele},  {"rnfr", true, Rnfr},
    {"rnto", true, Rnto},  {"size", true, Size},  {"type", true, Type},  {"mode", true, Mode},
    {"stru", true, Stru},  {"port", false, Port}, {"pasv", false, Pasv}, {"epsv", false, Epsv},
    {"list", false, List}, {"nlst", false, Nlst}, {"retr", true, Retr},  {"stor", true, Stor},
    {"appe", true, Appe},  {"rest", false, Rest}, {"site", false, Site},
};

template <size_t N>
const Command* Find(const Command (&table)[N], const char* code) {
  for (const Command& command : table)
    if (std::strcmp(command.code, code) == 0) return &command;
  // Null tells HandleCommand that the command is unknown in the current login state.
  return nullptr;
}

// SITE MNT mount-point source / UMNT mount-point / SYNC path.
void Site(FtpClient* client, const char* argument) {
  if (argument == nullptr) {
    ReplyText(client, 500, kTextNeedsParameters);
    return;
  }
  FtpCommandLine sub;
  // The argument is split like a command line of its own, so the SITE word is also lower-cased and
  // cut to four characters.
  if (!ParseFtpCommandLine(argument, &sub)) {
    ReplyText(client, 500, kTextNotUnderstood);
    return;
  }
  const char* rest = sub.argument;
  // The word is checked before its argument, so an unknown one is reported as not supported even
  // when nothing follows it.
  if (std::strcmp(sub.code, "mnt") != 0 && std::strcmp(sub.code, "umnt") != 0 &&
      std::strcmp(sub.code, "sync") != 0) {
    ReplyText(client, 500, kTextNotSupported);
    return;
  }
  if (rest == nullptr || rest[0] == '\0') {
    ReplyText(client, 500, kTextNeedsParameters);
    return;
  }
  FsView* view = &client->view;
  int result = -1;
  if (std::strcmp(sub.code, "mnt") == 0) {
    // The first space divides the two, so the source may contain spaces but the mount point may
    // not: in "/pfs/0/ hdd:My Part" the mount point is /pfs/0/ and the source is hdd:My Part.
    const char* space = std::strchr(rest, ' ');
    if (space == nullptr || space[1] == '\0') {
      ReplyText(client, 500, kTextNeedsParameters);
      return;
    }
    char mountPoint[kFsPathSize];
    std::snprintf(mountPoint, sizeof mountPoint, "%.*s", static_cast<int>(space - rest), rest);
    result = FsMount(view, mountPoint, space + 1);
  } else if (std::strcmp(sub.code, "umnt") == 0) {
    result = FsUnmount(view, rest);
  } else {
    result = FsSync(view, rest);
  }
  SuccessOr550(client, result, 214);
}

}  // namespace

const ReplyTexts kReplyTexts = {{
    "harbor ready.", "Goodbye.", "User logged in.", "Password required for user.",
    "Login incorrect.", "Login with USER first.", "Already authenticated.",
    "Entering passive mode", "Could not enter passive mode.", "Command successful.",
    "Command failed.", "Illegal command.", "Unable to open directory.", "File not found.",
    "Could not create file.", "Could not get filesize.", "Requires parameters.", "Not supported.",
    "Not understood.", "Opening ASCII connection.", "Opening BINARY connection.",
    "Unable to build data connection", "Transfer failed.", "Local write failed.",
    "Failed reading data.", "Premature client disconnect.", "Invalid restart marker.",
    "Restart marker set.", "Another client works in a partition: try again when it leaves /pfs/0/.",
    "Your working folder is in another partition: leave /pfs/0/ first.",
}};

// Parses the line, picks the table by login state and looks up the code, then checks for a
// required argument and calls the handler. Errors found on the way are answered here; from the
// call on, replying is up to the handler.
void HandleCommand(FtpClient* client, const char* line) {
  FtpCommandLine parsed;
  if (!ParseFtpCommandLine(line, &parsed)) {
    ReplyText(client, 500, kTextNotUnderstood);
    return;
  }
  // Read before the handler runs, so a successful USER or PASS opens the larger table from the
  // next command on.
  const bool loggedIn = client->loginState == kLoggedIn;
  const Command* command = loggedIn ? Find(kAfterLogin, parsed.code) : Find(kBeforeLogin, parsed.code);
  if (command == nullptr) {
    // Before login every other command is refused; it is answered all the same, since a
    // client waits for the reply to each command it sends (a FEAT before USER, say).
    if (loggedIn)
      ReplyText(client, 500, kTextNotUnderstood);
    else
      ReplyText(client, 530, kTextLoginFirst);
    return;
  }
  // Comes after the lookup, so an unknown command without an argument is answered as unknown and
  // not with 501.
  if (command->needsArgument && parsed.argument == nullptr) {
    ReplyText(client, 501, kTextNeedsParameters);
    return;
  }
  command->handle(client, parsed.argument);
}
