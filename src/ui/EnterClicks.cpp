/*
 * Return or Enter, alone or from the keypad, gives the enabled push button with the focus an
 * animated click; install puts one filter, owned by the form, on each push button the form holds
 * at that moment.
 */
#include "EnterClicks.h"

#include <QKeyEvent>
#include <QPushButton>

void EnterClicks::install(QWidget *form)
{
    auto *filter = new EnterClicks(form);
    for (QPushButton *button : form->findChildren<QPushButton *>())
        button->installEventFilter(filter);
}

bool EnterClicks::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Keypad Enter carries KeypadModifier, so only that bit is masked out; Shift or Ctrl with
    // Return passes on.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() & ~Qt::KeypadModifier)
        return false;
    auto *button = qobject_cast<QPushButton *>(watched);
    if (!button || !button->isEnabled())
        return false;
    if (!key->isAutoRepeat()) // a held key presses once, not once a repeat
        button->animateClick();
    // Taken even on a repeat, so a held key never reaches the button.
    return true;
}
