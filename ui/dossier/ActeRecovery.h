#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

class Acte;
class Patient;

// What a document window could not save is kept in a text file of its own
// (UTF-8), in a folder "Non enregistrés" of the databases' folder (the one
// Ormelin.conf may name, not the default data folder), else of the home
// folder, else in the home folder itself. The file is new: nothing is ever
// replaced.
class ActeRecovery {
public:
    // The folders tried, in order.
    static QStringList places(const QString& databasesFolder, const QString& home);
    // "<prénom nom> - patient <n> - document <n> - <yyyy-MM-dd HH-mm-ss>.txt",
    // the name cut short and stripped of what a file name cannot hold.
    static QString fileName(const Patient& p, qint64 patientNumber, qint64 numero,
                            const QDateTime& when);
    // The patient and the document, then the subject and the text as they stand.
    static QByteArray contents(const Patient& p, qint64 patientNumber, qint64 numero,
                               const Acte& a);
    // Writes bytes under name in the first place that takes it whole (made
    // when missing; " (2)", " (3)", ... when the name is taken). The file's
    // path, or the empty text when no place took it.
    static QString write(const QStringList& places, const QString& name, const QByteArray& bytes);
};
