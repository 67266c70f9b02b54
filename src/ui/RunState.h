#pragma once

class MainWindow;
class ManagementWindow;

// Where the program stands with its one server run; the run-dependent commands follow it.
enum class RunState {
    Idle,     // no run: the settings can be edited and a server launched
    Running,  // from the launch until the end of supervision
    Stopping, // the stop was asked; the server is going down
};

// Enables and disables every command that depends on the run, in both windows, from the one state.
// A failed game folder check disables the launch commands again afterwards.
void applyRunState(MainWindow& main, ManagementWindow& management, RunState state);
