#pragma once

#include "ui/main/ReceivedRemoval.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Moves received items, and a moved document's attachment folder, into a
// dossier in one step, never replacing or merging into what is already there,
// and never following a link. Paths are native.
class AttachmentMove {
public:
    // The moments of the road across file systems (tests act there), and what
    // it could not finish.
    struct CopySteps {
        // The copy is in place; the source has not left its name yet.
        std::function<void()> copied;
        // The source has left its name; it is not removed yet.
        std::function<void()> removing;
        // What the source's removal left once it was copied: part of it that
        // could not be removed yet, or items added or changed since the copy,
        // which go back beside its name (ReceivedRemoval::removeTreeIfSame).
        ReceivedRemoval::TreeRest rest;
        // Set when the move failed and its copy could not be taken away
        // again: where what is left of it stays, beside target.
        QByteArray copyLeft;
        // What vouches for the source's files (Vouching); none: nothing is
        // checked before the copy, and each file is judged as it is at the
        // removal. checked: what the caller's check vouched for; none: the
        // check is made just before the copy.
        const Vouching* vouching = nullptr;
        const Vouching::Checked* checked = nullptr;
        // Set when the move failed because that check did not vouch for a file.
        bool inUse = false;
        // Told what the road is doing and how far it has got (files, or bytes
        // while it copies; total 0 when it cannot be told): after each file,
        // and every few MB of a large one. The text changes only when what it
        // shows does.
        std::function<void(const QString& what, qint64 done, qint64 total)> progress;
        // Whether the caller still holds the locks of the folders the item
        // leaves and goes into (FolderLock::stillHeld); asked just before the
        // rename, and before the copied source is removed. none: held.
        std::function<bool()> stillHeld;
        // Set when the move failed because they were taken over: nothing left.
        bool lockLost = false;
        // Why the move failed, when the system said (errno); 0 otherwise.
        int error = 0;
        // The caller chose the rename, and holds no lock for a copy: where the
        // rename cannot cross (another mount, EXDEV) the move fails.
        bool renameOnly = false;
    };

    // Moves the item at source to the new path target. Fails when something is
    // at target already. Across file systems (or always, with copyRoad) the item
    // is copied as copyThenRemove does, unless steps.renameOnly.
    static bool moveItem(const QByteArray& source, const QByteArray& target, bool copyRoad,
                         CopySteps& steps);
    static bool moveItem(const QByteArray& source, const QByteArray& target, bool copyRoad = false);
    static bool moveItem(const QString& source, const QString& target);
    // The road across file systems: it first checks that the whole source can
    // be removed and that its files are vouched for, copies it, flushes the
    // copy to disk, compares it with the source, puts it at target in one
    // step, and only then removes the source, once it has left its name, item
    // by item where it is still the same as the copy and vouched for again
    // (ReceivedRemoval::removeTreeIfSame). A source that could not
    // leave its name takes the copy away again: the move fails, as does every
    // failure before, leaving the source whole and, unless steps.copyLeft
    // names it, nothing of the copy. Another item that took the source's name
    // meanwhile stays there. The copies a kill left beside a numbered target
    // ("<n>-copie") are removed first.
    static bool copyThenRemove(const QByteArray& source, const QByteArray& target,
                               CopySteps& steps);
    static bool copyThenRemove(const QByteArray& source, const QByteArray& target);
    static bool copyThenRemove(const QString& source, const QString& target);
    // Whether a rename can take an item from the native path from into the
    // folder into: both on one mount (a folder mounted again elsewhere is
    // another mount, which a rename cannot cross).
    static bool renames(const QByteArray& from, const QByteArray& into);
    // A name the road across file systems gives a copy before it is in place
    // ("<n>-copie", "<n>-copie-<k>"): what a failed move leaves under it goes
    // at the next copy across disks into the same folder.
    static bool isCopyName(const QByteArray& name);
    // Takes a copy of attachments out of the numbered folder target of a
    // dossier, before the row that names it goes: it leaves the number's name
    // in one step for a "-copie" name, then goes, so that a kill midway never
    // leaves it under a number that no document has. False when something of
    // it stays; left then names where.
    // whileAside runs once it has left the number's name (tests act there).
    static bool takeCopyOut(const QByteArray& target, QByteArray* left = nullptr,
                            const std::function<void()>& whileAside = {});
    // Removes what a kill left under "-copie" names in a dossier folder (held
    // under its lock: nothing else makes such names there meanwhile).
    static void removeLeftCopies(const QByteArray& folder);
    // Renames the item at path to a free name beside it that is not a number
    // ("<name>-ancien-<ticks>", then "-2", "-3"...). The new path, or the empty
    // path when it could not be renamed.
    static QByteArray setAside(const QByteArray& path, qint64 ticks);
    static QString setAside(const QString& path, qint64 ticks);
};
