// The store's watcher for other programs' changes: one look (see CMailStore.h).

#include "engine/store/CMailStore.h"

void CMailStore::LookForForeignChanges()
{
    std::int64_t version = 0;
    std::uint64_t edits = 0;
    std::string path;
    bool ownConnection = false;
    const bool looked = Guard([&] {
        version = m_db.DataVersion();
        if (version == m_dataVersion)
            return false;
        edits = m_knownEdits;
        path = m_path;
        // A store opened for reading only may be a file another connection cannot open alike.
        ownConnection = !m_readOnly;
        return true;
    });
    if (!looked)
        return;
    std::unordered_map<MessageID, TKnown> now;
    auto readAll = [&now](CSqlDb& db) {
        now.clear();
        CSqlStmt st = db.Prepare("SELECT id, folder, state, unread FROM messages");
        while (st.Step())
            now[static_cast<MessageID>(st.Int(0))] = {static_cast<FolderID>(st.Int(1)),
                                                      static_cast<std::uint32_t>(st.Int(2)), st.Int(3) != 0};
    };
    bool read = false;
    if (ownConnection) {
        try {
            if (!m_watchDb.IsOpen() || m_watchPath != path) {
                m_watchDb.Close();
                m_watchPath.clear();
                if (m_watchDb.Open(path, SQLITE_OPEN_READONLY) == SQLITE_OK)
                    m_watchPath = path;
            }
            // A snapshot at least as new as `version`: it holds every commit counted there.
            if (m_watchDb.IsOpen()) {
                readAll(m_watchDb);
                read = true;
            }
        } catch (const CSqlError&) {
            m_watchDb.Close();
            m_watchPath.clear();
        }
    }
    Guard([&] {
        if (!m_db.IsOpen() || m_path != path)
            return false;
        // This store's own events since the snapshot may be missing from it or be newer than it:
        // then the messages are read again here, with the lock held, as they must agree with m_known.
        if (!read || m_knownEdits != edits) {
            version = m_db.DataVersion();
            readAll(m_db);
        }
        PublishForeignChanges(version, std::move(now));
        return true;
    });
}
