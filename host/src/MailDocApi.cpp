/*
 * Fills a table of function pointers from a loaded library, looking up each exported name and
 * storing its address in the field of the same name. Two constant lists drive this: kExportNames
 * comes from the component's header and sets the order, while kSlots knows how to write and test
 * each field. ResolveMailDocApi walks the first list and finds the matching slot in the second by
 * comparing strings; IsComplete needs only the slots. The caller's table is the only state that
 * changes.
 */
#include "host/src/MailDocApi.h"

#include <QLibrary>
#include <array>
#include <iterator>

namespace {
// The table's slots by name. Each slot is written through the matching pointer type, so no
// function pointer is ever called through a type other than its own.
struct TSlot
{
    const char* name;
    void (*assign)(TMailDocApi&, QFunctionPointer);
    bool (*isSet)(const TMailDocApi&);
};

// The same token gives both the lookup string and the member, so the two cannot drift apart. The
// lambdas capture nothing, which is what lets them convert to TSlot's plain function pointers.
#define MB_HOST_SLOT(fn)                                                                                     \
    TSlot                                                                                                    \
    {                                                                                                        \
#fn, [](TMailDocApi & a,                                                                             \
                QFunctionPointer                                                                             \
                    p) { a.fn = reinterpret_cast<decltype(a.fn)>(p); },                                      \
                                                                     [](const TMailDocApi&                   \
                                                                            a) { return a.fn != nullptr; }   \
    }

const std::array kSlots = {
    MB_HOST_SLOT(InitializeDocComponent),   MB_HOST_SLOT(LoadDocTemplate),
    MB_HOST_SLOT(ShutdownDocComponent),     MB_HOST_SLOT(GetMainToolBarInfo),
    MB_HOST_SLOT(ModifyStaticMenu),         MB_HOST_SLOT(RegisterDocComponent),
    MB_HOST_SLOT(UnRegisterDocComponent),   MB_HOST_SLOT(ProcessCommandID),
    MB_HOST_SLOT(UpdateCommandUIComponent), MB_HOST_SLOT(ProcessCommandLineArgument),
    MB_HOST_SLOT(HandleDDECommand),         MB_HOST_SLOT(OpenMailDocument),
    MB_HOST_SLOT(SetDefaultMail),           MB_HOST_SLOT(CanExitApplication),
    MB_HOST_SLOT(CanChangeProfile),         MB_HOST_SLOT(LoadNewProfile),
    MB_HOST_SLOT(CanDisconnectFromNetwork), MB_HOST_SLOT(StopCurrentNetActivity),
    MB_HOST_SLOT(ConnectionEstablished),    MB_HOST_SLOT(ConnectionVerified),
    MB_HOST_SLOT(ConnectionTerminated),     MB_HOST_SLOT(NotifyCfgChange),
};
#undef MB_HOST_SLOT

constexpr const char* kExportNames[] = {MAILDOC_EXPORT_NAMES};
// Only the counts are compared here. A name that matches no slot shows up at run time, when
// ResolveMailDocApi reports it as missing.
static_assert(std::size(kExportNames) == kSlots.size(), "the host must hold every export of the component");

const TSlot* slotFor(const char* name)
{
    for (const TSlot& s : kSlots)
        if (qstrcmp(s.name, name) == 0)
            return &s;
    return nullptr;
}
} // namespace

bool TMailDocApi::IsComplete() const
{
    for (const TSlot& s : kSlots)
        if (!s.isSet(*this))
            return false;
    return true;
}

QStringList MailDocExportNames()
{
    QStringList names;
    for (const char* n : kExportNames)
        names << QString::fromLatin1(n);
    return names;
}

QStringList ResolveMailDocApi(QLibrary& library, TMailDocApi& api)
{
    QStringList missing;
    for (const char* name : kExportNames) {
        const TSlot* slot = slotFor(name);
        QFunctionPointer fn = library.resolve(name);
        // A name without a slot is reported like one the library lacks, since its address has
        // nowhere to go. The field keeps what the caller passed in and is not reset to null.
        if (!slot || !fn) {
            missing << QString::fromLatin1(name);
            continue;
        }
        slot->assign(api, fn);
    }
    return missing;
}
