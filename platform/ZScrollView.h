#pragma once

#include <QScrollArea>
#include <QSize>

// A scrolling area whose controls sit at content positions. Create each
// control as a child of viewport() and place it with addChild(). The content
// grows to hold every control added (and follows their size changes).
class ZScrollView : public QScrollArea
{
    Q_OBJECT
public:
    explicit ZScrollView(QWidget *parent, const char *name = nullptr, Qt::WindowFlags f = {});

    // The widget controls belong to (hides the scroll area's own viewport).
    QWidget *viewport() const { return m_contents; }

    void addChild(QWidget *child, int x = 0, int y = 0);
    void moveChild(QWidget *child, int x, int y) { addChild(child, x, y); }
    // The content is at least this big.
    void resizeContents(int w, int h);
    QSize contentsSize() const;
    int contentsX() const;
    int contentsY() const;
    void setContentsPos(int x, int y);

    // Controls are always clipped to the visible area; kept for callers.
    void enableClipper(bool on) { m_clipper = on; }
    bool clipperEnabled() const { return m_clipper; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateContentsSize();

    QWidget *m_contents;
    QSize m_minContents;
    bool m_clipper = false;
};
