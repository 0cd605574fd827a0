// A local file made reachable through the console's I/O manager: its folder becomes a
// host folder device of its own, so the browser's archive code reads and writes it like
// any device's file.
#pragma once

#include <string>

// The device path of local (a host path), or "" when its folder cannot be reached.
std::string LocalFileDevicePath(const std::string& local);
