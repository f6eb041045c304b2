#include <QApplication>
#include <QScreen>
#include <QWidget>

// A bare Qt window covering the screen and nothing else: the yardstick for the clock's
// memory and CPU. It runs until it is killed.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    // Without a window manager a full-screen window keeps its old size, so it is given the
    // screen's geometry first, as the clock's window is.
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setGeometry(QGuiApplication::primaryScreen()->geometry());
    window.showFullScreen();
    return application.exec();
}
