// Entries of the stand-ins for the platform's IOP modules: each does what the program
// relies on (the devices it registers) and nothing more.
#pragma once

#include <string>
#include <vector>

int PoweroffHandlerStart(int argc, char** argv);
int IomanxStart(int argc, char** argv);
int FileioServerStart(int argc, char** argv);
int Dev9Start(int argc, char** argv);
int SmsUtilsStart(int argc, char** argv);
int TcpipStart(int argc, char** argv);
int NetworkAdapterStart(int argc, char** argv);
// The FTP server with the console's settings for it (console/net_adapter.cpp).
int HarborModuleStart(int argc, char** argv);
int NetworkFileServerStart(int argc, char** argv);
int HostDriverStart(int argc, char** argv);
int FakehostStart(int argc, char** argv);
// The path a host: path leads to while the host redirection runs ("host:dir\\X.ELF" ->
// "pfs0:/APPS/dir/X.ELF"); empty when none runs or the path would leave its folder.
std::string FakehostRedirectedPath(const std::string& path);
int UsbHostDriverStart(int argc, char** argv);
int UsbMassDriverStart(int argc, char** argv);
int PadmanStart(int argc, char** argv);
int RomLoaderStart(int argc, char** argv);

// Arguments the network adapter driver was last started with (address, netmask, gateway).
const std::vector<std::string>& NetworkAdapterArguments();
