/*
 * Passes one run state to both windows, the main window first.
 */
#include "ui/RunState.h"

#include "ui/MainWindow.h"
#include "ui/ManagementWindow.h"

void applyRunState(MainWindow& main, ManagementWindow& management, RunState state) {
    main.showRunState(state);
    management.showRunState(state);
}
