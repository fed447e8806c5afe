#pragma once

#include <QObject>

class QWidget;

// Enter and Return press the focused push button, as on a Windows form: Qt's
// buttons outside a dialog take only Space. Installed on every push button of form.
class EnterClicks : public QObject {
    Q_OBJECT
public:
    static void install(QWidget *form);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
