// kalvio-cli run in a folder of clips with a home of its own (its trash, its settings) and a
// pipe for stdin, which is not a terminal.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include "text/threadsanitizer.h"

struct CliResult {
    int exit = -1;
    QString out, err;
};

class CliSandbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(Home() + "/.local/share"));
        ASSERT_TRUE(QDir().mkpath(Folder()));
    }
    QString Home() const { return dir.filePath("home"); }
    QString Folder() const { return dir.filePath("videos"); }
    QString Path(const QString& name) const { return Folder() + "/" + name; }
    QString Trash() const { return Home() + "/.local/share/Trash/files"; }
    QStringList Names() const { return QDir(Folder()).entryList(QDir::Files, QDir::Name); }

    CliResult Run(const QStringList& args) const
    {
        return RunWithInput(QStringList{QStringLiteral(KALVIO_CLI)} + args, {});
    }

    // The environment kalvio-cli runs in: the sandbox's home.
    QProcessEnvironment CliEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The probe's plugin cache stays where it is: building it again costs seconds.
        env.insert("XDG_CACHE_HOME", QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
        env.insert("HOME", Home());
        env.insert("XDG_DATA_HOME", Home() + "/.local/share");
        env.insert("XDG_CONFIG_HOME", Home() + "/.config");
        return env;
    }

    // Runs a program line with that input on its stdin.
    CliResult RunWithInput(const QStringList& line, const QByteArray& input) const
    {
        return RunLine(line, CliEnvironment(), input);
    }

    // A program line run in the sandbox's folder with that environment and input.
    CliResult RunLine(const QStringList& line, const QProcessEnvironment& env, const QByteArray& input = {}) const
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(Folder());
        p.start(line.first(), line.mid(1));
        CliResult r;
        if (!p.waitForStarted(30000)) return r;
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(600000 * kalvio::kThreadSanitizerSlowdown)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QTemporaryDir dir;
};
