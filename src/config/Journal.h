#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// What went into which module, when, by whom, and whether it verified: one row
// a session in a CSV file a Polish spreadsheet opens by double-click (UTF-8 with
// a byte-order mark, ";" between fields, CRLF, quotes as RFC 4180 has them).
// Rows are appended whole under a lock on the journal itself, so the window and
// several veskor-cli runs, on one computer or several sharing the file, may
// write at once. A row that cannot be appended waits on disk beside the user's
// data and goes, in order, with the next append of either program that works.
class Journal {
public:
    // The result column takes one of these words only, so a supervisor can filter
    // on it; what happened in detail goes into the detail column.
    enum class Result {
        Success,         // "powodzenie"
        Mismatch,        // "niezgodność": the module holds other than was written (or than the file, compared)
        Interrupted,     // "przerwanie": the technician or a signal stopped it
        LineLost,        // "utrata łącza": the probe or the port went away
        ModuleSilent,    // "brak odpowiedzi": no module answered, or it stopped answering
        ModuleRefused,   // "moduł odrzucony": a firmware this program does not serve
        FileRefused,     // "plik odrzucony": missing, short, or failing the checks; nothing was sent
        PortUnavailable, // "port niedostępny": the port could not be opened
        OtherModule,     // "inny moduł": the module answering is not the one the session began with
    };
    static QString resultWord(Result result);

    // One session on a module. No secret belongs here.
    struct Entry {
        QDateTime start;
        QString program; // "Veskor 02.01", "veskor-cli 02.01"
        QString port;
        QString serial; // as this session read it from the module, else empty
        QString module;
        QString operation; // "odczyt", "zapis", "porównanie", "połączenie" (a window's session that did neither)
        QString file;
        QString fingerprint; // of what was written, or of what a read that finished found
        QString result;      // resultWord()
        double seconds = 0;
        QString detail;   // the differing fields, how far it got ("zapis 11 z 23"), the error's own text
        QString protocol; // the file name of the write's protocol
        QStringList fields() const;
    };

    // waitingPath: where rows wait that cannot be appended now.
    // waitingPath empty: defaultWaitingPath(path).
    explicit Journal(QString path, QString waitingPath = QString());
    // [MAIN] Journal= of the settings file, else dziennik.csv in the user's data folder.
    static QString pathFor(const QString &settingsFile);
    // dziennik-oczekujace-<8 hex digits of the journal's path>.csv in the user's data
    // folder: one a journal, so a row never waits for, nor goes into, another journal.
    static QString defaultWaitingPath(const QString &journal);

    // False when the journal could not be written (errorString() says why, and where
    // the row waits); rows waiting from earlier go first with the next append that works.
    bool append(const Entry &entry);
    QString errorString() const { return m_error; }
    QString path() const { return m_path; }

    // Cells a spreadsheet takes as text: a formula's first character gets an
    // apostrophe before it, a control character other than CR, LF and TAB is
    // written as its code ("<00>").
    static QByteArray csvRow(const QStringList &fields);
    // Who is logged in, as the system names them.
    static QString userName();
    static QStringList header();
    // Local time with its UTC offset, as the journal and the protocol show it.
    static QString timeText(const QDateTime &time);

private:
    // The system's reason when the rows (the waiting ones first) could not be appended.
    QString appendToJournal();
    bool keepWaiting();

    QString m_path;
    QString m_waitingPath;
    QList<QByteArray> m_unsaved; // neither appended nor waiting on disk
    QString m_error;
};
