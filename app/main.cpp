#include <QApplication>
#include <QWidget>

// Replaced by the real start-up once the main window exists.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.setGeometry(0, 0, 240, 320);
    w.show();
    return app.exec();
}
