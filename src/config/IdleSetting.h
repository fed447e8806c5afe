#pragma once

#include <QString>

// [MAIN] Idle= of the settings file: the seconds without progress after which a
// silent module is told, the same for the window and veskor-cli (whose --idle goes first).
namespace IdleSetting {

constexpr int kDefaultSeconds = 15;

struct Value {
    int seconds = kDefaultSeconds;
    QString refusal; // why the file's value was refused (the default then applies); empty when it was not
};

Value from(const QString &settingsFile);

} // namespace IdleSetting
