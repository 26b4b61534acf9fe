// A dialog that takes device event packets (WM_QVMSG) through its default procedure and hands
// each to its own event table. The main window and the start-up dialog share this body.
#pragma once

#include <win/win.h>
#include <ui/ui.h>

#include "framework/Messages.h"
#include "framework/QVMsg.h"

class CQVMsgDlg : public CDialog {
public:
    using CDialog::CDialog;

    // One packet; the caller frees it. Returns the handler's result, 0 when none matched.
    virtual int OnQVMsg(QVMsg* pMsg) = 0;

    // Rows {event id, handler}, ended by a row whose handler is null.
    template <class T>
    struct EventRow {
        DWORD dwEventId;
        int (T::*pfnHandler)(const BYTE* pData, DWORD dwLen);
    };

    template <class T>
    static int ScanEventTable(T* self, const EventRow<T>* table, const QVMsg* pMsg)
    {
        for (const EventRow<T>* row = table; row->pfnHandler != nullptr; ++row) {
            if (row->dwEventId == pMsg->dwMsgId)
                return (self->*row->pfnHandler)(pMsg->GetData(), pMsg->dwLen);
        }
        return 0;
    }

protected:
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_QVMSG) {
            QVMsg* packet = reinterpret_cast<QVMsg*>(lParam);
            if (packet == nullptr)
                return 0;
            const int result = OnQVMsg(packet);
            QVMsg::Free(packet);
            return result;
        }
        // Packets still queued when the window goes are freed: a destroyed window never gets them.
        if (msg == WM_DESTROY)
            QVMsg::FreePending(m_hWnd);
        return CDialog::DefWindowProc(msg, wParam, lParam);
    }
};
