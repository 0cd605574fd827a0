// The host tools that share kestrel's binary: `kestrel card ...` and `kestrel hdd ...`.
#pragma once

int CardToolMain(int argc, char** argv);  // argv[0] is "card"
int HddToolMain(int argc, char** argv);   // argv[0] is "hdd"
