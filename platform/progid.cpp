/*
 * Creates components by name through registered factories, loading the shared library that holds a
 * component when it is first needed. Two process-wide tables work together: the factories
 * registered so far, and the libraries listed in components.tbl and an optional extra file. create
 * looks for a factory, and if there is none loads the listed library, whose entry function is
 * expected to register its classes, and then looks again. Names are compared trimmed and without
 * regard to case. No lock guards the tables, so calls from several threads need their own.
 */
#include "progid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cstdio>
#include <dlfcn.h>

ComponentNotFound::ComponentNotFound(const QString &id)
    : std::runtime_error("component not registered: " + id.toStdString()), progId(id)
{
}

ComponentError::ComponentError(const QString &message) : std::runtime_error(message.toStdString()) {}

namespace ProgIdRegistry {

namespace {
// The hash key is upper-cased, so the name is kept here as it was registered, for listing.
struct Entry
{
    QString progId;
    Factory factory;
};
QHash<QString, Entry> &table()
{
    static QHash<QString, Entry> t;
    return t;
}

QString key(const QString &progId)
{
    return progId.trimmed().toUpper();
}

// Lines "ProgID<TAB>library"; blank lines and lines starting with '#' are
// skipped.
void readTableFile(const QString &path, QList<LibraryEntry> &out)
{
    QFile f(path);
    // A file that can't be opened adds nothing and is not reported.
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int tab = line.indexOf(QLatin1Char('\t'));
        // The line is trimmed already, so a name followed by a tab and no library has lost its tab
        // and is skipped here too.
        if (tab <= 0)
            continue;
        out.append(LibraryEntry{line.left(tab).trimmed(), line.mid(tab + 1).trimmed()});
    }
}

struct Libraries
{
    QList<LibraryEntry> entries;
    QHash<QString, QString> byProgId; // upper-cased ProgID -> library
    QSet<QString> tried;              // libraries whose entry already ran
};

Libraries &libraries()
{
    // Built once, on first use; later changes to the files or the variable have no effect in this
    // process.
    static Libraries l = [] {
        Libraries out;
        readTableFile(QDir(libraryFolder()).filePath(QStringLiteral("components.tbl")), out.entries);
        const QString extra = qEnvironmentVariable("PLUME_COMPONENT_TABLE");
        if (!extra.isEmpty())
            readTableFile(extra, out.entries);
        // The first entry for a name wins. The extra file is read second, so it can add names but
        // not redirect those in components.tbl.
        for (const LibraryEntry &e : out.entries)
            if (!out.byProgId.contains(key(e.progId)))
                out.byProgId.insert(key(e.progId), e.library);
        return out;
    }();
    return l;
}
} // namespace

QString libraryFolder()
{
    static const QString folder = [] {
        Dl_info info{};
        // Asks the dynamic linker which binary contains this very function, so the folder is that
        // of the library it was linked into, or of the program if linked statically.
        if (dladdr(reinterpret_cast<void *>(&libraryFolder), &info) && info.dli_fname)
            return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalPath();
        return QString();
    }();
    return folder;
}

QList<LibraryEntry> libraryTable()
{
    return libraries().entries;
}

bool loadLibraryFor(const QString &progId, QString *error)
{
    Libraries &libs = libraries();
    const auto it = libs.byProgId.constFind(key(progId));
    if (it == libs.byProgId.constEnd()) {
        if (error)
            *error = QStringLiteral("not in the component table");
        return false;
    }
    // Relative library names are taken from the library folder, not the current directory.
    const QString path = QFileInfo(*it).isAbsolute() ? *it : QDir(libraryFolder()).filePath(*it);
    // The library stays loaded for the life of the process, as a linked one
    // would; its symbols are global so that types and exceptions shared with
    // the rest of the suite stay one.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        if (error)
            *error = QString::fromLocal8Bit(dlerror());
        return false;
    }
    // The entry function runs once per library. A class unregistered later is not registered again
    // by another load.
    if (libs.tried.contains(path))
        return true;
    using EntryFn = void (*)();
    auto entry = reinterpret_cast<EntryFn>(dlsym(handle, PLUME_COMPONENT_ENTRY));
    if (!entry) {
        if (error)
            *error = path + QStringLiteral(": no ") + QLatin1String(PLUME_COMPONENT_ENTRY);
        return false;
    }
    // Marked before the call, so an entry function that asks for the same library again doesn't
    // run a second time.
    libs.tried.insert(path);
    entry();
    return true;
}

void registerClass(const QString &progId, Factory factory)
{
    // Registering a name again replaces its earlier factory.
    table().insert(key(progId), Entry{progId.trimmed(), std::move(factory)});
}

void unregisterClass(const QString &progId)
{
    table().remove(key(progId));
}

bool isRegistered(const QString &progId)
{
    // A name that is only in the library table counts too. Nothing is loaded to find out, so
    // create can still fail for it.
    return table().contains(key(progId)) || libraries().byProgId.contains(key(progId));
}

QStringList registeredProgIds()
{
    QStringList out;
    for (const Entry &e : table())
        out << e.progId;
    out.sort(Qt::CaseInsensitive);
    return out;
}

QObject *create(const QString &progId)
{
    auto it = table().constFind(key(progId));
    if (it == table().constEnd()) {
        QString why;
        if (!loadLibraryFor(progId, &why)) {
            // Only a listed library that fails to load is worth a message; an unknown name is
            // reported by the exception alone.
            if (libraries().byProgId.contains(key(progId)))
                std::fprintf(stderr, "%s: %s\n", qPrintable(progId), qPrintable(why));
            throw ComponentNotFound(progId);
        }
        it = table().constFind(key(progId));
    }
    // The library may have loaded without registering this class, or the registered factory may be
    // empty.
    if (it == table().constEnd() || !it->factory)
        throw ComponentNotFound(progId);
    // An insertion during the call could invalidate the iterator, while the copy stays valid.
    Factory f = it->factory; // the factory may re-enter the registry
    return f();
}

} // namespace ProgIdRegistry
