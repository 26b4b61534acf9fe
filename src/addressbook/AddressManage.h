// The contacts storage manager (dialog 132): two phonebook stores side by side (the PC contact
// book, the SIM, the modem's memory), and copies or moves of the selected entries between
// them on a worker thread. The worker calls the device; every change to the PC book and to
// the dialog's controls, and every box, is made on the user-interface thread through messages
// sent to the manager.
#pragma once

#include "controls/BitmapEx.h"
#include "controls/ListCtrlEx.h"
#include "controls/ProgressDlg.h"
#include "database/AddressRecord.h"

#include <HostAPI.h>
#include <ui/ui.h>

#include <vector>

class CAddressListDlg;

enum EPbStore { PB_STORE_PC = 0, PB_STORE_SIM = 1, PB_STORE_NV = 2 };

// One entry on its way between stores: the PC source's three numbers, or a device entry's
// number in number1.
struct SAddrTransferEntry {
    CString name;
    CString number1, home, office;
    DWORD_PTR data = 0;   // contact id or device entry index
};

class CAddressManage : public CDialog {
public:
    enum { IDD = 132 };
    enum {
        IDC_MANAGE_LEFT_STORE = 1089,
        IDC_MANAGE_RIGHT_STORE = 1090,
        IDC_MANAGE_LEFT_LIST = 1091,
        IDC_MANAGE_RIGHT_LIST = 1092,
        IDC_MANAGE_TO_RIGHT = 1093,
        IDC_MANAGE_TO_LEFT = 1003,
        IDC_MANAGE_MOVE = 1095,
        IDC_MANAGE_COPY = 1096,
    };

    explicit CAddressManage(CWnd* parent = nullptr);
    ~CAddressManage() override;

    CAddressListDlg* m_pListDlg = nullptr;
    BOOL m_bSimPbReady = FALSE;
    BOOL m_bNvPbReady = FALSE;

    BOOL IsTransferring() const { return m_bTransferring; }
    int GetStore(BOOL left) const { return left ? m_nLeftStore : m_nRightStore; }
    CListCtrlEx& GetList(BOOL left) { return left ? m_listLeft : m_listRight; }
    CComboBox& GetCombo(BOOL left) { return left ? m_comboLeft : m_comboRight; }

    // Messages of the worker (sent unless said).
    struct SRowChange {
        BOOL left;            // which list
        BOOL add;             // add a row, else remove the row whose item data is data
        SAddrTransferEntry entry;
    };

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    afx_msg void OnSelchangeLeft();
    afx_msg void OnSelchangeRight();
    afx_msg void OnToRight();
    afx_msg void OnToLeft();
    afx_msg LRESULT OnAddRecord(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDeleteRow(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRowChange(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowBox(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTransferDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnProgressRange(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnProgressPos(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    int FillStoreCombo(BOOL left, int select);
    void OnSelchange(BOOL left);
    BOOL IsStoreReadOk(int store) const;
    void LoadList(BOOL left, int store);
    void LoadPcList(CListCtrlEx& list);
    BOOL LoadDeviceList(CListCtrlEx& list, int store);
    void StartTransfer(BOOL toRight);
    void Prompt(LPCTSTR textId);
    int AskPcField(const CAddressRecord& record);
    static BOOL SimOffered();

    CComboBox m_comboRight;
    CListCtrlEx m_listRight;
    CComboBox m_comboLeft;
    CListCtrlEx m_listLeft;
    int m_nTransferMode = 0;
    CImageList m_ilSort;
    CBitmapEx m_bmpSort;
    BOOL m_bApplyAll = FALSE;
    CProgressDlg m_dlgProgress;
    BOOL m_bNvReadOk = TRUE;
    BOOL m_bSimReadOk = TRUE;
    int m_nPcField = 0;
    int m_nLeftStore = -1;
    int m_nRightStore = -1;
    BOOL m_bTransferring = FALSE;
    BOOL m_bTargetLeft = FALSE;
};

// The manager's worker; takes a heap context and frees it.
struct SAddrTransferCtx {
    HWND hManager = nullptr;
    int nSource = PB_STORE_PC;
    int nTarget = PB_STORE_SIM;
    BOOL bSourceLeft = TRUE;
    BOOL bMove = FALSE;
    std::vector<SAddrTransferEntry> entries;   // the selected source rows, top to bottom
};
DWORD WINAPI AddressManageThread(LPVOID ctx);
