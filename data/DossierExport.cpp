#include "data/DossierExport.h"

#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "platform/Charset.h"
#include "platform/ChildName.h"
#include "platform/FileItem.h"
#include "platform/Helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

struct Row {
    qint64 numero;
    QString dateacte;
    QString texte;
};

// Where an item lies, its own last component not followed: a link is the link.
QString location(const QString& path) {
    const QFileInfo info(path);
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (parent.isEmpty() ? info.absolutePath() : parent) + QLatin1Char('/') + info.fileName();
}

bool sameOrInside(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

const QDir::Filters kAllItems =
    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

} // namespace

DossierExport::DossierExport(GestionPatients& patients, ExportOptions options)
    : fPatients(patients), fOptions(std::move(options)) {}

void DossierExport::report(const QString& line) {
    fReport.append(line);
}

QByteArray DossierExport::convertText(const QString& text, qint64 encoding, qint64 eol) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    t.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    if (eol == 1)
        t.replace(QLatin1String("\r"), QLatin1String("\r\n"));
    else if (eol == 2)
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    switch (encoding) {
    case 1:
        return Charset::encode(t, Charset::MacRoman);
    case 2:
        return Charset::encode(t, Charset::Latin1);
    default:
        return Charset::encode(t, Charset::Utf8);
    }
}

QStringList DossierExport::exportDossier(qint64 numero) {
    fReport.clear();
    fCopies.clear();
    const QString n = QString::number(numero);
    Patient p;
    fPatients.GetPatient(numero, p);
    QString name = p.fnom + QLatin1Char('_') + p.fprenom + QLatin1Char('_') + p.fdatenaissance +
                   QLatin1Char('_') + n;
    GestionPatients::filtrernom(name);

    const QString& destination = fOptions.destination;
    QString folder;
    if (!destination.isEmpty() && ChildName::isValid(name))
        folder = QFileInfo(destination + QLatin1Char('/') + name).absoluteFilePath();
    if (!folder.isEmpty() && !FileItem::exists(folder))
        QDir().mkdir(folder);
    // Only a real folder: writing through a link would land outside the destination.
    if (folder.isEmpty() || FileItem::kind(folder) != FileItem::Folder) {
        report(QStringLiteral("Le dossier d'exportation n'a pu être créé !"));
        return fReport;
    }

    GestionDossier dossier(fPatients);
    if (dossier.InitCreate(numero) != 0) {
        report(QStringLiteral("Le dossier du patient ") + n +
               QStringLiteral(" n'a pu être ouvert !"));
        return fReport;
    }

    // Rows are read first, so no read lock is held while files are written.
    QList<Row> rows;
    {
        SqlStatement st = dossier.factes.prepare("select * from actes ");
        const int cNumero = st.columnIndex("numero");
        const int cDate = st.columnIndex("dateacte");
        const int cTexte = st.columnIndex("texte");
        while (st.next())
            rows.append({st.integer(cNumero), st.text(cDate), st.text(cTexte)});
        if (!st.ok()) {
            report(QStringLiteral("Problème de requête dans la base de données du  patient ") + n +
                   QStringLiteral("  !"));
            return fReport;
        }
    }

    for (const Row& row : rows) {
        QString prefix =
            QString::number(row.numero) + QLatin1Char('_') + row.dateacte + QLatin1Char('_');
        GestionPatients::filtrernom(prefix);
        const QString text = sqltotext(row.texte);
        if (!text.isEmpty())
            writeText(folder, prefix, text);
        copyAttachments(folder, prefix, dossier.attachmentFolder(row.numero));
    }
    return fReport;
}

void DossierExport::writeText(const QString& folder, const QString& prefix, const QString& text) {
    const QString fileName = prefix + QStringLiteral("texte") + fOptions.extension;
    const QString path = folder + QLatin1Char('/') + fileName;
    const QString failed =
        QStringLiteral("Problème d'écriture du fichier ") + path + QStringLiteral("  !");
    if (!ChildName::isValid(fileName)) {
        report(failed);
        return;
    }
    // A link of that name is replaced, never written through.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path)) {
        report(failed);
        return;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        report(failed);
        return;
    }
    const QByteArray bytes = convertText(text, fOptions.encoding, fOptions.eol);
    if (f.write(bytes) != bytes.size() || !f.commit())
        report(failed);
}

void DossierExport::copyAttachments(const QString& folder, const QString& prefix,
                                    const QString& source) {
    if (source.isEmpty() || !QFileInfo(source).isDir())
        return;
    const QString folderAt = QFileInfo(folder).canonicalFilePath();
    const QFileInfoList items = QDir(source).entryInfoList(kAllItems, QDir::Name);
    for (const QFileInfo& item : items) {
        if (!FileItem::exists(item.absoluteFilePath()))
            continue;
        QString display = item.fileName();
        GestionPatients::filtrernom(display);
        const QString target = folder + QLatin1Char('/') + prefix + QStringLiteral("PJ_") + display;
        const QString itemAt = location(item.absoluteFilePath());
        const QString targetAt = location(target);
        // An item holding the export (a destination inside the data tree), or one
        // that its own copy would replace, is left alone.
        const bool holdsExport =
            item.isDir() && !item.isSymLink() && sameOrInside(folderAt, itemAt);
        // A target that an earlier attachment's copy already holds (the same
        // name once filtered, or one the destination does not tell apart): that
        // copy stays and this item is named in the report.
        const FileItem::Identity present = FileItem::identityOf(FileItem::native(target));
        const bool taken =
            present.isValid() && fCopies.contains(qMakePair(present.device, present.inode));
        if (taken || holdsExport || sameOrInside(itemAt, targetAt)) {
            report(QStringLiteral("Problème d'exportation du fichier ") + item.absoluteFilePath() +
                   QStringLiteral("  !"));
            continue;
        }
        // Only the copy's own target goes; a link there goes by itself.
        FileItem::removeTree(target);
        if (!FileItem::copyTree(item.absoluteFilePath(), target, true))
            report(QStringLiteral("Problème d'écriture du fichier ") + target +
                   QStringLiteral("  !"));
        const FileItem::Identity copy = FileItem::identityOf(FileItem::native(target));
        if (copy.isValid())
            fCopies.insert(qMakePair(copy.device, copy.inode));
    }
}
