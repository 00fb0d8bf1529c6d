// The equalizer panel's two costs: a drag step (find the column, rewrite
// ".xmms/config", redraw the column) and a full paint (read the file, draw
// eleven knobs), with the default skin's image sizes.

#include "bench/common/verdict.h"
#include "panels/picview.h"
#include "settings/keys.h"

#include "common/testutil.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testutil::TempAppDir appDir;
    QDir().mkpath("skins/default");
    const struct { const char *name; QSize size; } images[] = {
        {"EQ.png", {234, 120}}, {"EQpos.png", {11, 7}}, {"eqcontr.png", {13, 65}}};
    for (const auto &im : images) {
        QImage img(im.size, QImage::Format_ARGB32);
        img.fill(Qt::darkGray);
        img.save(QString("skins/default/") + im.name);
    }
    {
        OptionConfig options;
        writeKey(options, Keys::Bshowfull, true);
    }

    picWidget panel;
    panel.setGeometry(3, 22, 234, 120);
    panel.show();
    QApplication::processEvents();

    const int steps = 2000;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < steps; ++i) {
        const int x = 60 + (i % 172);
        const int screenY = 22 + 43 + (i % 40);
        QMouseEvent e(QEvent::MouseMove, QPointF(x, screenY - 22), QPointF(x + 3, screenY),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&panel, &e);
    }
    const double stepUs = t.nsecsElapsed() / 1e3 / steps;

    const int paints = 2000;
    QImage target(234, 120, QImage::Format_ARGB32_Premultiplied);
    t.restart();
    for (int i = 0; i < paints; ++i)
        panel.render(&target);
    const double paintUs = t.nsecsElapsed() / 1e3 / paints;

    std::printf("drag step (file rewritten, column redrawn): %.1f us\n", stepUs);
    std::printf("full paint (file read, 11 knobs): %.1f us\n", paintUs);
    // A drag step must keep up with the stylus (a move event every frame or
    // so); a paint is far cheaper, as it only reads.
    bench::Verdict verdict;
    verdict.atMost("equalizer drag step", stepUs / 1000, 5, "ms");
    verdict.atMost("equalizer full paint", paintUs / 1000, 0.5, "ms");
    return verdict.exitCode();
}
