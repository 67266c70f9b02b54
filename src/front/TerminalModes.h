#pragma once

class CommandLine;

// What both programs do without a display, from the same code: the help, the version, a bad
// command line, the player history's query and the run of one server.

// Names the program (its preferences' folder, its version) once its application object exists.
void nameProgram();

// Runs any mode of the command line but the windows; a QCoreApplication exists and is named.
// Returns the exit status.
int runTerminalMode(const CommandLine& commandLine);
