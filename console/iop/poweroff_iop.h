// The model's side of the IOP power-off callbacks: the console calls them when it is
// switched off, and an IOP reset forgets them with the modules that registered them.
#pragma once

void IopRunPowerOffHandlers();
void IopClearPowerOffHandlers();
