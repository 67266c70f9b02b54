// A yardstick of the start-up benchmark between the bare windows and the program: the settings
// window as its form and its own class build it (menus, six tabs, every control), shown without
// anything of the program behind it: no preferences, controllers, document or game folder check.

#include <QApplication>

#include "ui/MainWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    MainWindow window;
    window.show();
    return app.exec();
}
