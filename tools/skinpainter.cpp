// Paints every image of the default skin and the platform icons into the
// folder given as the only argument (icons go to its "icons" sub-folder, the
// program's own icon for desktop menus to "desktop/tunedeck.png").
// The positions come from the hand-written skins.conf, so moving a button
// there moves its painted background with it. Same input, same pixels.

#include "platform/glyphs.h"
#include "platform/theme.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QSettings>

#include <cstdio>
#include <functional>

#ifndef TUNEDECK_SKIN_CONF
#define TUNEDECK_SKIN_CONF "skins/default/skins.conf"
#endif

using glyphs::Glyph;

namespace {

const int ScreenW = 240;
const int ScreenH = 320;
const int TopBarH = 22;
const int MiniH = 20;

const QColor barColour(0x1b, 0x1f, 0x26);
const QColor barLine(0x2c, 0x32, 0x3d);
const QColor pillColour(0x0b, 0x0d, 0x10);

// The skin coordinates, from skins.conf.
class Layout
{
public:
    explicit Layout(const QString &file) : m_ini(file, QSettings::IniFormat)
    {
        m_ini.beginGroup(QStringLiteral("SKINS"));
    }
    int operator()(const char *key) const { return m_ini.value(QLatin1String(key), 0).toInt(); }
    // The image rectangle of a button: left/top from K_upX/K_upY, right and
    // bottom edges from K_upX1/K_upY1.
    QRect button(const char *k) const
    {
        const QByteArray b(k);
        return QRect(QPoint((*this)(b + "_upX"), (*this)(b + "_upY")),
                     QPoint((*this)(b + "_upX1") - 1, (*this)(b + "_upY1") - 1));
    }
    bool complete() const { return m_ini.childKeys().size() >= 45; }

private:
    QSettings m_ini;
};

QImage blank(int w, int h, const QColor &fill = Qt::transparent)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(fill);
    return img;
}

QFont uiFont(int pixels, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

void glyph(QPainter &p, Glyph g, QPointF centre, qreal size, const QColor &c)
{
    glyphs::draw(p, g, QRectF(centre.x() - size / 2, centre.y() - size / 2, size, size), c);
}

// A pressed key: a rounded accent pad under the glyph.
void pressedPad(QPainter &p, const QRectF &r)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::accentDark());
    p.drawRoundedRect(r, 5, 5);
    p.restore();
}

// The round accent key of play and pause.
void roundKey(QPainter &p, QPointF centre, qreal radius, Glyph g)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::accent());
    p.drawEllipse(centre, radius, radius);
    p.restore();
    glyph(p, g, centre + QPointF(g == Glyph::Play ? 1 : 0, 0), radius * 1.05, theme::background());
}

class SkinPainter
{
public:
    SkinPainter(const QString &out, const Layout &layout) : m_out(out), L(layout)
    {
        paintScreen();
        paintMiniStrip();
    }

    bool run();

private:
    void save(const QImage &img, const QString &name)
    {
        if (!img.save(m_out + "/" + name, "PNG")) {
            std::fprintf(stderr, "skinpainter: cannot write %s\n", qPrintable(name));
            m_ok = false;
        }
    }
    QImage fromScreen(const QRect &r) const { return m_screen.copy(r); }
    QImage fromMini(const QRect &r) const { return m_mini.copy(r); }

    void paintScreen();
    void paintMiniStrip();
    void topBar();
    void panels();
    void bottomBar();
    void bars();
    void transport();
    void mini();
    void equalizer();
    void pictures();
    void icons();
    void appIcon();

    QString m_out;
    const Layout &L;
    QImage m_screen; // the bare full-screen skin, without keys
    QImage m_mini;   // the bare mini strip, without keys
    bool m_ok = true;
};

void SkinPainter::paintScreen()
{
    m_screen = blank(ScreenW, ScreenH, theme::background());
    QPainter p(&m_screen);
    p.fillRect(0, 0, ScreenW, TopBarH, barColour);
    p.fillRect(0, TopBarH - 1, ScreenW, 1, barLine);
    const int bottom = L("bottombarY");
    p.fillRect(0, bottom, ScreenW, ScreenH - bottom, barColour);
    p.fillRect(0, bottom, ScreenW, 1, barLine);
}

void SkinPainter::paintMiniStrip()
{
    m_mini = blank(ScreenW, 44, theme::background());
    QPainter p(&m_mini);
    p.fillRect(0, 0, ScreenW, MiniH, barColour);
}

void SkinPainter::topBar()
{
    QImage bar = fromScreen(QRect(0, 0, ScreenW, TopBarH));
    {
        QPainter p(&bar);
        // The fixed areas of the top bar: mini switch 147..173, quit 202..238.
        glyph(p, Glyph::Mini, QPointF(160.5, 11), 16, theme::text());
        glyph(p, Glyph::Quit, QPointF(220.5, 11), 15, theme::text());
        p.fillRect(201, 5, 1, 12, barLine);
        p.fillRect(145, 5, 1, 12, barLine);
    }
    save(bar, "top_bar_with_button.png");

    // Menu button at (4, 0), its touch area 5..40.
    const QRect menu(4, 0, 37, TopBarH);
    for (bool down : {false, true}) {
        QImage img = fromScreen(menu);
        QPainter p(&img);
        if (down)
            pressedPad(p, QRectF(1, 2, menu.width() - 2, TopBarH - 5));
        glyph(p, Glyph::Menu, QPointF(menu.width() / 2.0, 10.5), 16, down ? Qt::white : theme::text());
        save(img, down ? "menu_button_dn.png" : "menu_button_up.png");
    }

    QImage zoom = fromScreen(QRect(178, 0, 22, TopBarH));
    {
        QPainter p(&zoom);
        glyph(p, Glyph::Zoom, QPointF(11, 11), 14, theme::text());
    }
    save(zoom, "zoom_button_dn.png");

    // Under the green time text; also drawn at (120, 0) on the mini strip.
    QImage time = fromScreen(QRect(L("timeX"), L("timeY"), 54, TopBarH));
    {
        QPainter p(&time);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(barLine, 1));
        p.setBrush(pillColour);
        p.drawRoundedRect(QRectF(1.5, 3.5, 51, 15), 7.5, 7.5);
    }
    save(time, "time.png");
}

void SkinPainter::panels()
{
    const int splitY = L("splitY");
    const int bottom = L("bottombarY");
    save(fromScreen(QRect(0, TopBarH, 2, bottom - TopBarH)), "leftedge.png");

    QImage split = fromScreen(QRect(2, splitY, 237, 6));
    {
        QPainter p(&split);
        p.fillRect(4, 2, split.width() - 8, 1, barLine);
        p.fillRect(split.width() / 2 - 12, 2, 24, 2, theme::line().lighter(140));
    }
    save(split, "split.png");

    // Row icons of the play list: an idle row, the playing row.
    QImage idle = blank(14, 14);
    {
        QPainter p(&idle);
        glyph(p, Glyph::Dot, QPointF(7, 7), 10, theme::dimText());
    }
    save(idle, "select_no.png");
    QImage playing = blank(14, 14);
    {
        QPainter p(&playing);
        glyph(p, Glyph::Play, QPointF(7, 7), 13, theme::accent());
    }
    save(playing, "select_ok.png");
}

void SkinPainter::bottomBar()
{
    const int bottom = L("bottombarY");
    save(fromScreen(QRect(0, bottom, ScreenW, ScreenH - bottom)), "bottombar.png");
}

void SkinPainter::bars()
{
    // Both bars share one knob, drawn at its left edge: the progress drag
    // puts that edge 15 pixels left of the stylus, the volume drag 12, so
    // the visible dot sits 13 pixels in.
    const int barH = L("play_position_barY1") - L("play_position_barY");
    const int knobW = 26;
    const qreal dot = 13;
    const qreal mid = barH / 2.0;
    auto track = [&](QImage &img, qreal from, qreal to) {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme::line().lighter(125), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(from, mid), QPointF(to, mid));
    };

    // Position bar: the knob's left edge runs from 0 to (X1 - X) - 15.
    const int posX = L("play_position_barX");
    const int posTravel = L("play_position_barX1") - posX - 15;
    QImage pos = fromScreen(QRect(posX, L("play_position_barY"), L("sound_position_barX") - posX, barH));
    track(pos, dot, posTravel + dot);
    save(pos, "play_position_bar.png");

    // Volume bar from x = 158: the knob's left edge is V / 2 + 156 for V in 0..80.
    const int volX = L("sound_position_barX");
    QImage vol = fromScreen(QRect(volX, L("sound_position_barY"), L("sound_noX") - volX, barH));
    track(vol, 156 + dot - volX, 196 + dot - volX);
    save(vol, "sound_position_bar.png");

    QImage knob = blank(knobW, barH);
    {
        QPainter p(&knob);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor glow = theme::accent();
        glow.setAlpha(60);
        p.setBrush(glow);
        p.drawEllipse(QPointF(dot, mid), 7.5, 7.5);
        p.setBrush(theme::accent());
        p.drawEllipse(QPointF(dot, mid), 5, 5);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(dot, mid), 2, 2);
    }
    save(knob, "play_position_0.png");

    // Mute button: sound on and muted.
    const QRect mute(L("sound_noX"), L("sound_noY"), L("sound_noX1") - L("sound_noX"),
                     L("sound_noY1") - L("sound_noY"));
    for (bool on : {true, false}) {
        QImage img = fromScreen(mute);
        QPainter p(&img);
        glyph(p, on ? Glyph::Sound : Glyph::Mute, QPointF(mute.width() / 2.0 - 1, mute.height() / 2.0), 16,
              on ? theme::text() : theme::dimText());
        save(img, on ? "sound_ok.png" : "sound_no.png");
    }
}

void SkinPainter::transport()
{
    struct Key
    {
        const char *skinKey;
        Glyph glyph;
    };
    const Key keys[] = {{"prev", Glyph::Previous}, {"stop", Glyph::Stop}, {"next", Glyph::Next},
                        {"open", Glyph::Open},     {"pl", Glyph::Playlist}};
    for (const Key &k : keys) {
        const QRect r = L.button(k.skinKey);
        const QPointF centre(r.width() / 2.0, r.height() / 2.0);
        for (bool down : {false, true}) {
            QImage img = fromScreen(r);
            QPainter p(&img);
            if (down)
                pressedPad(p, QRectF(centre.x() - 16, centre.y() - 16, 32, 32));
            glyph(p, k.glyph, centre, 20, down ? Qt::white : theme::text());
            save(img, QString::fromLatin1(k.skinKey) + (down ? "_dn.png" : "_up.png"));
        }
    }
    const QRect play = L.button("play");
    const QPointF centre(play.width() / 2.0, play.height() / 2.0);
    for (Glyph g : {Glyph::Play, Glyph::Pause}) {
        QImage img = fromScreen(play);
        QPainter p(&img);
        roundKey(p, centre, 16, g);
        save(img, g == Glyph::Play ? "play_up.png" : "pause_up.png");
    }
}

void SkinPainter::mini()
{
    // The fixed mini strip: menu 1..25, previous 27..49, play 51..73,
    // stop 76..97, next 99..111, time 120..173, zoom 176..199, quit 202..238.
    struct Area
    {
        const char *pressed; // image of the pressed area, or null
        int x, w;            // where that image is drawn, its width
        Glyph glyph;
        qreal centre, size;
    };
    const Area areas[] = {
        {"m_menu_dn.png", 0, 26, Glyph::Menu, 13, 14},
        {"m_prev_dn.png", 26, 24, Glyph::Previous, 38, 13},
        {nullptr, 50, 24, Glyph::Play, 62, 13},
        {"m_stop_dn.png", 73, 25, Glyph::Stop, 86.5, 13},
        {"m_next_dn.png", 98, 15, Glyph::Next, 105.5, 12},
        {nullptr, 176, 24, Glyph::Zoom, 187.5, 12},
        {nullptr, 202, 37, Glyph::Quit, 220, 13},
    };
    QImage strip = fromMini(QRect(0, 0, ScreenW, MiniH));
    {
        QPainter p(&strip);
        for (const Area &a : areas)
            glyph(p, a.glyph, QPointF(a.centre, MiniH / 2.0), a.size, theme::text());
        p.fillRect(115, 5, 1, 10, barLine);
        p.fillRect(174, 5, 1, 10, barLine);
    }
    save(strip, "m_background.png");
    for (const Area &a : areas) {
        if (!a.pressed)
            continue;
        QImage img = fromMini(QRect(a.x, 0, a.w, MiniH));
        QPainter p(&img);
        pressedPad(p, QRectF(1, 1, a.w - 2, MiniH - 2));
        glyph(p, a.glyph, QPointF(a.centre - a.x, MiniH / 2.0), a.size, Qt::white);
        save(img, QString::fromLatin1(a.pressed));
    }
    // The play area at (50, 0): stopped, stopped after the stop key, playing.
    const struct {
        const char *name;
        Glyph glyph;
        QColor colour;
    } play[] = {{"m_play_up.png", Glyph::Play, theme::text()},
                {"m_play_dn.png", Glyph::Play, theme::accent()},
                {"m_pause_dn.png", Glyph::Pause, theme::accent()}};
    for (const auto &state : play) {
        QImage img = fromMini(QRect(50, 0, 24, MiniH));
        QPainter p(&img);
        glyph(p, state.glyph, QPointF(12, MiniH / 2.0), 13, state.colour);
        save(img, QString::fromLatin1(state.name));
    }

    // Window masks: black marks the visible part. The strip alone, or the
    // strip with the 24 pixel lyric line below it.
    for (int visible : {MiniH, 44}) {
        QImage mask(ScreenW, ScreenH, QImage::Format_RGB32);
        mask.fill(Qt::white);
        QPainter p(&mask);
        p.fillRect(0, 0, ScreenW, visible, Qt::black);
        // Rounded corners without antialiasing: a mask has no half pixels.
        const int cut[] = {3, 1, 1};
        for (int row = 0; row < 3; ++row) {
            for (int y : {row, visible - 1 - row}) {
                p.fillRect(0, y, cut[row], 1, Qt::white);
                p.fillRect(ScreenW - cut[row], y, cut[row], 1, Qt::white);
            }
        }
        p.end();
        save(mask.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither),
             visible == MiniH ? "mask.png" : "mask_d.png");
    }
}

void SkinPainter::equalizer()
{
    // Panel coordinates: column strips at y 27, pointer range y 43..82
    // (value 19..-20), knob drawn at 52 - value, so its middle (10 down) is
    // the pointer. Bands at x 61 + 18 n, the preamp at 4.
    const int W = 234, H = 120, stripY = 27, stripW = 13, stripH = 70;
    QImage base = blank(W, H, theme::background());
    {
        QPainter p(&base);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::surface());
        p.drawRoundedRect(QRectF(0, 0, W, H), 6, 6);
        p.setFont(uiFont(8));
        p.setPen(theme::dimText());
        // The sliders' ends are the player's equalizer ends, in dB.
        const char *scale[] = {"+12", "0", "-12"};
        const int scaleY[] = {43, 62, 82};
        for (int i = 0; i < 3; ++i)
            p.drawText(QRect(18, scaleY[i] - 6, 36, 12), Qt::AlignRight | Qt::AlignVCenter, scale[i]);
        p.setFont(uiFont(9, true));
        p.setPen(theme::text());
        p.drawText(QRect(22, 2, 120, 12), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("EQUALIZER"));
        p.setFont(uiFont(7));
        p.setPen(theme::dimText());
        p.drawText(QRect(0, 14, 20, 11), Qt::AlignCenter, QStringLiteral("PRE"));
        // The centres of the player's ten bands, 31.25 Hz doubled each band.
        const char *bands[] = {"31", "62", "125", "250", "500", "1K", "2K", "4K", "8K", "16K"};
        for (int b = 0; b < 10; ++b)
            p.drawText(QRect(qMin(61 + 18 * b - 4, W - 19), 14, 18, 11), Qt::AlignCenter, bands[b]);
    }
    // The strip of one column. The panel behind the columns is plain, so
    // one strip erases a knob in any column and leaves the panel as it was.
    auto strip = [&](int x) {
        QImage s = base.copy(x, stripY, stripW, stripH);
        QPainter p(&s);
        for (int y : {43, 62, 82})
            p.fillRect(1, y - stripY, stripW - 2, 1, y == 62 ? theme::line().lighter(130) : theme::line());
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme::line().lighter(125), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(7, 43 - stripY), QPointF(7, 82 - stripY));
        return s;
    };
    QImage eq = base;
    {
        QPainter p(&eq);
        p.drawImage(2, stripY, strip(2));
        for (int band = 0; band < 10; ++band)
            p.drawImage(59 + 18 * band, stripY, strip(59 + 18 * band));
    }
    save(eq, "EQ.png");
    save(strip(59), "eqcontr.png");

    QImage knob = blank(10, 20);
    {
        QPainter p(&knob);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::accent());
        p.drawRoundedRect(QRectF(0.5, 4.5, 9, 11), 3, 3);
        p.setBrush(theme::background());
        p.drawRect(QRectF(2, 9.5, 6, 1));
    }
    save(knob, "EQpos.png");
}

void SkinPainter::pictures()
{
    // Wallpaper: a dark field with a faint glow of the accent.
    QImage wall = blank(ScreenW, ScreenH, theme::background());
    {
        QPainter p(&wall);
        QRadialGradient glow(QPointF(ScreenW * 0.7, ScreenH * 0.25), ScreenW * 0.9);
        QColor a = theme::accent();
        a.setAlpha(38);
        glow.setColorAt(0, a);
        glow.setColorAt(1, Qt::transparent);
        p.fillRect(wall.rect(), glow);
    }
    save(wall, "background.png");

    // The lock picture, centred on the lock panel's blue cover.
    const int W = 168, H = 200;
    QImage lock = blank(W, H);
    {
        QPainter p(&lock);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme::line(), 1));
        p.setBrush(theme::surface());
        p.drawRoundedRect(QRectF(0.5, 0.5, W - 1, H - 1), 14, 14);
        const QPointF c(W / 2.0, 78);
        p.setPen(Qt::NoPen);
        QColor ring = theme::accent();
        ring.setAlpha(40);
        p.setBrush(ring);
        p.drawEllipse(c, 48, 48);
        // Padlock: shackle and body.
        p.setPen(QPen(theme::accent(), 7, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(c.x() - 16, c.y() - 34, 32, 36), 0, 180 * 16);
        p.drawLine(QPointF(c.x() - 16, c.y() - 16), QPointF(c.x() - 16, c.y() - 4));
        p.drawLine(QPointF(c.x() + 16, c.y() - 16), QPointF(c.x() + 16, c.y() - 4));
        p.setPen(Qt::NoPen);
        p.setBrush(theme::accent());
        p.drawRoundedRect(QRectF(c.x() - 26, c.y() - 6, 52, 40), 7, 7);
        p.setBrush(theme::surface());
        p.drawEllipse(QPointF(c.x(), c.y() + 10), 5, 5);
        p.drawRect(QRectF(c.x() - 2, c.y() + 12, 4, 11));
        p.setPen(theme::text());
        p.setFont(uiFont(15, true));
        p.drawText(QRect(0, 140, W, 22), Qt::AlignCenter, QStringLiteral("Locked"));
        p.setPen(theme::dimText());
        p.setFont(uiFont(10));
        p.drawText(QRect(0, 164, W, 16), Qt::AlignCenter, QStringLiteral("Press Unlock, then Back"));
    }
    save(lock, "iphone.png");
}

void SkinPainter::icons()
{
    // The platform's icons, read by content whatever their ending.
    const struct {
        const char *name;
        Glyph glyph;
        int size;
        QColor colour;
    } list[] = {
        {"FMMS_Personal_Folder_S.gif", Glyph::Folder, 16, theme::accent()},
        {"FMMS_Personal_File_S.gif", Glyph::File, 16, theme::text()},
        {"Dialog_Complete.gif", Glyph::Check, 28, theme::accent()},
        {"CST_Menu.png", Glyph::Menu, 20, theme::text()},
        {"CST_Back.png", Glyph::Back, 20, theme::text()},
        {"CST_Exit.png", Glyph::Exit, 20, theme::text()},
    };
    QDir(m_out).mkpath(QStringLiteral("icons"));
    for (const auto &icon : list) {
        QImage img = blank(icon.size, icon.size);
        QPainter p(&img);
        glyphs::draw(p, icon.glyph, QRectF(0, 0, icon.size, icon.size), icon.colour);
        p.end();
        save(img, QStringLiteral("icons/") + QLatin1String(icon.name));
    }
}

void SkinPainter::appIcon()
{
    // The launcher's icon: the play key of the skin on its dark tile, with
    // the equalizer's columns below it.
    const int S = 128;
    QImage img = blank(S, S);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(barLine, 3));
    p.setBrush(theme::background());
    p.drawRoundedRect(QRectF(6, 6, S - 12, S - 12), 24, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::accent());
    const QPointF centre(S / 2.0, 54);
    p.drawEllipse(centre, 32, 32);
    glyph(p, Glyph::Play, centre + QPointF(3, 0), 34, theme::background());
    const int heights[] = {10, 18, 13, 22, 8};
    for (int i = 0; i < 5; ++i) {
        const qreal x = 30 + i * 15;
        p.setBrush(i % 2 ? theme::accentDark() : theme::dimText());
        p.drawRoundedRect(QRectF(x, 108 - heights[i], 9, heights[i]), 2, 2);
    }
    p.end();
    QDir(m_out).mkpath(QStringLiteral("desktop"));
    save(img, QStringLiteral("desktop/tunedeck.png"));
}

bool SkinPainter::run()
{
    const std::function<void()> steps[] = {
        [this] { topBar(); },    [this] { panels(); }, [this] { bottomBar(); },
        [this] { bars(); },      [this] { transport(); }, [this] { mini(); },
        [this] { equalizer(); }, [this] { pictures(); }, [this] { icons(); },
        [this] { appIcon(); },
    };
    for (const auto &step : steps)
        step();
    return m_ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: skinpainter OUTPUT-FOLDER [SKINS.CONF]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString conf = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(TUNEDECK_SKIN_CONF);
    Layout layout(conf);
    if (!layout.complete()) {
        std::fprintf(stderr, "skinpainter: %s lacks skin keys\n", qPrintable(conf));
        return 1;
    }
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "skinpainter: cannot create %s\n", qPrintable(out));
        return 1;
    }
    SkinPainter painter(out, layout);
    return painter.run() ? 0 : 1;
}
