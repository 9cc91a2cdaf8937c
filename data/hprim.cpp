/*
 * Reads the twelve header lines of a received HPRIM file into the record's fields and keeps the
 * whole file decoded as text. LoadFromFile reads a regular file and hands its bytes to
 * LoadFromBytes. LoadFromBytes decodes them as Windows-1252 once and cuts each header line out of
 * that text at the byte offsets LineReader finds. headerLength walks the same lines to tell where
 * the header ends. The field table links header fields to Patient members for
 * Patient::loadfromhprim.
 */
#include "data/hprim.h"

#include "data/Patient.h"
#include "platform/Charset.h"
#include "platform/FileItem.h"
#include "platform/Helpers.h"
#include "platform/LineReader.h"

namespace {

QString decode(QByteArrayView bytes) {
    return Charset::decode(bytes, Charset::Windows1252);
}

// Entries with a null patient member, the dossier date and the sender, are skipped by
// Patient::loadfromhprim.
constexpr hprim::Field kFields[] = {
    {&hprim::fprenom, &Patient::fprenom, true},
    {&hprim::fnom, &Patient::fnom, true},
    {&hprim::fnaissance, &Patient::fdatenaissance, true},
    {&hprim::fadresseligne1, &Patient::fadresse1, false},
    {&hprim::fadresseligne2, &Patient::fadresse2, false},
    {&hprim::fcodepostal, &Patient::fcp, true},
    {&hprim::fville, &Patient::fville, true},
    {&hprim::fsecu, &Patient::fsecu, false},
    {&hprim::fdatedossier, nullptr, true},
    {&hprim::femetteur, nullptr, true},
};

} // namespace

std::span<const hprim::Field> hprim::fields() {
    return kFields;
}

qint64 hprim::LoadFromFile(const QString& path, int currentYear) {
    // Regular files only: a pipe or a device bearing a received file's name is
    // never waited on.
    QByteArray bytes;
    if (!FileItem::readRegular(path, bytes, -1, true))
        return -1;
    return LoadFromBytes(bytes, currentYear);
}

qsizetype hprim::headerLength(QByteArrayView bytes) {
    // The lines as LineReader splits them.
    LineReader reader(bytes);
    QByteArrayView line;
    // The loop only advances the reader; on a short input it stops early, and the position is
    // where reading ended.
    for (int i = 0; i < kHeaderLines && reader.next(line); ++i) {
    }
    return reader.position();
}

qint64 hprim::LoadFromBytes(const QByteArray& bytes, int currentYear) {
    fTexte = decode(bytes);
    // One byte is one character in this set: a line of the bytes is the same
    // stretch of the text, decoded once.
    QString lines[kHeaderLines];
    LineReader reader(bytes);
    QByteArrayView line;
    // Lines a short file lacks stay empty strings.
    for (int i = 0; i < kHeaderLines && reader.next(line); ++i)
        lines[i] = fTexte.mid(line.data() - bytes.constData(), line.size());

    fcodepatient = lines[0];
    fnom = MyUpperCase(lines[1]);
    fprenom = MyUpperCase(lines[2]);
    fadresseligne1 = lines[3];
    fadresseligne2 = lines[4];
    const QString& l6 = lines[5];
    // The postal code is the text up to the first blank, and the town starts at the fixed index 6:
    // "75012 PARIS" gives "75012" and MyUpperCase of "PARIS".
    const qsizetype blank = l6.indexOf(QLatin1Char(' '));
    fcodepostal = blank < 0 ? l6 : l6.left(blank);
    fville = l6.size() > 6 ? MyUpperCase(l6.mid(6)) : QString();
    fnaissance = lines[6];
    fsecu = lines[7];
    fdatedossier = lines[9];
    femetteur = lines[10].trimmed();
    fdestinataire = lines[11];

    const QChar slash = QLatin1Char('/');
    // A slash in both dates is what marks the file as HPRIM; a date shorter than eight characters
    // is dropped, and the others go through conformerdate with currentYear.
    if (fnaissance.contains(slash) && fdatedossier.contains(slash)) {
        fnaissance = fnaissance.size() < 8 ? QString() : conformerdate(fnaissance, currentYear);
        fdatedossier =
            fdatedossier.size() < 8 ? QString() : conformerdate(fdatedossier, currentYear);
        return 0;
    }
    fcodepatient = fnom = fprenom = QStringLiteral("????");
    fadresseligne1.clear();
    fadresseligne2.clear();
    fcodepostal.clear();
    fville.clear();
    fnaissance.clear();
    fsecu.clear();
    return 1;
}
