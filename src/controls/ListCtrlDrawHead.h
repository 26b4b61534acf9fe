// A list whose header is painted by the program (CColorHeaderCtrl) and which
// opens a context menu from a menu resource, letting its parent adjust it first.
#pragma once

#include "controls/ColorHeaderCtrl.h"
#include "controls/ListCtrlEx.h"

class CListCtrlDrawHead : public CListCtrlEx {
public:
    CListCtrlDrawHead();
    ~CListCtrlDrawHead() override;

    // The list's and the header's fixed column.
    void SetFixedColumn(int column);
    // menuId 0: no context menu.
    void SetPopupMenu(UINT menuId, int subMenu);

    CColorHeaderCtrl& GetColorHeader() { return m_header; }
    // Where the menu opens: the point, or the centre of the list for the menu key's (-1, -1).
    static CPoint MenuPoint(CPoint point, const CRect& windowRect);

protected:
    void PreSubclassWindow() override;

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void SubclassHeader();

    CColorHeaderCtrl m_header;
    UINT m_nMenuId = 0;
    int m_nSubMenu = 0;
};
