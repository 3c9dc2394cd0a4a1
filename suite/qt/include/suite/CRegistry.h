#pragma once
// Machine-wide registration in the familiar key/value form: keys named by backslash paths under a
// root, each holding named string and 32-bit values. Storage: one text file in the suite's
// configuration folder (registry.ini), re-read and rewritten atomically under a lock file by every
// call, so the host, the component and tools in other processes see each other's changes.
// Key and value names compare without regard to letter case, and keep the case they were made with.
// User-interface thread.

#include <QString>
#include <cstdint>

class CRegistry
{
public:
    enum ERoot
    {
        keyClassesRoot,
        keyCurrentUser,
        keyLocalMachine,
        keyUsers,
    };
    // Access masks. Reading values needs kQueryValue; writing or deleting values kSetValue; making
    // or deleting subkeys kCreateSubKey.
    static constexpr std::uint32_t kQueryValue = 0x0001;
    static constexpr std::uint32_t kSetValue = 0x0002;
    static constexpr std::uint32_t kCreateSubKey = 0x0004;
    static constexpr std::uint32_t kRead = 0x20019;
    static constexpr std::uint32_t kWrite = 0x20006;
    static constexpr std::uint32_t kAllAccess = 0xF003F;

    CRegistry() = default;

    // False when the storage cannot be reached (no configuration folder, or the file exists and
    // cannot be read). Closes any key that was open.
    bool Connect(ERoot root);
    bool IsConnected() const { return m_connected; }
    // Opens an existing key (a path below the root, or relative to nothing: always from the root).
    // False when not connected or the key does not exist; the key open before stays open then.
    bool OpenKey(const QString& path, std::uint32_t mask = kRead);
    // Opens the key, making it and the keys above it when missing. False when not connected or the
    // file cannot be written.
    bool CreateKey(const QString& path, std::uint32_t mask = kAllAccess);
    void Close();
    // The open key's path below the root (empty when none is open).
    const QString& GetKeyPath() const { return m_key; }

    // Values of the open key. An empty name is the key's default value. False when no key is open,
    // the mask does not allow it, or the file cannot be written.
    bool SetValue(const QString& name, const QString& value);
    bool SetValue(const QString& name, std::uint32_t value);
    // False when missing or of the other type.
    bool QueryValue(const QString& name, QString& value) const;
    bool QueryValue(const QString& name, std::uint32_t& value) const;
    bool DeleteValue(const QString& name);

    // Deletes the subkey of the open key (of the root when none is open), with everything below it.
    // False when it does not exist, the mask does not allow it, or the file cannot be written.
    bool DeleteKey(const QString& subKey);

    // Where the registration is kept.
    static QString StoragePath();

private:
    QString FullPath(const QString& path) const;

    bool m_connected = false;
    ERoot m_root = keyLocalMachine;
    bool m_keyOpen = false;
    QString m_key;
    std::uint32_t m_mask = 0;
};
