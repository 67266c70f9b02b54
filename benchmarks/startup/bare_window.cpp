// The yardsticks of the start-up benchmark: the least a Qt Widgets program does to show a window,
// and, with --label, the same window showing one line of text, which also sets up the fonts.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    if (argc > 1 && std::strcmp(argv[1], "--label") == 0)
        window.setCentralWidget(new QLabel(QStringLiteral("Medal of Honor game folder:")));
    window.show();
    return app.exec();
}
