// What both front ends do once their input and output hooks are in place: give the
// console folder what it lacks, power the console on with the model's stand-ins fresh, run the program's entry with the boot
// path and arguments, and turn the end of the run into an exit code.
#pragma once

#include <string>

#include "console/console_model.h"

int RunKestrelProgram(ConsoleSettings& settings);
// How the last run ended ("" when the program returned).
const std::string& LastRunReport();
