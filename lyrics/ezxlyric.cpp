#include "lyrics/ezxlyric.h"

#include "lyrics/textfile.h"
#include "settings/keys.h"
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// A pen colour from three settings; values outside 0..255 are held at the
// nearest end rather than giving an invalid colour.
QColor settingsColour(const OptionConfig &options, Keys::Int red, Keys::Int green,
                      Keys::Int blue)
{
    const auto channel = [&options](Keys::Int key) {
        return qBound(0, readKey(options, key), 255);
    };
    return QColor(channel(red), channel(green), channel(blue));
}

QString shown(const LyricLine &line)
{
    return line.text.left(ezxLyricWidget::ShownLength);
}

} // namespace

ezxLyricWidget::ezxLyricWidget(QWidget *parent)
    : QFrame(parent)
{
    // The column is drawn over the panel's background colour, not over
    // whatever the main window painted there before.
    setAutoFillBackground(true);

    const OptionConfig options;
    m_lengthLimit = readKey(options, Keys::Clength);
    QFont lyricFont = font();
    const int size = readKey(options, Keys::Fontsize);
    if (size > 0)
        lyricFont.setPointSize(size);
    setFont(lyricFont);
    m_lineHeight = QFontMetrics(lyricFont).height();
}

int ezxLyricWidget::load(const QString &path)
{
    // A FIFO or a device named like a lyric file must not block the window
    // or fill the memory: only a regular file of a sane size is read.
    QByteArray bytes;
    if (!textfile::read(path, &bytes)) {
        qWarning("Can't open %s\n", path.toLatin1().constData());
        return -1;
    }
    lyric::readFile(bytes, textfile::userFallback(), m_lengthLimit, m_tags, m_lyrics,
                    &m_encoding);
    return 0;
}

void ezxLyricWidget::loadText(const QString &text)
{
    m_static = !lyric::hasTimedLine(text);
    if (m_static)
        lyric::readStatic(text, m_lengthLimit, m_lyrics);
    else
        lyric::readText(text, m_lengthLimit, m_tags, m_lyrics);
}

void ezxLyricWidget::loadTimed(const LyricList &lines)
{
    lyric::readTimed(lines, m_lengthLimit, m_lyrics);
}

QString ezxLyricWidget::getSection(QString &line)
{
    return lyric::takeSection(line);
}

QString ezxLyricWidget::getItem(const QString &text, char separator, int n)
{
    return lyric::field(text, separator, n);
}

void ezxLyricWidget::insertData(double time, const QString &text)
{
    m_lyrics.insert(lyric::insertionPoint(m_lyrics, time), {time, text});
}

void ezxLyricWidget::seekTo(int minutes, int seconds)
{
    // Nothing was loaded, or the lines stand still: the time moves nothing.
    if (m_lyrics.isEmpty() || m_static)
        return;
    const double now = minutes * 60.0 + seconds;
    m_current = lyric::currentIndex(m_lyrics, now);
    m_offset = lyric::scrollOffset(m_lyrics, m_current, now, m_lineHeight);
    update();
}

void ezxLyricWidget::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void ezxLyricWidget::paintEvent(QPaintEvent *)
{
    const bool anyText = std::any_of(m_lyrics.cbegin(), m_lyrics.cend(),
                                     [](const LyricLine &l) { return !l.text.isEmpty(); });
    if (!anyText) {
        if (m_caption.isEmpty())
            return;
        const OptionConfig options;
        QPainter painter(this);
        painter.setPen(settingsColour(options, Keys::TColorR, Keys::TColorG, Keys::TColorB));
        painter.drawText(rect(), Qt::AlignCenter,
                         fontMetrics().elidedText(m_caption, Qt::ElideRight, width()));
        return;
    }
    // Colours are read at every paint, so a change in the settings page shows
    // at once.
    const OptionConfig options;
    const QColor currentColour =
        settingsColour(options, Keys::TColorR, Keys::TColorG, Keys::TColorB);
    const QColor otherColour =
        settingsColour(options, Keys::BColorR, Keys::BColorG, Keys::BColorB);
    const int h = frameGeometry().height();
    const int half = h / 2;

    QPainter painter(this);
    if (m_static) {
        // No line is being sung: all in the second colour, from the top.
        painter.setPen(otherColour);
        const int ascent = QFontMetrics(font()).ascent();
        for (int i = 0, top = 0; i < m_lyrics.size() && top < h; ++i, top += m_lineHeight)
            painter.drawText(0, top + ascent, shown(m_lyrics.at(i)));
        return;
    }
    painter.setPen(currentColour);
    painter.drawText(0, int(m_offset) + half, shown(m_lyrics.at(m_current)));

    // The entry at index 0 (the blank start, or a line before it) is never
    // drawn above the current line.
    painter.setPen(otherColour);
    double y = m_offset + half - m_lineHeight;
    for (int i = m_current - 1; i >= 1 && y > 0; --i, y -= m_lineHeight)
        painter.drawText(0, int(y), shown(m_lyrics.at(i)));

    y = m_offset + half + m_lineHeight;
    for (int i = m_current + 1; y < h && i < m_lyrics.size(); ++i, y += m_lineHeight)
        painter.drawText(0, int(y), shown(m_lyrics.at(i)));
}
