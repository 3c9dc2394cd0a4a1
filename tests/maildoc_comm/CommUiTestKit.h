#pragma once
// Shared pieces of the communication feedback tests: the component's texts without starting it,
// a started component on a profile of its own, and readable reports.

#include "MailDocComponent.h"
#include "maileng/CMailCommunicator.h"
#include "suite/CMail.h"
#include "suite/CProfileReg.h"
#include "suite/CStringTable.h"

#include <QDir>
#include <QMetaType>
#include <QStringList>
#include <QTest>

Q_DECLARE_METATYPE(TLastCommunicationStatus)

inline void initMailDocResources()
{
    Q_INIT_RESOURCE(maildoc);
}

// The component's string tables in the order it loads them (the first one with an id wins).
inline void LoadComponentStrings()
{
    initMailDocResources();
    const QDir dir(QStringLiteral(":/maildoc/strings"));
    for (const QString& f : dir.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name))
        CStringTable::AddTable(dir.filePath(f));
}

// Starts the component on a fresh profile (no default-client question).
inline bool StartComponent(const QString& profile)
{
    CMail mail;
    mail.Load(profile.toStdString());
    mail.SetCheckDefaultMailClient(false);
    mail.SetOfferAccountSetup(false);
    mail.SetName("me@example.org");
    if (!mail.Save(profile.toStdString()))
        return false;
    CProfileReg::SetDefaultProfileName(profile);
    return MailDocComponent::InitializeDocComponent() == 1;
}

inline TServerCommunicationStatus ServerRecord(const std::string& server, const std::string& account,
                                               std::uint32_t received = 0, std::uint32_t error = RE_NONE)
{
    TServerCommunicationStatus r;
    r.server = server;
    r.port = 110;
    r.account = account;
    r.received = received;
    r.error = error;
    return r;
}

// A report whose totals are the sums of its records.
inline TLastCommunicationStatus Report(std::uint32_t kind,
                                       std::vector<TServerCommunicationStatus> servers = {})
{
    TLastCommunicationStatus s;
    s.kind = kind;
    s.sendPerformed = kind == CK_SEND || kind == CK_SEND_AND_RECEIVE;
    s.receivePerformed = kind == CK_RECEIVE || kind == CK_SEND_AND_RECEIVE;
    s.sendServer = "smtp.example.org";
    s.servers = std::move(servers);
    for (const TServerCommunicationStatus& r : s.servers) {
        s.availableTotal += r.available;
        s.receivedTotal += r.received;
        s.skippedTotal += r.skipped;
    }
    return s;
}

// On a failed QCOMPARE of two line lists, both are printed whole.
inline bool SameLines(const QStringList& actual, const QStringList& expected)
{
    if (actual == expected)
        return true;
    qWarning().noquote() << "actual:\n  " + actual.join(QStringLiteral("|\n  ")) + "|";
    qWarning().noquote() << "expected:\n  " + expected.join(QStringLiteral("|\n  ")) + "|";
    return false;
}
