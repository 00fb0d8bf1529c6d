#include "app/mainwindow.h"
#include "mpris/mpris.h"
#include "platform/ZApplication.h"
#include "platform/quitsignals.h"

int main(int argc, char **argv)
{
    auto *app = new ZApplication(argc, argv, 1);
    // SIGTERM, SIGINT and SIGHUP take the ordinary way out (the players
    // ended, the back light given back), from the first moment on.
    auto *quitSignals = new QuitSignals(app);
    auto *window = new MainWindow(nullptr);
    QObject::connect(quitSignals, &QuitSignals::received, window, &MainWindow::sltQuit);
    window->show();
    // The bus is asked once the window is up.
    window->afterStart([window] { Mpris::offer(window); });
    const int result = app->exec();
    // The window goes before the application object it was made with.
    delete window;
    delete app;
    return result;
}
