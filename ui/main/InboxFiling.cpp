#include "ui/main/InboxFiling.h"

#include "app/App.h"
#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "data/hprim.h"
#include "platform/ChildName.h"
#include "ui/main/AttachmentMove.h"
#include "ui/main/ReceivedName.h"

InboxFiling::InboxFiling(QString importFolder, GestionPatients* patients, ChoosePatient choose)
    : fImportFolder(std::move(importFolder)), fImport(FileItem::native(fImportFolder)),
      fPatients(patients), fChoose(std::move(choose)) {}

void InboxFiling::step(Step s) const {
    if (fBetweenSteps)
        fBetweenSteps(s);
}

InboxFiling::Result InboxFiling::fileRow(const InboxItem& item) {
    Result r;
    if (fImport.isEmpty() || !ChildName::isValid(item.name))
        return r;
    const QByteArray path = FileItem::child(fImport, item.name);
    const FileItem::Kind kind = FileItem::kind(path);
    if (kind == FileItem::Missing)
        return r;

    // What the inbox cannot read is passed over before any dialog: a link, a
    // pipe, a received file that is no regular file.
    r.outcome = Unreadable;
    const bool receivedText = ReceivedName::isReceivedText(item.name);
    hprim header;
    bool isHprim = false;
    FileItem::Identity identity;
    if (receivedText) {
        QByteArray bytes;
        const FileItem::ReadResult read =
            kind != FileItem::RegularFile
                ? FileItem::NotRegular
                : FileItem::readWhole(path, bytes, identity, [this] { step(Read); });
        if (read == FileItem::NotRegular)
            return r;
        r.outcome = Changed;
        if (read == FileItem::ChangedWhileRead)
            return r;
        isHprim = header.LoadFromBytes(bytes, App::get().currentYear()) == 0;
        // Another file under the listed name (another patient's, perhaps).
        if (!item.sameHeader(header))
            return r;
    } else if (kind != FileItem::Folder && kind != FileItem::RegularFile) {
        return r;
    }

    r.outcome = NoPatient;
    if (!fPatients)
        return r;
    qint64 patient = -1;
    if (!item.prenom.isEmpty() && !item.nom.isEmpty() && !item.naissance.isEmpty()) {
        Patient p;
        p.fprenom = item.prenom;
        p.fnom = item.nom;
        p.fdatenaissance = item.naissance;
        patient = fPatients->Search(p);
    }
    if (patient <= 0 && fChoose)
        patient = fChoose(FileItem::display(path), header, isHprim);
    if (patient <= 0)
        return r;
    r.patient = patient;
    step(PatientChosen);
    // The dialog may have stayed open a long time.
    if (receivedText && !(FileItem::identityOf(path) == identity)) {
        r.outcome = Changed;
        return r;
    }

    GestionDossier dossier(*fPatients);
    if (dossier.InitCreate(patient) != 0 || dossier.factesfolder.isEmpty()) {
        r.outcome = StoreNotOpened;
        return r;
    }
    Acte acte;
    acte.fdateacte = item.date;
    if (acte.fdateacte.isEmpty())
        acte.SetDefaultDate(App::get().clock());
    if (receivedText) {
        acte.fde = header.femetteur;
        acte.ftexte = header.fTexte;
    }
    const qint64 numero = dossier.AddActe(acte);
    if (numero <= 0) {
        r.outcome = NotStored;
        return r;
    }
    r.numero = numero;
    step(Stored);
    if (!moveAttachments(item.name, receivedText, dossier.factesfolder, numero)) {
        // Whether the stored row went again.
        [[maybe_unused]] const bool undone = dossier.DelActe(nullptr, numero);
        r.numero = -1;
        r.outcome = MoveFailed;
        return r;
    }
    step(Moved);
    // Whatever holds the name now is removed only if it is what was stored.
    if (receivedText) {
        const FileItem::RemoveResult removed = FileItem::removeIfSame(path, identity);
        if (removed != FileItem::Removed && removed != FileItem::Gone) {
            fStoredNotRemoved.append(item.fichier());
            r.outcome = StoredNotRemoved;
            return r;
        }
    }
    r.outcome = Filed;
    return r;
}

bool InboxFiling::moveAttachments(const QByteArray& name, bool receivedText, const QString& dossier,
                                  qint64 numero) {
    // What goes into the dossier: the attachment folder of a received file, or
    // the item itself when it is no received file.
    QByteArray source;
    if (receivedText) {
        const QByteArray folder = ReceivedName::attachmentFolderName(name);
        if (folder.isEmpty())
            return true;
        source = FileItem::child(fImport, folder);
        if (FileItem::kind(source) != FileItem::Folder)
            return true; // only a folder is an attachment folder
    } else {
        source = FileItem::child(fImport, name);
    }

    const QByteArray target =
        FileItem::child(FileItem::native(dossier), QByteArray::number(numero));
    // A folder left under this number by a deleted document is kept aside.
    QByteArray aside;
    if (FileItem::exists(target)) {
        aside = AttachmentMove::setAside(target, App::get().clock().ticks());
        if (aside.isEmpty())
            return false;
    }
    bool moved;
    if (FileItem::kind(source) == FileItem::Folder) {
        moved = AttachmentMove::moveItem(source, target, fCopyRoad);
    } else {
        // A file received on its own goes inside the document's folder.
        moved = FileItem::makeFolder(target) &&
                AttachmentMove::moveItem(source, FileItem::child(target, name), fCopyRoad);
        if (!moved)
            FileItem::removeFolder(target);
    }
    if (!moved && !aside.isEmpty())
        FileItem::renameNoReplace(aside, target);
    return moved;
}

QString InboxFiling::storedNotRemovedMessage(const QStringList& names) {
    return QStringLiteral("Ces documents ont \u00E9t\u00E9 rang\u00E9s, mais leur fichier est "
                          "rest\u00E9 dans le dossier d'importation :\n\n") +
           names.join(QLatin1Char('\n')) +
           QStringLiteral("\n\nLes ranger de nouveau les enregistrerait une seconde fois.");
}
