#include "app/mainwindow.h"
#include "mpris/mpris.h"
#include "platform/ZApplication.h"

int main(int argc, char **argv)
{
    auto *app = new ZApplication(argc, argv, 1);
    auto *window = new MainWindow(nullptr);
    window->show();
    Mpris::offer(window);
    const int result = app->exec();
    // The window goes before the application object it was made with.
    delete window;
    delete app;
    return result;
}
