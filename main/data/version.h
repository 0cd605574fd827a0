// The program's version, shown on the title bar, the About screen and `kestrel --version`.
#pragma once

#define KESTREL_VERSION "4.40h"
#define KESTREL_VERSION_DATE "2026-12-20"
