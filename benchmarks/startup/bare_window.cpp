// The yardsticks of the start-up benchmark: the least a Qt Widgets program does to show a window,
// and, with --label, the same window showing one line of text, which also sets up the fonts.
// With --size=WIDTHxHEIGHT the window has that size instead of the few points its contents ask
// for, so that the pixels it paints and keeps are as many as those of the window compared.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    for (int i = 1; i < argc; ++i) {
        int width = 0;
        int height = 0;
        if (std::strcmp(argv[i], "--label") == 0)
            window.setCentralWidget(new QLabel(QStringLiteral("Medal of Honor game folder:")));
        else if (std::sscanf(argv[i], "--size=%dx%d", &width, &height) == 2)
            window.resize(width, height);
    }
    window.show();
    return app.exec();
}
