#pragma once
// Shows one engine person list (address book or blocked senders) as rows sorted by display name,
// edits it, and follows the engine's person notifications so every window showing the list agrees.
// UI thread only.

#include "maileng/CEngineWnd.h"
#include "maileng/CPerson.h"
#include "maileng/Types.h"
#include "suite/WindowMessages.h"

#include <QPointer>
#include <QTreeWidget>

class CPersonList;

class CPersonListCtrl : public QTreeWidget, public CEngineWnd, public IMessageReceiver
{
    Q_OBJECT
    // The list's value as a control: the selected people's ids, selected as Ctrl+clicks would.
    Q_PROPERTY(QVariantList selectedPeople READ GetSelectedPeople WRITE SelectPeople USER true)
public:
    static constexpr std::uint32_t kControlId = 7000;

    // The owner receives the control's requests; by default the parent widget.
    explicit CPersonListCtrl(CPersonList* list, QWidget* parent = nullptr);
    ~CPersonListCtrl() override;

    void SetOwner(QObject* owner) { m_owner = owner; }
    CPersonList* GetPersonList() const { return m_list; }

    // Columns as percentages of the width less 16 pixels; fills the rows and subscribes.
    void InitializeList(int nameWidthPercent, int addressWidthPercent, bool readOnly);
    void SetMultipleSelection(bool multiple);
    bool IsReadOnly() const { return m_readOnly; }

    // Engine changes with their rows; nothing when read-only or when the engine refuses.
    bool AddEntry(const QString& displayName, const QString& address);
    bool EditEntry(int row, const QString& displayName, const QString& address);
    bool DeleteEntry(int row, bool moveSelection);
    void DeleteSelectedEntries();

    // A copy of the row's person (an empty one for a row that does not exist).
    CPerson GetEntry(int row) const;
    int FindRow(PersonID id) const;     // -1 when the person has no row
    int GetFirstSelectedRow() const;    // -1 when none
    int GetFocusedRow() const;          // -1 when none
    QList<int> GetSelectedRows() const; // ascending
    void SelectAllRows();
    void RemoveAllRows();
    // Selected and focused, as the editor starts and as tests set it.
    void SelectRow(int row, bool clearOthers = true);
    bool IsRowSelected(int row) const;
    QVariantList GetSelectedPeople() const;
    // Selects exactly the rows of these people (ids the list does not show are passed over).
    void SelectPeople(const QVariantList& ids);

    bool CanEditOne() const;
    bool CanDeleteSome() const;
    bool CanAdd() const { return !m_readOnly; }

    // The control's commands, as its menu and keys run them.
    void OnAdd();
    void OnEdit();
    void OnDelete();

    // The context menu's entries with their states; shown at the point unless read-only.
    void FillContextMenu(QMenu& menu);

    std::intptr_t OnEngineMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;
    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void ApplyColumnWidths();
    void FillRows();
    int AddRow(const CPerson& person, bool ensureVisible);
    void RemoveRow(int row, bool moveSelection);
    QObject* Owner() const;
    void Subscribe();
    void Unsubscribe();
    QString Cut(const std::string& text) const;

    CPersonList* m_list;
    QPointer<QObject> m_owner;
    bool m_readOnly = false;
    bool m_subscribed = false;
    int m_namePercent = -1; // -1 until InitializeList
    int m_addressPercent = 0;
};
