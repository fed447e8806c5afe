/*
 * Reads [MAIN] Idle= from the settings file. With no loadable file or no such key, the default
 * holds and nothing is said; a bad value keeps the default and sets a refusal naming it.
 */
#include "IdleSetting.h"

#include "IntegerText.h"
#include "ProfileFile.h"

#include <QDir>

IdleSetting::Value IdleSetting::from(const QString &settingsFile)
{
    Value value;
    ProfileFile ini(settingsFile);
    const QString main = QStringLiteral("MAIN"), key = QStringLiteral("Idle");
    if (!ini.load() || !ini.contains(main, key))
        return value;
    const QString text = ini.readString(main, key);
    // Refuses, for example, "0", "601", "030" or " 20".
    if (const auto seconds = IntegerText::count(text, 1, 600))
        value.seconds = *seconds;
    else // taken as it is or refused whole, and said
        value.refusal = QStringLiteral("Wartość Idle=%1 w pliku %2 jest nieprawidłowa (liczba sekund od 1 do 600); "
                                       "przyjęto %3 s.")
                            .arg(text, QDir::toNativeSeparators(settingsFile))
                            .arg(kDefaultSeconds);
    return value;
}
