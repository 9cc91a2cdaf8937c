/*
 * Makes a fresh temporary tree for each TestEnv and points HOME, the XDG data and config folders
 * and TMPDIR inside it. The destructor restores the earlier values. The static helpers write, read
 * and make paths anywhere.
 */
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {
// The four variables replaced, indexed alike in fSaved.
const char* const kVars[4] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR"};
}

TestEnv::TestEnv() {
    if (!fDir.isValid())
        qFatal("TestEnv: no temporary folder");
    // Saved before any change so the destructor can put them back; an unset variable comes back
    // set to empty, since qgetenv gives an empty array for it.
    for (int i = 0; i < 4; ++i)
        fSaved[i] = qgetenv(kVars[i]);
    const QString home = path(QStringLiteral("home"));
    QDir().mkpath(home);
    QDir().mkpath(path(QStringLiteral("prog")));
    QDir().mkpath(path(QStringLiteral("tmp")));
    qputenv("HOME", QFile::encodeName(home));
    // Under home, so anything kept in the XDG data folder, the trash included, stays inside the
    // tree.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    qputenv("TMPDIR", QFile::encodeName(path(QStringLiteral("tmp"))));
}

TestEnv::~TestEnv() {
    for (int i = 0; i < 4; ++i)
        qputenv(kVars[i], fSaved[i]);
}

QString TestEnv::path(const QString& relative) const {
    // Example: path("tmp") gives root + "/tmp"; an empty relative gives root itself, with no
    // trailing slash.
    return relative.isEmpty() ? root() : root() + QLatin1Char('/') + relative;
}

Locations TestEnv::locations() const {
    Locations l;
    l.programFolder = path(QStringLiteral("prog"));
    // Only home, prog and tmp are made by the constructor; Documents is not made here.
    l.documentsFolder = path(QStringLiteral("home/Documents"));
    l.tempFolder = path(QStringLiteral("tmp"));
    return l;
}

void TestEnv::writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("TestEnv: cannot write %s", qPrintable(path));
    f.write(bytes);
}

QByteArray TestEnv::readFile(const QString& path) {
    QFile f(path);
    // A missing or unreadable file reads as empty, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void TestEnv::makeFolder(const QString& path) {
    QDir().mkpath(path);
}
