// The IOP's console: what modules print ("cardimgfs: Version 1.2\n" and the like).
#pragma once

int iop_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
