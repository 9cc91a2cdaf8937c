#include "ui/main/Vouching.h"

#include "platform/Clock.h"

#include <algorithm>
#include <thread>
#include <unistd.h>

namespace {

// A file modified less than this before it is read may still be being written.
constexpr qint64 kSettleMs = 2000;
// A file that neither the lease nor the watch vouches for is taken as done
// once unchanged this long: a writer that paused longer has surely stopped.
constexpr qint64 kQuietMs = 60000;
constexpr std::chrono::microseconds kFileMoment{200};
constexpr std::chrono::microseconds kFolderMoment{2000};

} // namespace

Vouching::Vouching(const Clock& clock, FolderWatch* watch, QByteArray watched, bool lease)
    : fClock(clock), fWatch(watch), fWatched(std::move(watched)), fLease(lease) {}

const Vouching& Vouching::plain() {
    static const Clock clock;
    static const Vouching vouching(clock);
    return vouching;
}

std::chrono::steady_clock::time_point Vouching::openingMoment(bool folder) {
    return std::chrono::steady_clock::now() + (folder ? kFolderMoment : kFileMoment);
}

qint64 Vouching::sinceMs(const QByteArray& path, qint64 changeMs) const {
    return fClock.filesNowMs(FileItem::parentOf(path)) - changeMs;
}

bool Vouching::writerDone(const QByteArray& path, FolderWatch::State seen,
                          const FileItem::Identity& identity, bool noWriter) const {
    const qint64 since = sinceMs(path, identity.changeMs());
    // Either way: the files' clock may have been stepped a little.
    if (seen == FolderWatch::Writing || qAbs(since) < kSettleMs)
        return false;
    // The watch tells what no lease does: a writer running as another user.
    // Unknown is not done: a writer that paused before the watch began, or
    // when it lost events, or while it could not run.
    return noWriter || seen == FolderWatch::Closed || since >= kQuietMs;
}

FolderWatch::State Vouching::seen(const QByteArray& path) const {
    if (!fWatch || fWatched.isEmpty() || fWatch->folder() != fWatched ||
        !path.startsWith(fWatched + '/'))
        return FolderWatch::Unknown;
    return fWatch->state(path.mid(fWatched.size() + 1));
}

bool Vouching::treeDone(const QByteArray& path, Checked* checked,
                        const std::function<void()>& eachFile) const {
    if (checked)
        checked->clear();
    return treeDone(path, QByteArray(), checked, eachFile);
}

bool Vouching::treeDone(const QByteArray& path, const QByteArray& within, Checked* checked,
                        const std::function<void()>& eachFile) const {
    switch (FileItem::kind(path)) {
    case FileItem::Folder: {
        const QList<QByteArray> names = FileItem::rawNames(path);
        return std::all_of(names.begin(), names.end(), [&](const QByteArray& name) {
            return treeDone(FileItem::child(path, name),
                            within.isEmpty() ? name : FileItem::child(within, name), checked,
                            eachFile);
        });
    }
    case FileItem::RegularFile: {
        FileItem::Identity identity;
        const FileItem::Writers writers = FileItem::writersOf(path, identity, fLease);
        if (eachFile)
            eachFile();
        if (writers == FileItem::WriterOpen ||
            !writerDone(path, seen(path), identity, writers == FileItem::NoWriter))
            return false;
        if (checked)
            checked->insert(within, identity);
        return true;
    }
    case FileItem::Link:
        // Written by nobody; the removal still finds out whether it changed.
        if (checked)
            checked->insert(within, FileItem::identityOf(path));
        return true;
    default:
        // Anything else the move refuses.
        return true;
    }
}

Vouching::Removal Vouching::removeFile(const QByteArray& path, const Expected& expected) const {
    if (!expected.identity.isValid() || expected.seen == FolderWatch::Writing)
        return NotVouched;
    if (FileItem::kind(path) == FileItem::Link) {
        if (!FileItem::identityOf(path).unchanged(expected.identity))
            return NotVouched;
        return ::unlink(path.constData()) == 0 ? Removed : Stuck;
    }
    // Held until the file is unlinked: a writer opening it meanwhile waits
    // for the lease, and finds no name once it is released.
    const FileItem::Lease held(path, fLease);
    const FileItem::Identity& now = held.identity();
    if (!held.isOpen() || held.writers() == FileItem::WriterOpen ||
        !now.unchanged(expected.identity))
        return NotVouched;
    // Without a lease, a writer that opened it before its name left and has
    // not written yet shows nowhere: only a minute without a change since
    // then vouches for it.
    if (held.writers() != FileItem::NoWriter &&
        sinceMs(path, qMax(expected.leftMs, now.changeMs())) < kQuietMs)
        return Waits;
    // A writer that found the name just before it left may open the file
    // only now: it then waits for the lease, and would write into a file no
    // longer there once let go. It is given its moment to show.
    if (held.writers() == FileItem::NoWriter &&
        std::chrono::steady_clock::now() < expected.writersShownBy)
        std::this_thread::sleep_until(expected.writersShownBy);
    // The name must still hold the file held, and no writer be opening it.
    if (!(FileItem::identityOf(path) == now) || held.breaking())
        return NotVouched;
    return ::unlink(path.constData()) == 0 ? Removed : Stuck;
}
