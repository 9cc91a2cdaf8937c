#include "ui/main/AttachmentMove.h"

#include "platform/ChildName.h"
#include "platform/FileItem.h"
#include "ui/main/ReceivedRemoval.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// A name beside path that nothing uses yet: path + suffix, then with "-2", "-3"...
QByteArray freeName(const QByteArray& path, const QByteArray& suffix) {
    QByteArray candidate = path + suffix;
    for (int k = 2; FileItem::exists(candidate); ++k)
        candidate = path + suffix + '-' + QByteArray::number(k);
    return candidate;
}

// The copies a kill left in the folder of target, when target is a document's
// numbered folder: nothing else ever makes such names there.
void removeLeftCopiesBeside(const QByteArray& target) {
    if (ChildName::isNumber(QByteArrayView(target).sliced(target.lastIndexOf('/') + 1)))
        AttachmentMove::removeLeftCopies(FileItem::parentOf(target));
}

constexpr qint64 kMega = qint64(1) << 20;

// What a size shows: kilobytes below a megabyte, then megabytes.
qint64 shownUnits(qint64 bytes) {
    return bytes < kMega ? (bytes + 1023) / 1024 : bytes / kMega;
}

// "12 Mo", or "340 ko" below a megabyte.
QString sizeText(qint64 bytes) {
    return QString::number(shownUnits(bytes)) +
           (bytes < kMega ? QStringLiteral(" ko") : QStringLiteral(" Mo"));
}

// Tells steps.progress how one stage of the road goes, file after file: its
// text is made once; a copy's text again only when the size it shows changes.
class Stage {
public:
    Stage(const AttachmentMove::CopySteps& steps, QString what, qint64 total)
        : fSteps(steps), fWhat(std::move(what)), fTotal(total) {}
    // After each file.
    void file() {
        if (fSteps.progress)
            fSteps.progress(fWhat, ++fDone, fTotal);
    }
    // The bytes copied so far.
    void copied(qint64 bytes) {
        if (!fSteps.progress)
            return;
        if (fWhat.isEmpty() || shownUnits(bytes) != shownUnits(fShown) ||
            (bytes < kMega) != (fShown < kMega)) {
            fShown = bytes;
            fWhat = QStringLiteral("Copie des pièces jointes : ") + sizeText(bytes) +
                    (fTotal > 0 ? QStringLiteral(" sur ") + sizeText(fTotal) : QString());
        }
        fSteps.progress(fWhat, bytes, fTotal);
    }

private:
    const AttachmentMove::CopySteps& fSteps;
    QString fWhat;
    qint64 fShown = 0; // the bytes fWhat shows
    qint64 fTotal;
    qint64 fDone = 0;
};

// The bytes of the files checked, or 0 when nothing was.
qint64 bytesOf(const Vouching::Checked* checked) {
    qint64 bytes = 0;
    if (checked)
        for (const FileItem::Identity& file : *checked)
            bytes += qMax<qint64>(file.size, 0);
    return bytes;
}

} // namespace

bool AttachmentMove::isCopyName(const QByteArray& name) {
    const qsizetype at = name.indexOf("-copie");
    if (at <= 0 || !ChildName::isNumber(QByteArrayView(name).first(at)))
        return false;
    const QByteArrayView rest = QByteArrayView(name).sliced(at + 6);
    return rest.isEmpty() || (rest.startsWith('-') && ChildName::isNumber(rest.sliced(1)));
}

bool AttachmentMove::moveItem(const QByteArray& source, const QByteArray& target, bool copyRoad,
                              CopySteps& steps) {
    if (!FileItem::exists(source) || FileItem::exists(target))
        return false;
    if (copyRoad)
        return copyThenRemove(source, target, steps);
    if (steps.stillHeld && !steps.stillHeld()) {
        steps.lockLost = true;
        return false;
    }
    int error = 0;
    if (FileItem::renameNoReplace(source, target, &error))
        return true;
    steps.error = error;
    return error == EXDEV && !steps.renameOnly && copyThenRemove(source, target, steps);
}

bool AttachmentMove::renames(const QByteArray& from, const QByteArray& into) {
    struct statx a, b;
    if (::statx(AT_FDCWD, from.constData(), AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &a) != 0 ||
        ::statx(AT_FDCWD, into.constData(), 0, STATX_MNT_ID, &b) != 0)
        return false;
    if (a.stx_dev_major != b.stx_dev_major || a.stx_dev_minor != b.stx_dev_minor)
        return false;
    // A kernel that does not tell mounts apart: the device alone.
    return !(a.stx_mask & STATX_MNT_ID) || !(b.stx_mask & STATX_MNT_ID) ||
           a.stx_mnt_id == b.stx_mnt_id;
}

bool AttachmentMove::moveItem(const QByteArray& source, const QByteArray& target, bool copyRoad) {
    CopySteps steps;
    return moveItem(source, target, copyRoad, steps);
}

bool AttachmentMove::moveItem(const QString& source, const QString& target) {
    return moveItem(FileItem::native(source), FileItem::native(target));
}

bool AttachmentMove::copyThenRemove(const QByteArray& source, const QByteArray& target,
                                    CopySteps& steps) {
    if (FileItem::exists(target))
        return false;
    // A source that cannot go whole is not copied: a half-emptied folder left
    // in the import folder would show there as an item of its own.
    if (!FileItem::canRemoveTree(source))
        return false;
    // A file still being written would be copied cut, and its original removed.
    Vouching::Checked own;
    const Vouching::Checked* checked = steps.checked;
    if (steps.vouching && !checked) {
        Stage check(steps, QStringLiteral("Vérification des pièces jointes…"), 0);
        if (!steps.vouching->treeDone(source, &own, [&check] { check.file(); })) {
            steps.inUse = true;
            return false;
        }
        checked = &own;
    }
    removeLeftCopiesBeside(target);
    const FileItem::Identity original = FileItem::identityOf(source);
    // The copy is built under a name that is not a document number, then
    // renamed in one step once it is on disk and checked.
    const QByteArray copy = freeName(target, "-copie");
    bool inPlace = false;
    // What of the copy cannot be taken away is named: no row uses it, and
    // nothing else would tell the user it is there.
    const auto takeBack = [&] {
        QByteArray at = copy;
        if (inPlace && !FileItem::renameNoReplace(target, copy))
            at = target;
        else if (FileItem::removeTree(copy))
            return;
        if (FileItem::exists(at))
            steps.copyLeft = at;
    };
    const qint64 files = checked ? checked->size() : 0;
    Stage copying(steps, QString(), bytesOf(checked));
    Stage comparing(steps, QStringLiteral("Comparaison de la copie avec l'original…"), files);
    inPlace = FileItem::copyTree(source, copy, false, true,
                                 [&copying](qint64 bytes) { copying.copied(bytes); }) &&
              FileItem::sameTree(source, copy, [&comparing] { comparing.file(); }) &&
              FileItem::renameNoReplace(copy, target);
    if (!inPlace || !FileItem::flushFolder(FileItem::parentOf(target))) {
        steps.error = errno;
        takeBack();
        return false;
    }
    if (steps.copied)
        steps.copied();
    // Another program took over a lock meanwhile: it may be judging what is
    // hidden in either folder; nothing more leaves the source.
    if (steps.stillHeld && !steps.stillHeld()) {
        steps.lockLost = true;
        takeBack();
        return false;
    }
    // A kill while the source is removed leaves no half of it in view; only
    // what was copied is removed.
    Stage removing(steps, QStringLiteral("Suppression de l'original des pièces jointes…"), files);
    switch (ReceivedRemoval::removeTreeIfSame(
        source, original, target, steps.vouching ? *steps.vouching : Vouching::plain(), checked,
        steps.removing, steps.rest, [&removing] { removing.file(); })) {
    case ReceivedRemoval::TreeStays:
        // Left whole in place, it would be moved a second time.
        takeBack();
        return false;
    case ReceivedRemoval::TreeRemoved:
    case ReceivedRemoval::TreeGone:
    case ReceivedRemoval::TreeReplaced:
    case ReceivedRemoval::TreeLeft:
    case ReceivedRemoval::TreeReturned:
    case ReceivedRemoval::TreeWaits:
        break;
    }
    return true;
}

bool AttachmentMove::copyThenRemove(const QByteArray& source, const QByteArray& target) {
    CopySteps steps;
    return copyThenRemove(source, target, steps);
}

bool AttachmentMove::copyThenRemove(const QString& source, const QString& target) {
    return copyThenRemove(FileItem::native(source), FileItem::native(target));
}

void AttachmentMove::removeLeftCopies(const QByteArray& folder) {
    for (const QByteArray& name : FileItem::rawNames(folder))
        if (isCopyName(name))
            FileItem::removeTree(FileItem::child(folder, name));
}

bool AttachmentMove::takeCopyOut(const QByteArray& target, QByteArray* left,
                                 const std::function<void()>& whileAside) {
    if (!FileItem::exists(target))
        return true;
    const QByteArray aside = freeName(target, "-copie");
    if (!FileItem::renameNoReplace(target, aside)) {
        if (left)
            *left = target;
        return false;
    }
    if (whileAside)
        whileAside();
    if (FileItem::removeTree(aside))
        return true;
    if (left && FileItem::exists(aside))
        *left = aside;
    return !FileItem::exists(aside);
}

QByteArray AttachmentMove::setAside(const QByteArray& path, qint64 ticks) {
    const QByteArray aside = freeName(path, "-ancien-" + QByteArray::number(ticks));
    return FileItem::renameNoReplace(path, aside) ? aside : QByteArray();
}

QString AttachmentMove::setAside(const QString& path, qint64 ticks) {
    const QByteArray aside = setAside(FileItem::native(path), ticks);
    return aside.isEmpty() ? QString() : FileItem::display(aside);
}
