#pragma once
// The mail component as a loaded library: finds libMailDoc.so, loads it and resolves its 22 entry
// points. UI thread.

#include "host/src/MailDocApi.h"

#include <QLibrary>
#include <QString>

class CComponentLibrary
{
public:
    static constexpr const char* kFileName = "libMailDoc.so";

    CComponentLibrary() = default;
    ~CComponentLibrary();
    CComponentLibrary(const CComponentLibrary&) = delete;
    CComponentLibrary& operator=(const CComponentLibrary&) = delete;

    // The folder to load from: the given one when not empty (the command line's choice), else
    // $VANTORIC_COMPONENT_DIR when set, else the build's library folder when the file is there,
    // else ../lib beside the executable. A folder the user named is taken as is: a mistake there
    // must be reported, not papered over by another copy.
    static QString ComponentDir(const QString& requested);

    // Loads the library from the folder and resolves every entry point. False with a message
    // (naming the file and what failed or which entry points are missing) in ErrorString(); the
    // library is then not left loaded.
    bool Load(const QString& dir);
    bool IsLoaded() const { return m_lib.isLoaded(); }
    const TMailDocApi& Api() const { return m_api; }
    QString FilePath() const { return m_lib.fileName(); }
    QString ErrorString() const { return m_error; }

    // Unloads the code. The caller has already removed the templates and shut the component down,
    // and destroyed every object that runs the component's code (menu entries, windows).
    void Unload();

private:
    QLibrary m_lib;
    TMailDocApi m_api;
    QString m_error;
};
