#pragma once
// Framing and recognition of the player's console output.

#include <QString>
#include <QStringList>

// Joins the output chunks into lines: a line ends at a line feed only (a
// carriage return stays part of the line). The unfinished last line is kept
// for the next chunk, bounded so that output without line feeds cannot grow
// memory without end.
class LineFramer
{
public:
    static constexpr int MaxPending = 4096;

    // Appends the chunk and returns the complete lines in order.
    QStringList feed(const QString &chunk);
    const QString &pending() const { return m_buffer; }

private:
    // What the unfinished line may still take (QString::left() takes a
    // negative count as "everything").
    int room() const { return qMax(0, MaxPending - int(m_buffer.size())); }

    QString m_buffer;
};

// What the engine does for one output line.
enum class LineKind { Other, StartingPlayback, Ok, Length, Position };

struct LineInfo {
    LineKind kind = LineKind::Other;
    int length = 0;   // for LineKind::Length
    int position = 0; // for LineKind::Position, whole seconds
};

LineInfo classifyLine(const QString &line);

// "ANS_LENGTH=215.35" -> 215: the player prints two decimals, the last three
// characters are dropped; anything else gives 0.
int lengthFromAnswer(const QString &line);

// Holds the framer and the last reported length.
class EngineParser
{
public:
    QStringList feed(const QString &chunk) { return m_framer.feed(chunk); }
    const QString &pending() const { return m_framer.pending(); }
    int length() const { return m_length; }
    void setLength(int seconds) { m_length = seconds; }
    // The position the player last answered, -1 before its first answer.
    int position() const { return m_position; }
    void setPosition(int seconds) { m_position = seconds; }

private:
    LineFramer m_framer;
    int m_length = 0;
    int m_position = -1;
};
