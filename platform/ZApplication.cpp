/*
 * Sets up the look shared by the program's widgets and rewrites one key on its way to them. The
 * constructor calls applyTheme(), which sets style, palette and style sheet in turn with colours
 * from the theme functions. From then on notify() swaps Return key events for Enter ones and hands
 * other events on unchanged.
 */
#include "platform/ZApplication.h"

#include "platform/theme.h"

#include <QKeyEvent>
#include <QPalette>
#include <QStyleFactory>

ZApplication::ZApplication(int &argc, char **argv, int type)
    : QApplication(argc, argv), m_type(type)
{
    applyTheme(this);
}

bool ZApplication::notify(QObject *receiver, QEvent *event)
{
    const QEvent::Type t = event->type();
    // Qt sends ShortcutOverride ahead of a key press to ask whether the widget wants the key.
    // Without it here, a widget would be asked about Return and then receive Enter.
    if (t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return) {
            // Delivered in place of the original, before any event filter.
            QKeyEvent centre(t, Qt::Key_Enter, key->modifiers(), key->nativeScanCode(),
                             key->nativeVirtualKey(), key->nativeModifiers(), key->text(),
                             key->isAutoRepeat(), ushort(key->count()));
            // The accepted flag is copied in and back out because the sender looks at its own
            // event after delivery. Without the copy back it would not learn whether the receiver
            // took or ignored the key.
            centre.setAccepted(key->isAccepted());
            const bool result = QApplication::notify(receiver, &centre);
            key->setAccepted(centre.isAccepted());
            return result;
        }
    }
    return QApplication::notify(receiver, event);
}

void ZApplication::applyTheme(QApplication *app)
{
    // create() returns null when the style is not available, and the style already in use then
    // stays. setStyle() takes ownership of the new one.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app->setStyle(fusion);
    QPalette p;
    p.setColor(QPalette::Window, theme::background());
    p.setColor(QPalette::WindowText, theme::text());
    p.setColor(QPalette::Base, theme::surface());
    p.setColor(QPalette::AlternateBase, theme::raised());
    p.setColor(QPalette::Text, theme::text());
    p.setColor(QPalette::PlaceholderText, theme::dimText());
    p.setColor(QPalette::Button, theme::raised());
    p.setColor(QPalette::ButtonText, theme::text());
    p.setColor(QPalette::BrightText, Qt::white);
    // A selected row reads as the pressed keys do: the deep accent, white text.
    p.setColor(QPalette::Highlight, theme::accentDark());
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, theme::accent());
    p.setColor(QPalette::ToolTipBase, theme::raised());
    p.setColor(QPalette::ToolTipText, theme::text());
    p.setColor(QPalette::Light, theme::line().lighter(130));
    p.setColor(QPalette::Midlight, theme::line());
    p.setColor(QPalette::Mid, theme::line());
    p.setColor(QPalette::Dark, theme::background().darker(130));
    p.setColor(QPalette::Shadow, Qt::black);
    // A colour set without a group goes to the active, inactive and disabled groups alike. The
    // disabled colours therefore have to come after the general ones, which would otherwise
    // overwrite them.
    p.setColor(QPalette::Disabled, QPalette::Text, theme::dimText());
    p.setColor(QPalette::Disabled, QPalette::ButtonText, theme::dimText());
    p.setColor(QPalette::Disabled, QPalette::WindowText, theme::dimText());
    app->setPalette(p);

    // Menus are tapped with a stylus: taller rows, the accent for the row
    // under it.
    app->setStyleSheet(QStringLiteral(
        "QMenu { background: %1; border: 1px solid %2; padding: 2px 0px; }"
        "QMenu::item { padding: 5px 16px 5px 22px; color: %3; }"
        "QMenu::item:selected { background: %4; color: white; }"
        "QMenu::item:disabled { color: %5; }"
        "QMenu::separator { height: 1px; background: %2; margin: 3px 6px; }"
        "QMenu::indicator { width: 12px; height: 12px; left: 5px; }")
        .arg(theme::raised().name(), theme::line().lighter(130).name(), theme::text().name(),
             theme::accentDark().name(), theme::dimText().name()));
}
