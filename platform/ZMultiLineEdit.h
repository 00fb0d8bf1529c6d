#pragma once

#include <QTextEdit>

// A plain-text field of several lines.
//
// autoResize true: the field keeps its width and grows its height to hold
// the whole text (no scroll bars of its own), so a surrounding ZScrollView
// scrolls it. lines: the least number of text lines the field is tall when
// it resizes itself.
class ZMultiLineEdit : public QTextEdit
{
    Q_OBJECT
public:
    enum WordWrap { NoWrap, WidgetWidth, FixedPixelWidth, FixedColumnWidth };

    ZMultiLineEdit(QWidget *parent, bool autoResize = false, int lines = 1,
                   const char *name = nullptr);

    // Plain text in and out: markup characters are taken literally.
    void setText(const QString &text);
    QString text() const;

    void setWordWrap(WordWrap mode);
    WordWrap wordWrap() const;
    // Default wrap: FixedPixelWidth at this width (a column count with
    // FixedColumnWidth).
    void setWrapColumnOrWidth(int value);
    int wrapColumnOrWidth() const;

    bool autoResize() const { return m_autoResize; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();

    bool m_autoResize;
    int m_lines;
    bool m_fitting = false;
};
