#pragma once

#include <QDialog>

// The framework's dialog base: a top-level dialog (modal when asked) in the
// player's look. A dialog given no geometry is centred on its screen.
class ZBaseDialog : public QDialog
{
    Q_OBJECT
public:
    ZBaseDialog(QWidget *parent, const char *name = nullptr, bool modal = true,
                Qt::WindowFlags f = {});

    // Hides QWidget's own: the whole phone screen, placed explicitly.
    void showFullScreen();

protected:
    void showEvent(QShowEvent *event) override;
};
