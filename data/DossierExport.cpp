#include "data/DossierExport.h"

#include "data/ExportFiles.h"
#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "platform/Charset.h"
#include "platform/ChildName.h"
#include "platform/FileItem.h"
#include "platform/Helpers.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

struct Row {
    qint64 numero;
    QString dateacte;
    QString texte;
};

// The canonical path of an existing folder; path itself when it has none.
QByteArray canonical(const QByteArray& path) {
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return path;
    const QByteArray out(resolved);
    std::free(resolved);
    return out;
}

bool sameOrInside(const QByteArray& path, const QByteArray& folder) {
    return path == folder || path.startsWith(folder + '/');
}

// GestionPatients::filtrernom on a name's bytes: the six characters it
// replaces are ASCII, so a name that is not UTF-8 is filtered alike.
QByteArray filtered(QByteArray name) {
    for (char& c : name)
        if (c == ':' || c == '/' || c == '\\' || c == ' ' || c == '*' || c == '?')
            c = '_';
    return name;
}

// True when the file system takes name as one item's name.
bool fitsAsName(const QByteArray& name) {
    return ChildName::isValid(name) && name.size() <= NAME_MAX;
}

} // namespace

DossierExport::DossierExport(GestionPatients& patients, ExportOptions options, ExportFiles& files)
    : fPatients(patients), fOptions(std::move(options)), fFiles(files) {}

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
    fTaken.clear();
    fFiles.startDossier();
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

    // Read only: the export writes nothing into the data tree, unless the
    // dossier has no database yet (the store's binding makes it).
    GestionDossier dossier(fPatients);
    if (!dossier.openReadOnly(numero) && dossier.InitCreate(numero) != 0) {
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
    const QByteArray target = FileItem::native(path);
    // A folder of that name stays; a file or a link there is replaced (a link
    // is never written through).
    if (!fitsAsName(fileName.toUtf8()) || FileItem::kind(target) == FileItem::Folder ||
        !fFiles.write(target, convertText(text, fOptions.encoding, fOptions.eol)))
        report(QStringLiteral("Problème d'écriture du fichier ") + path + QStringLiteral("  !"));
}

void DossierExport::copyAttachments(const QString& folder, const QString& prefix,
                                    const QString& source) {
    if (source.isEmpty() || !QFileInfo(source).isDir())
        return;
    const QByteArray from = FileItem::native(source);
    const QByteArray to = FileItem::native(folder);
    // Where the items lie, their own names not followed: a link is the link.
    const QByteArray fromAt = canonical(from);
    const QByteArray folderAt = canonical(to);
    // In the order of their names as text, as a folder listing shows them.
    bool listed = false;
    QList<QByteArray> names = FileItem::rawNames(from, &listed);
    if (!listed) {
        // None of its attachments can be exported: the folder is named.
        report(QStringLiteral("Problème d'exportation du fichier ") + source +
               QStringLiteral("  !"));
        return;
    }
    std::sort(names.begin(), names.end(), [](const QByteArray& a, const QByteArray& b) {
        const int c = QString::fromUtf8(a).compare(QString::fromUtf8(b));
        return c != 0 ? c < 0 : a < b;
    });
    for (const QByteArray& name : std::as_const(names)) {
        const QByteArray item = FileItem::child(from, name);
        const FileItem::Kind kind = FileItem::kind(item);
        if (kind == FileItem::Missing)
            continue;
        const QString shown = FileItem::display(item);
        const QByteArray targetName = prefix.toUtf8() + "PJ_" + filtered(name);
        const QByteArray target = FileItem::child(to, targetName);
        const QByteArray itemAt = FileItem::child(fromAt, name);
        const QByteArray targetAt = FileItem::child(folderAt, targetName);
        // An item holding the export (a destination inside the data tree), or one
        // that its own copy would replace, is left alone.
        const bool holdsExport = kind == FileItem::Folder && sameOrInside(folderAt, itemAt);
        // A name that an earlier attachment's copy already holds (the same name
        // once filtered): that copy stays and this item is named in the report.
        if (fTaken.contains(targetName) || holdsExport || sameOrInside(itemAt, targetAt)) {
            report(QStringLiteral("Problème d'exportation du fichier ") + shown +
                   QStringLiteral("  !"));
            continue;
        }
        fTaken.insert(targetName);
        if (!fitsAsName(targetName) || !fFiles.copy(item, target, shown))
            report(QStringLiteral("Problème d'écriture du fichier ") + FileItem::display(target) +
                   QStringLiteral("  !"));
    }
}
