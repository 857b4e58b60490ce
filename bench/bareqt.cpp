// The floor for a Qt window: a QApplication with one empty QWidget of the
// main window's size.
// Build: g++ -O2 -fPIC bareqt.cpp -o bareqt $(pkg-config --cflags --libs Qt6Widgets)
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(707, 121);
    window.show();
    return QApplication::exec();
}
