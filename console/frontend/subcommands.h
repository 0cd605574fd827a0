// The host tools that share kestrel's binary: `kestrel card ...`, `kestrel hdd ...`,
// `kestrel save FILE` and `kestrel mount ...`.
#pragma once

int CardToolMain(int argc, char** argv);   // argv[0] is "card"
int HddToolMain(int argc, char** argv);    // argv[0] is "hdd"
int SaveToolMain(int argc, char** argv);   // argv[0] is "save"
int MountToolMain(int argc, char** argv);  // argv[0] is "mount"
