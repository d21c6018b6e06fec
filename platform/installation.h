#pragma once
// The program folder and the settings of the installation.
//
// The program folder is the folder of the launcher program unless the
// environment variable PLUME_HOME names another. It holds the database
// vesk.kvt, the help pages, MyWeb, report and compact.tmp.
//
// Settings come from the environment (PLUME_<NAME>) first, then from the
// settings file plume.conf in the program folder ("name=value" lines), which
// must be readable by its owner only. See the README for every setting.

#include <QProcessEnvironment>
#include <QString>
#include <stdexcept>

class InstallationError : public std::runtime_error
{
public:
    explicit InstallationError(const QString &message);
    QString message() const { return QString::fromStdString(what()); }
};

namespace Installation {

// The folder of the running program (also before the application object
// exists).
QString executableFolder();
// The program folder, without a trailing separator.
QString programFolder();
// The program folder with one separator at the end.
QString programFolderWithSeparator();
// A file or folder inside the program folder.
QString programFile(const QString &name);

// The settings file's path.
QString settingsFilePath();

// A setting by name ("db_key", "supplier_address", ...): the environment
// variable PLUME_<NAME in upper case> first, then the settings file. Throws
// InstallationError when the settings file exists but is unreadable, is
// readable by others, or is malformed.
QString setting(const QString &name, const QString &fallback = QString());

// Writes one setting into the settings file (created owner-only).
void writeSetting(const QString &name, const QString &value);

// The database password. When neither the environment nor the settings
// file has one and the program folder holds no database yet, a new random
// key is made and kept in the settings file (a fresh installation), in the
// raw-key form x'<64 hex digits>'. A pass phrase set by hand is derived
// into a key by the database's own slow key derivation. When a
// database exists but no key is set, throws InstallationError.
QString databaseKey();

// Checks that the program folder exists and is writable; throws
// InstallationError with a message for the user otherwise.
void checkProgramFolder();

// Reads and checks the settings file (if there is one); throws
// InstallationError as setting() does.
void checkSettingsFile();

// The environment for a program the suite starts: this process's own,
// without the database key (PLUME_DB_KEY) and the units' secret
// (PLUME_NET_SECRET), which no other program needs.
QProcessEnvironment childEnvironment();

// Takes the secrets out of the process environment, first thing at start
// and before any program can be started: PLUME_DB_KEY and
// PLUME_NET_SECRET are kept in this process's memory only (setting() still
// finds them), removed from the environment and overwritten where the
// process holds its first environment, so that no program the suite starts
// inherits them however it is started (the desktop's opener, the popup
// program). The process is also marked not dumpable: no core file holds
// them, and no other program of the user reads its memory or environment.
void takeSecrets();

// Forget cached settings (tests change PLUME_HOME between cases).
void reset();

} // namespace Installation
