// Stand-in for the platform's host redirection module "fakehost": started with a folder
// ("pfs0:/APPS/"), it serves "host:" so that host:NAME leads to that folder's NAME. A
// program started from a hard-disk partition thereby finds its own files under "host:".
#pragma once

#include <string>

int FakehostEntry(int argc, char** argv);

// The path a host: path is redirected to while the module runs ("host:dir\X.ELF" ->
// "pfs0:/APPS/dir/X.ELF"); empty when no redirection is active, the path is not a host:
// path, or it would leave the folder.
std::string FakehostRedirectedPath(const std::string& path);
