#pragma once

#include "platform/FolderLock.h"

#include <QList>
#include <QString>
#include <QStringList>

// The warning sentence of the deletion confirmation, for patients' dossiers or
// for documents, and what a deletion says of the n rows it could not delete
// (and, for patients, of those whose dossier folder another program held:
// busy; of those whose dossier folder's lock cannot be taken: blocked, the
// lock files' paths as shown); only the plural wording carries the count.
class DestructionWarning {
public:
    static QString dossiers(qint64 n);
    static QString documents(qint64 n);
    static QString patientsKept(qint64 n, const QList<FolderLock::Holder>& busy = {},
                                const QStringList& blocked = {});
    static QString documentsKept(qint64 n);
    // What a deletion of total patients says once the user stopped it, deleted
    // of them gone.
    static QString patientsStopped(qint64 deleted, qint64 total);
};
