/*
 * Leaves the profile pointer null until SetProfile fills it in.
 */
#include "set/TabPageDlg.h"

CTabPageDlg::CTabPageDlg(UINT idd, CWnd* parent) : CDialog(idd, parent), m_pProfile(nullptr) {}

CTabPageDlg::~CTabPageDlg() = default;
