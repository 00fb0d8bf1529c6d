#pragma once
// The scrolling lyric display of the upper panel: the line of the current
// playing time in the middle in the highlight colour, the lines before and
// after it above and below in the second colour, the column gliding upwards
// from one line's start to the next.

#include "lyrics/lyricparser.h"

#include <QFrame>

class ezxLyricWidget : public QFrame
{
    Q_OBJECT

public:
    using lyric_t = LyricLine;

    explicit ezxLyricWidget(QWidget *parent = nullptr);

    // Reads an LRC file: 0 when it was read (whatever it holds), -1 when it
    // cannot be opened (also when it is no regular file or too large to be a
    // lyric file). Called once, right after construction.
    int load(const QString &path);
    // Lyrics kept in the song's own tags, in place of load. Text with timed
    // lines is read as an LRC file; other text is shown as static lines
    // from the top.
    void loadText(const QString &text);
    // Synchronised lyrics from the tags: each text from its time on.
    void loadTimed(const LyricList &lines);

    static QString getSection(QString &line);
    static QString getItem(const QString &text, char separator, int n);
    // Inserts one line after every line that is not later than it.
    void insertData(double time, const QString &text);

    const LyricList &lyrics() const { return m_lyrics; }
    const LyricTags &tags() const { return m_tags; }
    int currentIndex() const { return m_current; }
    double scrollOffset() const { return m_offset; }
    int lineHeight() const { return m_lineHeight; }
    // The lines stand still from the top (unsynchronised lyrics).
    bool isStatic() const { return m_static; }
    // The encoding the lyric file was read in (empty for lyrics from tags).
    QByteArray encoding() const { return m_encoding; }

    // What the view shows while it has no line of text (a lyric file with
    // no lines): the song's name, "Artist - Title" where its tags have one.
    void setCaption(const QString &caption);
    QString caption() const { return m_caption; }

    // Lines longer than this are drawn cut.
    static constexpr int ShownLength = 36;

public slots:
    // The lyric time in minutes and seconds (both negative before the start).
    void seekTo(int minutes, int seconds);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LyricList m_lyrics;
    LyricTags m_tags;
    QByteArray m_encoding;
    bool m_static = false;
    int m_lengthLimit = -1;
    int m_lineHeight = 0;
    int m_current = 0;
    double m_offset = 0.0;
    QString m_caption;
};
