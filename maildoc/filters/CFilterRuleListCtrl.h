#pragma once
// The filter rules in processing order, one row per rule: its name and its state image (on, off,
// waiting for its folder). Each row keeps its own copy of its rule, so the collection it was
// filled from stays as it was until WriteRulesBack.
// UI thread only.

#include "suite/WindowMessages.h"

#include <QPointer>
#include <QTreeWidget>

class CFilterRule;
class CFilterRules;

class CFilterRuleListCtrl : public QTreeWidget
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kControlId = 1001;
    static constexpr int kStateImageWidth = 16;

    // The owner receives the list's requests (FilterMessages.h); by default the parent widget.
    explicit CFilterRuleListCtrl(QWidget* parent = nullptr);
    ~CFilterRuleListCtrl() override;

    void SetOwner(QObject* owner) { m_owner = owner; }

    // One row per rule, in collection order; every added row becomes the selected one.
    void FillRules(CFilterRules* rules);
    // The collection takes a copy of every row's rule, in row order.
    void WriteRulesBack();
    CFilterRules* GetRules() const { return m_rules; }

    void AddRule(const CFilterRule& rule);
    void ReplaceSelectedRule(const CFilterRule& rule);
    void DeleteSelectedRule();
    void MoveSelectedUp();
    void MoveSelectedDown();
    // The selected row's rule (the row's own copy), or null.
    const CFilterRule* GetSelectedRule() const;
    const CFilterRule* GetRule(int row) const;
    int GetSelectedRow() const; // -1 when none
    void SelectRow(int row);

    bool CanAdd() const { return true; }
    bool CanEditSelected() const;
    bool CanDeleteSelected() const;
    bool CanMoveUp() const;
    bool CanMoveDown() const;

    // Switches the row's rule on or off as a click on its state image does; a rule waiting for
    // its folder stays as it is.
    void ToggleRuleState(int row);
    // Whether the point (viewport coordinates) lies on a row's state image.
    bool IsOnStateImage(const QPoint& pos) const;
    // The state image of a rule state (0 off, 1 on, 2 waiting for its folder).
    static QIcon StateImage(std::uint32_t state);

signals:
    // A row's rule changed its state or its place, or rows came or went.
    void RulesChanged();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    class CRuleItem;
    // The selection looks the same when the focus is on a button; again after a theme change.
    void KeepSelectionVisible();
    bool m_settingPalette = false;
    CRuleItem* Row(int row) const;
    void InsertRow(int row, CRuleItem* item);
    void MoveSelected(int by);
    void Request(std::uint32_t msg, std::intptr_t lParam);

    CFilterRules* m_rules = nullptr;
    QPointer<QObject> m_owner;
};
