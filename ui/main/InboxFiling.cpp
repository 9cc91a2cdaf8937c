#include "ui/main/InboxFiling.h"

#include "app/App.h"
#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "data/hprim.h"
#include "platform/ChildName.h"
#include "platform/FileItem.h"
#include "ui/main/AttachmentMove.h"
#include "ui/main/ReceivedName.h"

#include <QDir>
#include <QFile>

InboxFiling::InboxFiling(QString importFolder, GestionPatients* patients, ChoosePatient choose)
    : fImportFolder(std::move(importFolder)), fPatients(patients), fChoose(std::move(choose)) {}

InboxFiling::Result InboxFiling::fileRow(const Row& row) {
    Result r;
    if (fImportFolder.isEmpty() || !ChildName::isValid(row.fichier))
        return r;
    const QString itemPath = fImportFolder + QLatin1Char('/') + row.fichier;
    if (!FileItem::exists(itemPath))
        return r;

    r.outcome = NoPatient;
    if (!fPatients)
        return r;
    qint64 patient = -1;
    if (!row.prenom.isEmpty() && !row.nom.isEmpty() && !row.naissance.isEmpty()) {
        Patient p;
        p.fprenom = row.prenom;
        p.fnom = row.nom;
        p.fdatenaissance = row.naissance;
        patient = fPatients->Search(p);
    }
    if (patient <= 0 && fChoose)
        patient = fChoose(itemPath);
    if (patient <= 0)
        return r;
    r.patient = patient;

    GestionDossier dossier;
    if (dossier.InitCreate(patient) != 0 || dossier.factesfolder.isEmpty()) {
        r.outcome = StoreNotOpened;
        return r;
    }

    Acte acte;
    acte.fdateacte = row.date;
    if (acte.fdateacte.isEmpty())
        acte.SetDefaultDate(App::get().clock());
    const bool receivedText = ReceivedName::isReceivedText(row.fichier);
    if (receivedText) {
        QByteArray bytes;
        if (!FileItem::readRegular(itemPath, bytes)) {
            r.outcome = Unreadable;
            return r;
        }
        hprim h;
        h.LoadFromBytes(bytes, App::get().currentYear());
        acte.fde = h.femetteur;
        acte.ftexte = h.fTexte;
    }

    const qint64 numero = dossier.AddActe(acte);
    if (numero <= 0) {
        r.outcome = NotStored;
        return r;
    }
    if (!moveAttachments(row.fichier, receivedText, dossier.factesfolder, numero)) {
        dossier.DelActe(nullptr, numero);
        r.outcome = MoveFailed;
        return r;
    }
    if (receivedText)
        QFile::remove(itemPath); // the name itself, never what a link points to
    r.outcome = Filed;
    r.numero = numero;
    return r;
}

bool InboxFiling::moveAttachments(const QString& name, bool receivedText, const QString& dossier,
                                  qint64 numero) {
    // What goes into the dossier: the folder named like a received file
    // without its ".txt", or the item itself when it is no received file.
    QString source;
    if (receivedText) {
        const QString folder = ReceivedName::attachmentFolderName(name);
        if (folder.isEmpty())
            return true;
        source = fImportFolder + QLatin1Char('/') + folder;
        if (FileItem::kind(source) != FileItem::Folder)
            return true; // only a folder is an attachment folder
    } else {
        source = fImportFolder + QLatin1Char('/') + name;
    }

    const QString target = dossier + QLatin1Char('/') + QString::number(numero);
    // A folder left under this number by a deleted document is kept aside.
    QString aside;
    if (FileItem::exists(target)) {
        aside = AttachmentMove::setAside(target, App::get().clock().ticks());
        if (aside.isEmpty())
            return false;
    }
    bool moved;
    if (FileItem::kind(source) == FileItem::Folder) {
        moved = AttachmentMove::moveItem(source, target);
    } else {
        // A file (or link) received on its own goes inside the document's folder.
        moved = QDir().mkdir(target) &&
                AttachmentMove::moveItem(source, target + QLatin1Char('/') + name);
        if (!moved)
            QDir().rmdir(target);
    }
    if (!moved && !aside.isEmpty())
        FileItem::renameNoReplace(aside, target);
    return moved;
}
