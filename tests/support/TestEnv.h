#pragma once

#include "platform/Locations.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh temporary tree for one test: HOME, the trash, the temporary folder,
// the program's folder and Documents all lie inside it.
class TestEnv {
public:
    TestEnv();
    ~TestEnv();
    TestEnv(const TestEnv&) = delete;
    TestEnv& operator=(const TestEnv&) = delete;

    QString root() const { return fDir.path(); }
    QString path(const QString& relative) const;
    // programFolder root/prog, documentsFolder root/home/Documents, tempFolder root/tmp.
    Locations locations() const;

    // Writes bytes to path, making its folder first.
    static void writeFile(const QString& path, const QByteArray& bytes);
    static QByteArray readFile(const QString& path);
    static void makeFolder(const QString& path);

private:
    QTemporaryDir fDir;
    QByteArray fSaved[4];
};
